/*
 * Finds the user's folders through environment variables and handles paths as plain UTF-8 text,
 * with no drive letters and no case folding.
 */
#include <cstdlib>

#include "base/path.h"
#include "base/system.h"

namespace fs = std::filesystem;

namespace base::os {

bool IsDriveRoot(const std::string&) { return false; }  // no drive letters on this system

fs::path RootWithoutFolder(bool relativeEmpty) { return fs::path(relativeEmpty ? "" : "/"); }

std::optional<fs::path> EnvironmentPath(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return PathFromUtf8(value);
}

std::optional<fs::path> UserDataFolder() {
  // A relative value is passed over and HOME decides instead: HOME=/home/a gives
  // /home/a/.local/share.
  if (auto data = EnvironmentPath("XDG_DATA_HOME"); data && data->is_absolute()) return *data;
  if (auto home = EnvironmentPath("HOME")) return *home / ".local" / "share";
  return std::nullopt;
}

std::string PathKey(const fs::path& canonical) { return PathToUtf8(canonical); }

}  // namespace base::os
