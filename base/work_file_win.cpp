// On Windows a work file has its name while it is written, so a killed run leaves it.
#include "base/work_file.h"

#include <windows.h>

#include <system_error>

#include "base/file_win.h"
#include "base/replace.h"

namespace fs = std::filesystem;

namespace base {

void RemoveUnheldWorkFiles(const fs::path& folder) {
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
}

}  // namespace base
