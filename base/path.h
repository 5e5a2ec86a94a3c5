#pragma once
// Game-relative paths such as "\Data\BINARYDATA.SLf" and the few file-system pieces
// that depend on the operating system.

#include <filesystem>
#include <span>
#include <string_view>

#include "base/status.h"

namespace base {

// The real file for a game-relative path under gameDir. "\" and "/" both separate;
// each component is matched without regard to letter case where the file system
// cares about case; a gameDir that ends in a separator works. A component that matches
// nothing is kept as written, so that opening the result fails as it should.
std::filesystem::path ResolveGamePath(const std::filesystem::path& gameDir, std::string_view relative);

// OK unless output would stand in place of one of the game's files: the same file (see
// NotOverAnInput), or a new name beside one that differs from it only in letter case, which
// the game's lookup above may take for it. Then InvalidArgument (OutputIsInput) naming it.
Status NotOverAGameFile(const std::filesystem::path& output, std::span<const std::filesystem::path> gameFiles);

// A path from UTF-8 text (native on every platform: UTF-16 on Windows).
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace base
