// On POSIX systems a lock is flock on a descriptor of the file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "base/io_seam.h"
#include "base/lock.h"
#include "base/path.h"

namespace fs = std::filesystem;

namespace base {

namespace {

// The lock cannot be had for a reason of the system's (err) or of what stands at path.
Status Failure(const fs::path& path, Reason reason, int err = 0) {
  Status st = Status::Fail(ErrorKind::OpenFailed, reason).In(path);
  if (err != 0) st.Errno(err);
  return st;
}

// Short enough that a waiter follows a finished writer at once, long enough to cost nothing.
constexpr auto kPoll = std::chrono::milliseconds(5);

Status Busy(const fs::path& path) { return Status::Fail(ErrorKind::Busy).In(path); }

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
    if (err != EWOULDBLOCK) return Failure(path, Reason::None, err);
    if (io_seam::Fails(IoOp::LockWait) || std::chrono::steady_clock::now() >= deadline) return Busy(path);
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace

Result<FileIdentity> IdentityOf(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Failure(path, Reason::None, errno);
  return FromStat(st);
}

Result<FileLock> FileLock::Acquire(const fs::path& path, LockMode mode, Deadline deadline) {
  for (bool first = true;; first = false) {
    if (!first && std::chrono::steady_clock::now() >= deadline) return Busy(path);
    // Non-blocking, so that a pipe standing at the path cannot hold the open up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Failure(path, Reason::None, errno);
    FileLock lock;
    lock.fd_ = fd;
    lock.path_ = path;
    lock.mode_ = mode;
    struct stat st;
    if (::fstat(fd, &st) != 0) return Failure(path, Reason::None, errno);
    if (S_ISDIR(st.st_mode)) return Failure(path, Reason::None, EISDIR);
    if (!S_ISREG(st.st_mode)) return Failure(path, Reason::NotOrdinaryFile);
    lock.identity_ = FromStat(st);
    if (Status locked = LockDescriptor(fd, mode, deadline, path); !locked) return locked;
    lock.held_ = true;
    if (lock.StillNames(path)) return lock;
    // The file was replaced while we waited for it: the one that is there now counts.
  }
}

Status FileLock::Change(LockMode mode, Deadline deadline) {
  if (!held_) return Status::Fail(ErrorKind::InvalidArgument, Reason::ProgramFault).In(path_);
  if (mode == mode_) return Status::Ok();
  if (Status changed = LockDescriptor(fd_, mode, deadline, path_); !changed) {
    // A change that did not complete may have left nothing held; say so plainly.
    Release();
    return changed;
  }
  mode_ = mode;
  return Status::Ok();
}

bool FileLock::StillNames(const fs::path& path) const {
  if (!held_) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && FromStat(st) == identity_;
}

void FileLock::Release() {
  held_ = false;
  if (fd_ >= 0) {
    // Unlocked explicitly: a child process that inherited the descriptor must not keep it.
    (void)::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
}

bool OpenFilesCanBeReplaced() { return true; }

void FileLock::TakeHandle(FileLock& other) { fd_ = std::exchange(other.fd_, -1); }

}  // namespace base
