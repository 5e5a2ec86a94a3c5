// The Windows side of the checked file: handles opened by wide path and handed to the C library's streams.
#include "base/file_win.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "base/file.h"
#include "base/io_seam.h"
#include "base/lock.h"
#include "base/path.h"
#include "base/system.h"

namespace fs = std::filesystem;

namespace base::win {

std::wstring SystemPath(const fs::path& path) {
  if (!path.is_absolute()) return path.wstring();
  std::wstring text = path.lexically_normal().make_preferred().wstring();
  if (text.rfind(L"\\\\?\\", 0) == 0 || text.rfind(L"\\\\.\\", 0) == 0) return text;
  if (text.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + text.substr(2);
  return L"\\\\?\\" + text;
}

bool IsDeviceName(const fs::path& path) {
  const std::wstring text = path.wstring();
  if (text.rfind(L"\\\\.\\", 0) == 0 || text.rfind(L"//./", 0) == 0) return true;
  std::wstring name = path.filename().wstring();
  // "NUL.txt" and "NUL " are the device as well: the name counts up to its first dot.
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && (name.back() == L' ' || name.back() == L':')) name.pop_back();
  for (wchar_t& c : name) c = static_cast<wchar_t>(c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c);
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (name == device) return true;
  }
  return name.size() == 4 && (name.rfind(L"COM", 0) == 0 || name.rfind(L"LPT", 0) == 0) && name[3] >= L'1' &&
         name[3] <= L'9';
}

bool IsSharingViolation(unsigned long code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION; }

namespace {

Status Refused(const fs::path& path, Reason reason, unsigned long err = 0) {
  Status st = Status::Fail(ErrorKind::OpenFailed, reason).In(path);
  if (err != 0) st.Windows(err);
  return st;
}

}  // namespace

Status OpenStream(const fs::path& path, std::string_view mode, std::FILE** fp) {
  *fp = nullptr;
  // Refused by name as well: with the long-path prefix the system would make such a name
  // an ordinary file that no other program can open.
  if (IsDeviceName(path)) return Refused(path, Reason::NotOrdinaryFile);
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
      if (IsSharingViolation(err)) return Status::Fail(ErrorKind::Busy).In(path);
      return Refused(path, Reason::None, err);
    }
  }
  // A device answers to a name in every folder (CON, NUL) and must never be read as an
  // archive or emptied as a target.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return Refused(path, Reason::NotOrdinaryFile);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    return Refused(path, Reason::NotOrdinaryFile);
  }
  if (writes) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
      const DWORD err = GetLastError();
      CloseHandle(h);
      return Refused(path, Reason::None, err);
    }
  }
  const int flags = _O_BINARY | (reads && updates ? _O_RDWR : updates ? _O_WRONLY : _O_RDONLY);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
  if (fd < 0) {
    CloseHandle(h);
    return Refused(path, Reason::ProgramFault);
  }
  const std::string m(mode);
  *fp = _fdopen(fd, m.c_str());
  if (!*fp) {
    _close(fd);
    return Refused(path, Reason::ProgramFault);
  }
  return Status::Ok();
}

}  // namespace base::win

namespace base {

namespace os {

int SeekStream(std::FILE* fp, std::int64_t offset, int whence) { return _fseeki64(fp, offset, whence); }

int CommitStream(std::FILE* fp) { return _commit(_fileno(fp)); }

int ResizeStream(std::FILE* fp, std::int64_t size) { return _chsize_s(_fileno(fp), size); }

}  // namespace os

Status File::OpenSystem(std::string_view mode) { return win::OpenStream(path_, mode, &fp_); }

// Windows reads through the C library's stream.
Status File::ReadAtMost(std::int64_t offset, void* buffer, std::size_t n, std::size_t* got) {
  *got = 0;
  if (n == 0) return Status::Ok();
  std::memset(buffer, 0, n);
  if (io_seam::Fails(IoOp::Read)) return Error(ErrorKind::ReadFailed, Reason::None, EIO);
  if (Status st = Seek(offset, SEEK_SET); !st.ok()) return st;
  errno = 0;
  *got = std::fread(buffer, 1, n, fp_);
  if (*got != n && std::ferror(fp_)) {
    const int err = errno;
    std::clearerr(fp_);
    return Error(ErrorKind::ReadFailed, Reason::None, err);
  }
  std::clearerr(fp_);
  return Status::Ok();
}

Status File::CopyBySystem(File&, std::int64_t, std::int64_t, std::int64_t, std::int64_t* done) {
  *done = 0;
  return Status::Ok();
}

Result<bool> File::CloneFrom(File& from) {
  if (!fp_ || !from.fp_) return Error(ErrorKind::WriteFailed, Reason::ProgramFault, 0);
  return false;
}

Status File::WriteBack(std::int64_t, std::int64_t, bool) {
  writeBack_ = false;
  return Status::Ok();
}

Result<std::int64_t> File::Size() {
  if (Status st = Seek(0, SEEK_END); !st.ok()) return st;
  const std::int64_t size = _ftelli64(fp_);
  if (size < 0) return Error(ErrorKind::SeekFailed, Reason::None, errno);
  return size;
}

bool File::SyncAllBySystem(std::span<File* const>) { return false; }

std::size_t OpenFilesBudget() { return 256; }

}  // namespace base
