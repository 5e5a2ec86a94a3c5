#include "base/lock.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <mutex>
#include <vector>

#include "base/file_win.h"
#include "base/os_error.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/io_seam.h"
#include "base/path.h"

namespace fs = std::filesystem;

namespace base {

namespace {

Status Failure(const fs::path& path, const char* what, const std::string& why) {
  return Status::Fail(ErrorKind::OpenFailed, PathToUtf8(path) + ": " + what + ": " + why);
}

// Short enough that a waiter follows a finished writer at once, long enough to cost nothing.
constexpr auto kPoll = std::chrono::milliseconds(5);

Status Busy() { return Status::Fail(ErrorKind::Busy, std::string(kBusyDetail)); }

#ifdef _WIN32
FileIdentity FromInfo(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// The locks this process holds, so that its own opens of a locked file go through them.
struct HeldLock {
  HANDLE handle;
  FileIdentity identity;
  LockMode mode;
};
std::mutex heldMutex;
std::vector<HeldLock> held;

void Register(HANDLE h, const FileIdentity& identity, LockMode mode) {
  std::lock_guard<std::mutex> guard(heldMutex);
  held.push_back({h, identity, mode});
}

void Unregister(HANDLE h) {
  std::lock_guard<std::mutex> guard(heldMutex);
  for (auto it = held.begin(); it != held.end(); ++it) {
    if (it->handle == h) {
      held.erase(it);
      return;
    }
  }
}

// Opens path as the lock of mode, waiting until deadline while another program has it
// open in a way the lock excludes. A shared lock lets others read only; an exclusive one
// lets nobody in but a rename, which is how a rebuild's new archive takes its place.
Result<HANDLE> OpenLockHandle(const fs::path& path, LockMode mode, FileLock::Deadline deadline) {
  const std::wstring name = win::SystemPath(path);
  for (;;) {
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD err = 0;
    if (mode == LockMode::Shared) {
      h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      err = GetLastError();
    } else {
      h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
      err = GetLastError();
      if (h == INVALID_HANDLE_VALUE && err == ERROR_ACCESS_DENIED) {
        // A read-only file still takes the lock; the write itself is refused for it later.
        h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
        if (h == INVALID_HANDLE_VALUE) err = GetLastError();
      }
    }
    if (h != INVALID_HANDLE_VALUE) return h;
    if (!win::IsSharingViolation(err)) return Failure(path, "cannot open", OsErrorText(err));
    if (io_seam::Fails(IoOp::LockWait) || std::chrono::steady_clock::now() >= deadline) return Busy();
    std::this_thread::sleep_for(kPoll);
  }
}
#else

FileIdentity FromStat(const struct stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Status LockDescriptor(int fd, LockMode mode, FileLock::Deadline deadline, const fs::path& path) {
  const int operation = (mode == LockMode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  for (;;) {
    if (::flock(fd, operation) == 0) return Status::Ok();
    const int err = errno;
    if (err == EINTR) continue;
    // A file system that keeps no locks cannot promise what the caller relies on.
    if (err != EWOULDBLOCK) return Failure(path, "cannot lock", std::strerror(err));
    if (io_seam::Fails(IoOp::LockWait) || std::chrono::steady_clock::now() >= deadline) return Busy();
    std::this_thread::sleep_for(kPoll);
  }
}
#endif

}  // namespace

Result<FileIdentity> IdentityOf(const fs::path& path) {
#ifdef _WIN32
  // Attributes only: no program's sharing keeps this open out.
  HANDLE h = CreateFileW(win::SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failure(path, "cannot examine", OsErrorText(GetLastError()));
  BY_HANDLE_FILE_INFORMATION info;
  const bool got = GetFileInformationByHandle(h, &info) != 0;
  const DWORD err = GetLastError();
  CloseHandle(h);
  if (!got) return Failure(path, "cannot examine", OsErrorText(err));
  return FromInfo(info);
#else
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Failure(path, "cannot examine", std::strerror(errno));
  return FromStat(st);
#endif
}

bool LocksExclude() { return true; }

#ifdef _WIN32
void* DuplicateLockedHandle(const fs::path& path, bool write) {
  HANDLE source = nullptr;
  {
    std::lock_guard<std::mutex> guard(heldMutex);
    if (held.empty()) return nullptr;
  }
  auto identity = IdentityOf(path);
  if (!identity) return nullptr;
  {
    std::lock_guard<std::mutex> guard(heldMutex);
    for (const HeldLock& lock : held) {
      if (lock.identity == *identity && (!write || lock.mode == LockMode::Exclusive)) source = lock.handle;
    }
  }
  if (!source) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}
#endif

bool OpenFilesCanBeReplaced() {
#ifdef _WIN32
  return false;
#else
  return true;
#endif
}

FileLock::FileLock(FileLock&& other) noexcept
#ifdef _WIN32
    : handle_(std::exchange(other.handle_, nullptr)),
#else
    : fd_(std::exchange(other.fd_, -1)),
#endif
      path_(std::move(other.path_)),
      held_(std::exchange(other.held_, false)),
      mode_(other.mode_),
      identity_(other.identity_) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
#ifdef _WIN32
    handle_ = std::exchange(other.handle_, nullptr);
#else
    fd_ = std::exchange(other.fd_, -1);
#endif
    path_ = std::move(other.path_);
    held_ = std::exchange(other.held_, false);
    mode_ = other.mode_;
    identity_ = other.identity_;
  }
  return *this;
}

Result<FileLock> FileLock::Acquire(const fs::path& path, LockMode mode, Deadline deadline) {
#ifdef _WIN32
  for (bool first = true;; first = false) {
    if (!first && std::chrono::steady_clock::now() >= deadline) return Busy();
    auto h = OpenLockHandle(path, mode, deadline);
    if (!h) return h.status();
    FileLock lock;
    lock.handle_ = *h;
    lock.path_ = path;
    lock.mode_ = mode;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(*h) != FILE_TYPE_DISK) return Failure(path, "cannot open", "not an ordinary file");
    if (!GetFileInformationByHandle(*h, &info)) return Failure(path, "cannot examine", OsErrorText(GetLastError()));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Failure(path, "cannot open", "a folder");
    lock.identity_ = FromInfo(info);
    lock.held_ = true;
    Register(*h, lock.identity_, mode);
    if (lock.StillNames(path)) return lock;
  }
#else
  for (bool first = true;; first = false) {
    if (!first && std::chrono::steady_clock::now() >= deadline) return Busy();
    // Non-blocking, so that a pipe standing at the path cannot hold the open up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Failure(path, "cannot open", std::strerror(errno));
    FileLock lock;
    lock.fd_ = fd;
    lock.path_ = path;
    lock.mode_ = mode;
    struct stat st;
    if (::fstat(fd, &st) != 0) return Failure(path, "cannot examine", std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return Failure(path, "cannot open", std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode)) return Failure(path, "cannot open", "not an ordinary file");
    lock.identity_ = FromStat(st);
    if (Status locked = LockDescriptor(fd, mode, deadline, path); !locked) return locked;
    lock.held_ = true;
    if (lock.StillNames(path)) return lock;
    // The file was replaced while we waited for it: the one that is there now counts.
  }
#endif
}

Status FileLock::Change(LockMode mode, Deadline deadline) {
  if (!held_) return Status::Fail(ErrorKind::InvalidArgument, "no lock is held");
  if (mode == mode_) return Status::Ok();
#ifdef _WIN32
  // Sharing cannot be changed on an open handle: the old one goes, a new one comes.
  const FileIdentity identity = identity_;
  Release();
  auto h = OpenLockHandle(path_, mode, deadline);
  if (!h) return h.status();
  handle_ = *h;
  held_ = true;
  identity_ = identity;  // StillNames tells whether the new handle is on the same file
  BY_HANDLE_FILE_INFORMATION info;
  Register(*h, GetFileInformationByHandle(*h, &info) ? FromInfo(info) : FileIdentity{}, mode);
#else
  if (Status changed = LockDescriptor(fd_, mode, deadline, path_); !changed) {
    // A change that did not complete may have left nothing held; say so plainly.
    Release();
    return changed;
  }
#endif
  mode_ = mode;
  return Status::Ok();
}

bool FileLock::StillNames(const fs::path& path) const {
  if (!held_) return false;
#ifdef _WIN32
  auto identity = IdentityOf(path);
  return identity && *identity == identity_;
#else
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && FromStat(st) == identity_;
#endif
}

void FileLock::Release() {
  held_ = false;
#ifdef _WIN32
  if (handle_) {
    Unregister(static_cast<HANDLE>(handle_));
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
  }
#else
  if (fd_ >= 0) {
    // Unlocked explicitly: a child process that inherited the descriptor must not keep it.
    (void)::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
#endif
}

}  // namespace base
