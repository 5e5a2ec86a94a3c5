#include "base/work_file.h"

#include <system_error>

#include "base/replace.h"

#ifdef _WIN32
#include <windows.h>

#include "base/file_win.h"
#endif

namespace fs = std::filesystem;

namespace base {

namespace {
constexpr std::size_t kSuffixDigits = 16;
}

bool IsWorkFileOf(const fs::path& candidate, const fs::path& target) {
  const fs::path::string_type name = candidate.filename().native();
  fs::path::string_type prefix = target.filename().native();
  prefix += fs::path(kWorkFileMark).native();
  if (name.size() != prefix.size() + kSuffixDigits || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    const auto c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void RemoveLeftoverWorkFiles(const fs::path& target) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsWorkFileOf(it->path(), target)) continue;
    std::error_code statusError;
    // A folder or a link of that name was not made by us.
    if (!fs::is_regular_file(it->symlink_status(statusError)) || statusError) continue;
    (void)RemoveFile(it->path());
  }
}

void RemoveUnheldWorkFiles(const fs::path& folder) {
#ifdef _WIN32
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A work file of whatever target: its name with the mark and the digits taken off.
    const fs::path::string_type name = it->path().filename().native();
    const std::size_t mark = name.rfind(fs::path(kWorkFileMark).native());
    if (mark == fs::path::string_type::npos || mark == 0) continue;
    if (!IsWorkFileOf(it->path(), it->path().parent_path() / name.substr(0, mark))) continue;
    std::error_code statusError;
    if (!fs::is_regular_file(it->symlink_status(statusError)) || statusError) continue;
    // No sharing at all: refused while any other handle is open. Deleted as it closes.
    HANDLE h = CreateFileW(win::SystemPath(it->path()).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
#else
  (void)folder;
#endif
}

}  // namespace base
