#ifdef _WIN32
#include "base/file_win.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "base/io_seam.h"
#include "base/lock.h"
#include "base/os_error.h"
#include "base/path.h"

namespace fs = std::filesystem;

namespace base::win {

std::wstring SystemPath(const fs::path& path) {
  if (!path.is_absolute()) return path.wstring();
  std::wstring text = path.lexically_normal().make_preferred().wstring();
  if (text.rfind(L"\\\\?\\", 0) == 0 || text.rfind(L"\\\\.\\", 0) == 0) return text;
  if (text.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + text.substr(2);
  return L"\\\\?\\" + text;
}

bool IsSharingViolation(unsigned long code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

namespace {

Status Refused(const fs::path& path, const std::string& why) {
  return Status::Fail(ErrorKind::OpenFailed, PathToUtf8(path) + ": cannot open: " + why);
}

}  // namespace

Status OpenStream(const fs::path& path, std::string_view mode, std::FILE** fp) {
  *fp = nullptr;
  const bool writes = mode[0] == 'w';
  const bool reads = mode != "wb";
  const bool updates = mode != "rb";
  HANDLE h = static_cast<HANDLE>(DuplicateLockedHandle(path, updates));
  if (!h) {
    const DWORD access = (reads ? GENERIC_READ : 0) | (updates ? GENERIC_WRITE : 0);
    // Others may go on reading and writing a file that is not locked, and rename it.
    h = CreateFileW(SystemPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    writes ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = GetLastError();
      if (IsSharingViolation(err)) return Status::Fail(ErrorKind::Busy, std::string(kBusyDetail));
      return Refused(path, OsErrorText(err));
    }
  }
  // A device answers to a name in every folder (CON, NUL) and must never be read as an
  // archive or emptied as a target.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return Refused(path, "not an ordinary file");
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    return Refused(path, "not an ordinary file");
  }
  if (writes) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
      const DWORD err = GetLastError();
      CloseHandle(h);
      return Refused(path, OsErrorText(err));
    }
  }
  const int flags = _O_BINARY | (reads && updates ? _O_RDWR : updates ? _O_WRONLY : _O_RDONLY);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd < 0) {
    CloseHandle(h);
    return Refused(path, "no descriptor for the handle");
  }
  const std::string m(mode);
  *fp = _fdopen(fd, m.c_str());
  if (!*fp) {
    _close(fd);
    return Refused(path, "no stream for the descriptor");
  }
  return Status::Ok();
}

}  // namespace base::win
#endif
