/*
 * Answers the same path questions through the wide-character calls, so values keep letters outside
 * the ANSI code page.
 */
#include <windows.h>

#include <cstdlib>
#include <string>

#include "base/path.h"
#include "base/system.h"

namespace fs = std::filesystem;

namespace base::os {

// "C:\" has its colon at index 1; the size test also keeps size() - 2 in range.
bool IsDriveRoot(const std::string& path) { return path.size() >= 3 && path[path.size() - 2] == ':'; }

fs::path RootWithoutFolder(bool) { return fs::path(L"\\"); }

std::optional<fs::path> EnvironmentPath(const char* name) {
  // Widens char by char without decoding, which is right for ASCII names only.
  const std::wstring wide(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = ::_wgetenv(wide.c_str());
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return fs::path(value);
}

std::optional<fs::path> UserDataFolder() { return EnvironmentPath("LOCALAPPDATA"); }

std::string PathKey(const fs::path& canonical) {
  std::wstring folded = canonical.wstring();
  if (!folded.empty()) ::CharLowerBuffW(folded.data(), static_cast<DWORD>(folded.size()));
  return PathToUtf8(fs::path(folded));
}

}  // namespace base::os
