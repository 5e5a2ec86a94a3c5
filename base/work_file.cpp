/*
 * Recognises work files by name alone and clears a target's leftovers from its folder, passing
 * over whatever it cannot inspect or remove.
 */
#include "base/work_file.h"

#include <system_error>

#include "base/replace.h"

namespace fs = std::filesystem;

namespace base {

namespace {
constexpr std::size_t kSuffixDigits = 16;
}

bool IsWorkFileOf(const fs::path& candidate, const fs::path& target) {
  const fs::path::string_type name = candidate.filename().native();
  fs::path::string_type prefix = target.filename().native();
  prefix += fs::path(kWorkFileMark).native();
  // The exact length is tested first, so the loop below sees exactly 16 characters.
  if (name.size() != prefix.size() + kSuffixDigits || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const auto c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void RemoveLeftoverWorkFiles(const fs::path& target) {
  fs::path folder = target.parent_path();
  // A bare file name has no parent path, and iterating an empty path would fail.
  if (folder.empty()) folder = ".";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsWorkFileOf(it->path(), target)) continue;
    // A separate error code keeps one unreadable entry from ending the loop, which stops on ec.
    std::error_code statusError;
    // A folder or a link of that name was not made by us.
    if (!fs::is_regular_file(it->symlink_status(statusError)) || statusError) continue;
    (void)RemoveFile(it->path());
  }
}

}  // namespace base
