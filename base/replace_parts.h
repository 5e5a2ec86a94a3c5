#pragma once
// What base/replace.cpp shares with the files that do its work on each system; nobody else includes this.

#include <filesystem>
#include <string>

#include "base/status.h"

namespace base::replace_parts {

// A failure at path for the system's reason.
Status SystemFailure(ErrorKind kind, const std::filesystem::path& path, SystemError error);
// Sixteen hexadecimal digits, for a work file's name.
std::string RandomSuffix();

}  // namespace base::replace_parts
