#pragma once
// The Windows side of base's file opening, shared by file.cpp, lock.cpp and replace.cpp.
// Only base's Windows files include this.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/status.h"

namespace base::win {

// The path as the system's calls take it: an absolute path gets the "\\?\" prefix (and
// "\\?\UNC\" for a share), so that paths longer than 260 characters work everywhere.
std::wstring SystemPath(const std::filesystem::path& path);

// True when the path's last name is one of the names Windows keeps for its devices (CON,
// PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$, with or without an
// extension), which name a device in every folder, or a path of the "\\.\" device space.
bool IsDeviceName(const std::filesystem::path& path);

// True for the codes with which Windows says that another program has the file open.
bool IsSharingViolation(unsigned long code);

// Opens path in mode ("rb", "r+b", "w+b", "wb") as a stream. Only a file on a disk opens:
// a device (CON, NUL, \\.\...), a pipe or a folder is refused at once. A file this process
// holds locked is opened through its lock's handle. On failure *fp stays nullptr.
Status OpenStream(const std::filesystem::path& path, std::string_view mode, std::FILE** fp);

}  // namespace base::win
