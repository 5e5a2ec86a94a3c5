#pragma once
// The small pieces that each system does its own way, for base's own files; nobody else includes this.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace base::os {

// 0 on success; otherwise errno says why.
int SeekStream(std::FILE* fp, std::int64_t offset, int whence);
// Puts the stream's data on disk, and what it takes to find them again. 0 on success; otherwise errno says why.
int CommitStream(std::FILE* fp);
// Truncates or extends the stream's file. 0 on success; otherwise errno says why.
int ResizeStream(std::FILE* fp, std::int64_t size);

// True when the UTF-8 path ends in a drive's root ("C:\\"), whose separator must stay.
bool IsDriveRoot(const std::string& path);
// Where a game-relative path starts when there is no game folder.
std::filesystem::path RootWithoutFolder(bool relativeEmpty);

// The environment variable's value as a path; nothing when it is unset or empty.
std::optional<std::filesystem::path> EnvironmentPath(const char* name);
// The folder in which programs keep the user's own data, when it is known.
std::optional<std::filesystem::path> UserDataFolder();
// The path as a key, folded where the system's names ignore case.
std::string PathKey(const std::filesystem::path& canonical);

}  // namespace base::os
