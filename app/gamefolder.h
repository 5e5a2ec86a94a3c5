#pragma once
// Where the game is installed: --game-dir, else the folder the user chose in the window
// last time (while it still exists), else the registry (on Windows the registry itself,
// elsewhere the Wine prefix's system.reg with its drives in dosdevices).

#include <filesystem>
#include <optional>

#include <QString>
#include <QStringList>

namespace app {

// The game's key below HKEY_LOCAL_MACHINE and its value.
inline constexpr const char* kGameKey = "Software\\Halvstad Ltd.\\Korvath 2 Brevannic";
inline constexpr const char* kGameKey32 = "Software\\Wow6432Node\\Halvstad Ltd.\\Korvath 2 Brevannic";
inline constexpr const char* kGameValue = "Path";

struct GameFolder {
  enum class State {
    Given,           // --game-dir: no registry read
    Remembered,      // the folder chosen in the window before: no registry read
    Found,           // the key exists; path is its value (empty when the value is absent)
    KeyMissing,      // no key: the window says the game cannot be found
    ValueNotString,  // the value exists with another type; detail says what
  };
  State state = State::KeyMissing;
  QString path;    // the game folder as the window uses it (a real folder on this system)
  QString detail;  // for ValueNotString
};

// One value as a Wine registry file holds it.
struct RegValue {
  bool isString = false;
  QString text;  // decoded, for strings; the raw data otherwise
};

struct RegKeyLookup {
  bool keyFound = false;
  std::optional<RegValue> value;
};

// Looks key (relative to the file's root, "\"-separated, any case) up in the text of a
// Wine registry file and reads one value of it.
RegKeyLookup FindRegValue(const QString& regText, const QString& key, const QString& valueName);
// Decodes the escapes of a quoted registry text (\\, \", \n, \xHHHH...).
QString DecodeRegString(const QString& escaped);
// The game's entry in system.reg: under Software\Wow6432Node first, then Software.
RegKeyLookup FindGameInReg(const QString& regText);

// A Windows path such as "C:\Games\K2" mapped through prefix/dosdevices to a real folder
// (its components matched without regard to case). Nothing for a path without a drive
// or a drive that the prefix does not have.
std::optional<std::filesystem::path> MapWindowsPath(const QString& windowsPath, const std::filesystem::path& prefix);

// The Wine prefix: $WINEPREFIX, else ~/.wine.
std::filesystem::path DefaultWinePrefix();
// The game folder from a Wine prefix (its system.reg and dosdevices).
GameFolder GameFolderFromWine(const std::filesystem::path& prefix);

// The game folder the user chose in the window, kept in the program's settings file
// (QSettings, in the user's configuration folder). Nothing when none was chosen.
std::optional<QString> RememberedGameFolder();
void RememberGameFolder(const QString& folder);
// Whether the window keeps archives' originals before their first change (yes unless the
// user switched it off), in the same settings file.
bool KeepsOriginals();
void RememberKeepsOriginals(bool keep);

// The whole lookup for the program's arguments (argv[0] first).
GameFolder LookUpGameFolder(const QStringList& arguments);

// The file named on the command line after the options (k2editor FILE), empty when none is.
QString GivenFile(const QStringList& arguments);

}  // namespace app
