// On Windows a lock is the file's sharing, and this process's own opens of a locked file go through its handle.
#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/file_win.h"
#include "base/io_seam.h"
#include "base/lock.h"
#include "base/path.h"

namespace fs = std::filesystem;

namespace base {

namespace {

// The lock cannot be had for a reason of the system's (err) or of what stands at path.
Status Failure(const fs::path& path, Reason reason, unsigned long err = 0) {
  Status st = Status::Fail(ErrorKind::OpenFailed, reason).In(path);
  if (err != 0) st.Windows(err);
  return st;
}

// Short enough that a waiter follows a finished writer at once, long enough to cost nothing.
constexpr auto kPoll = std::chrono::milliseconds(5);

Status Busy(const fs::path& path) { return Status::Fail(ErrorKind::Busy).In(path); }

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
  if (win::IsDeviceName(path)) return Failure(path, Reason::NotOrdinaryFile);
  const std::wstring name = win::SystemPath(path);
  for (;;) {
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD err = 0;
    if (mode == LockMode::Shared) {
      h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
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
    if (!win::IsSharingViolation(err)) return Failure(path, Reason::None, err);
    if (io_seam::Fails(IoOp::LockWait) || std::chrono::steady_clock::now() >= deadline) return Busy(path);
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace

Result<FileIdentity> IdentityOf(const fs::path& path) {
  // Attributes only: no program's sharing keeps this open out.
  HANDLE h = CreateFileW(win::SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Failure(path, Reason::None, GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  const bool got = GetFileInformationByHandle(h, &info) != 0;
  const DWORD err = GetLastError();
  CloseHandle(h);
  if (!got) return Failure(path, Reason::None, err);
  return FromInfo(info);
}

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

Result<FileLock> FileLock::Acquire(const fs::path& path, LockMode mode, Deadline deadline) {
  for (bool first = true;; first = false) {
    if (!first && std::chrono::steady_clock::now() >= deadline) return Busy(path);
    auto h = OpenLockHandle(path, mode, deadline);
    if (!h) return h.status();
    FileLock lock;
    lock.handle_ = *h;
    lock.path_ = path;
    lock.mode_ = mode;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(*h) != FILE_TYPE_DISK) return Failure(path, Reason::NotOrdinaryFile);
    if (!GetFileInformationByHandle(*h, &info)) return Failure(path, Reason::None, GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Failure(path, Reason::FolderInTheWay);
    lock.identity_ = FromInfo(info);
    lock.held_ = true;
    Register(*h, lock.identity_, mode);
    if (lock.StillNames(path)) return lock;
  }
}

Status FileLock::Change(LockMode mode, Deadline deadline) {
  if (!held_) return Status::Fail(ErrorKind::InvalidArgument, Reason::ProgramFault).In(path_);
  if (mode == mode_) return Status::Ok();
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
  mode_ = mode;
  return Status::Ok();
}

bool FileLock::StillNames(const fs::path& path) const {
  if (!held_) return false;
  auto identity = IdentityOf(path);
  return identity && *identity == identity_;
}

void FileLock::Release() {
  held_ = false;
  if (handle_) {
    Unregister(static_cast<HANDLE>(handle_));
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
  }
}

bool OpenFilesCanBeReplaced() { return false; }

void FileLock::TakeHandle(FileLock& other) { handle_ = std::exchange(other.handle_, nullptr); }

}  // namespace base
