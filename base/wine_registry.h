#pragma once
// The registry as a Wine prefix keeps it, for the systems where the game runs under Wine:
// the text of its system.reg (ASCII with escapes, taken as UTF-8) and its drives in
// dosdevices. The window finds the game through it where there is no Windows registry.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// One value as a Wine registry file holds it.
struct WineRegValue {
  bool isString = false;
  std::string textUtf8;  // decoded, for strings; the raw data otherwise
};

struct WineRegLookup {
  bool keyFound = false;
  std::optional<WineRegValue> value;
};

// Looks key (relative to the file's root, "\"-separated, any case) up in the text of a
// Wine registry file and reads one value of it.
WineRegLookup FindWineRegValueUtf8(std::string_view regTextUtf8, std::string_view keyUtf8,
                                   std::string_view valueNameUtf8);
// A value of a key below HKEY_LOCAL_MACHINE\Software in system.reg, as the Windows registry
// gives it: the 32-bit view (below Software\Wow6432Node) first, then the key itself; the
// first in which the key exists decides.
WineRegLookup FindWineMachineValueUtf8(std::string_view regTextUtf8, std::string_view keyUtf8,
                                       std::string_view valueNameUtf8);
// Decodes the escapes of a quoted registry text (\\, \", \n, \xHHHH...).
std::string DecodeWineRegStringUtf8(std::string_view escaped);

// A Windows path such as "C:\Games\K2" mapped through prefix/dosdevices to a real folder
// (its components matched without regard to case). Nothing for a path without a drive
// or a drive that the prefix does not have.
std::optional<std::filesystem::path> MapWindowsPathUtf8(std::string_view windowsPathUtf8,
                                                        const std::filesystem::path& prefix);

// The Wine prefix: $WINEPREFIX, else ~/.wine.
std::filesystem::path DefaultWinePrefix();

}  // namespace base
