// The POSIX side of the checked file: descriptors under the C library's streams, and what Linux adds (copies and
// write-back by the system, one flush for a whole file system).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/utsname.h>
#endif

#include "base/file.h"
#include "base/io_seam.h"
#include "base/path.h"
#include "base/system.h"

namespace base {

namespace os {

int SeekStream(std::FILE* fp, std::int64_t offset, int whence) {
  return fseeko(fp, static_cast<off_t>(offset), whence);
}

int CommitStream(std::FILE* fp) {
#ifdef __linux__
  return ::fdatasync(fileno(fp));
#else
  return fsync(fileno(fp));
#endif
}

int ResizeStream(std::FILE* fp, std::int64_t size) { return ftruncate(fileno(fp), static_cast<off_t>(size)); }

}  // namespace os

namespace {

// The reasons for which a system or a file system declines a copy between files or a
// write-back, rather than failing at it: the plain way then does the job.
[[maybe_unused]] bool Declined(int err) {
  switch (err) {
    case ENOSYS:
    case EXDEV:
    case EINVAL:
    case EOPNOTSUPP:
#if defined(ENOTSUP) && ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
    case ESPIPE:
    case EBADF:
    case EPERM:
    case ETXTBSY:
      return true;
    default:
      return false;
  }
}

#ifdef __linux__
// syncfs tells of a failed write only from Linux 5.8 on; before, it says nothing, and a
// batch is flushed file by file.
bool FileSystemSyncReportsErrors() {
  static const bool reports = [] {
    utsname name{};
    int major = 0, minor = 0;
    if (::uname(&name) != 0 || std::sscanf(name.release, "%d.%d", &major, &minor) != 2) return false;
    return major > 5 || (major == 5 && minor >= 8);
  }();
  return reports;
}
#endif

}  // namespace

Status File::OpenSystem(std::string_view m) {
  const bool writes = m[0] == 'w';
  int flags = m == "rb" ? O_RDONLY : m == "wb" ? O_WRONLY : O_RDWR;
  if (writes) flags |= O_CREAT;
  // Without O_NONBLOCK a pipe with no writer would hold the open for ever; the file is
  // truncated only once it is known to be an ordinary one.
  const int fd = ::open(path_.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return Error(ErrorKind::OpenFailed, Reason::None, errno);
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const int err = errno;
    ::close(fd);
    return Error(ErrorKind::OpenFailed, Reason::None, err);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return S_ISDIR(info.st_mode) ? Error(ErrorKind::OpenFailed, Reason::None, EISDIR)
                                 : Error(ErrorKind::OpenFailed, Reason::NotOrdinaryFile, 0);
  }
  // O_NONBLOCK means nothing to an ordinary file's reads; a writer's file loses it all the
  // same, so that nothing of it ever depends on that. A batch opens many files for reading.
  const int status = m == "rb" ? 0 : ::fcntl(fd, F_GETFL);
  if (status < 0 || (m != "rb" && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) ||
      (writes && ::ftruncate(fd, 0) != 0)) {
    const int err = errno;
    ::close(fd);
    return Error(ErrorKind::OpenFailed, Reason::None, err);
  }
  if (m == "rb") sizeAtOpen_ = static_cast<std::int64_t>(info.st_size);
  return Adopt(fd, std::string(m).c_str());
}

Status File::Adopt(int fd, const char* mode) {
  fp_ = ::fdopen(fd, mode);
  if (!fp_) {
    const int err = errno;
    ::close(fd);
    return Error(ErrorKind::OpenFailed, Reason::None, err);
  }
  return Status::Ok();
}

int File::Descriptor() const { return fp_ ? ::fileno(fp_) : -1; }

// A read goes straight to the descriptor at its offset (pread): one call, no seek, and no
// copy through the library's buffer, which holds at most what was written last (and is
// emptied first).
Status File::ReadAtMost(std::int64_t offset, void* buffer, std::size_t n, std::size_t* got) {
  *got = 0;
  if (n == 0) return Status::Ok();
  if (io_seam::Fails(IoOp::Read)) {
    std::memset(buffer, 0, n);
    return Error(ErrorKind::ReadFailed, Reason::None, EIO);
  }
  if (!fp_) return Error(ErrorKind::SeekFailed, Reason::ProgramFault, 0);
  if (offset < 0) return Error(ErrorKind::OutOfRange, Reason::None, 0);
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  if (buffered_) {
    if (std::fflush(fp_) != 0) {
      std::memset(bytes, 0, n);
      return Error(ErrorKind::WriteFailed, Reason::None, errno);
    }
    buffered_ = false;
  }
  while (*got < n) {
    const ssize_t r =
        ::pread(::fileno(fp_), bytes + *got, n - *got, static_cast<off_t>(offset) + static_cast<off_t>(*got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      const int err = errno;
      std::memset(bytes, 0, n);
      *got = 0;
      return Error(ErrorKind::ReadFailed, Reason::None, err);
    }
    if (r == 0) break;
    *got += static_cast<std::size_t>(r);
  }
  std::memset(bytes + *got, 0, n - *got);
  return Status::Ok();
}

Status File::CopyBySystem(File& from, std::int64_t fromOffset, std::int64_t n, std::int64_t offset,
                          std::int64_t* done) {
  *done = 0;
#ifdef __linux__
  if (!kernelCopyRefused_ && io_seam::RefusesKernelCopy()) kernelCopyRefused_ = true;
  if (!kernelCopyRefused_ && n > 0) {
    if (io_seam::Fails(IoOp::Copy)) return Error(ErrorKind::WriteFailed, Reason::None, EIO);
    // The library's buffers go first, so that the system's copy lands after what they
    // held and nothing they hold lands over it later.
    if (std::fflush(fp_) != 0) return Error(ErrorKind::WriteFailed, Reason::None, errno);
    if (std::fflush(from.fp_) != 0) return from.Error(ErrorKind::WriteFailed, Reason::None, errno);
    while (*done < n) {
      loff_t in = fromOffset + *done;
      loff_t out = offset + *done;
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(n - *done, std::int64_t{1} << 30));
      const ssize_t got = ::copy_file_range(::fileno(from.fp_), &in, ::fileno(fp_), &out, want, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && Declined(errno)) {
        kernelCopyRefused_ = true;  // the rest goes the plain way
        break;
      }
      if (got < 0) return Error(ErrorKind::WriteFailed, Reason::None, errno);
      if (got == 0) return from.Error(ErrorKind::ReadFailed, Reason::UnexpectedEnd, 0);
      *done += got;
    }
    if (*done > 0) {
      if (Status st = Written(offset, *done); !st) return st;
    }
  }
#else
  (void)from;
  (void)fromOffset;
  (void)n;
  (void)offset;
#endif
  return Status::Ok();
}

Result<bool> File::CloneFrom(File& from) {
  if (!fp_ || !from.fp_) return Error(ErrorKind::WriteFailed, Reason::ProgramFault, 0);
#ifdef __linux__
  if (io_seam::RefusesKernelCopy()) return false;
  if (io_seam::Fails(IoOp::Copy)) return Error(ErrorKind::WriteFailed, Reason::None, EIO);
  if (std::fflush(fp_) != 0) return Error(ErrorKind::WriteFailed, Reason::None, errno);
  if (std::fflush(from.fp_) != 0) return from.Error(ErrorKind::WriteFailed, Reason::None, errno);
  if (::ioctl(::fileno(fp_), FICLONE, ::fileno(from.fp_)) == 0) return true;
  // Any refusal (another file system, one without shared blocks) leaves the file as it
  // was: empty, for the copy that follows.
  return false;
#else
  (void)from;
  return false;
#endif
}

// A write-back that fails is reported at once and never left to Sync: the system tells
// a write error only to the first who asks, and the wait here may be that one.
Status File::WriteBack(std::int64_t begin, std::int64_t end, bool waitForEarlier) {
#ifdef __linux__
  const bool whole = begin == 0 && end == 0;
  if (io_seam::RefusesWriteBack()) {
    writeBack_ = false;
    return Status::Ok();
  }
  if (!writeBack_ && !whole) return Status::Ok();
  if (io_seam::Fails(IoOp::WriteBack)) return Error(ErrorKind::SyncFailed, Reason::None, EIO);
  if (std::fflush(fp_) != 0) return Error(ErrorKind::WriteFailed, Reason::None, errno);
  const int fd = ::fileno(fp_);
  bool declined = false;
  auto check = [&](int rc) {
    if (rc == 0) return Status::Ok();
    if (Declined(errno)) {
      writeBack_ = false;
      declined = true;
      return Status::Ok();
    }
    return Error(ErrorKind::SyncFailed, Reason::None, errno);
  };
  if (Status st = check(::sync_file_range(fd, begin, end - begin, SYNC_FILE_RANGE_WRITE)); !st || declined) return st;
  if (waitForEarlier && startedEnd_ > startedBegin_) {
    constexpr unsigned kWait = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (Status st = check(::sync_file_range(fd, startedBegin_, startedEnd_ - startedBegin_, kWait)); !st || declined)
      return st;
  }
  if (!whole) {
    startedBegin_ = begin;
    startedEnd_ = end;
    pendingBegin_ = pendingEnd_ = 0;
  }
  return Status::Ok();
#else
  (void)begin;
  (void)end;
  (void)waitForEarlier;
  writeBack_ = false;
  return Status::Ok();
#endif
}

Result<std::int64_t> File::Size() {
  if (!fp_) return Error(ErrorKind::SeekFailed, Reason::ProgramFault, 0);
  if (buffered_ && std::fflush(fp_) != 0) return Error(ErrorKind::WriteFailed, Reason::None, errno);
  buffered_ = false;
  struct stat info;
  if (::fstat(::fileno(fp_), &info) != 0) return Error(ErrorKind::SeekFailed, Reason::None, errno);
  return static_cast<std::int64_t>(info.st_size);
}

bool File::SyncAllBySystem(std::span<File* const> files) {
#ifdef __linux__
  if (files.empty() || !FileSystemSyncReportsErrors() || io_seam::RefusesFileSystemSync()) return false;
  // One syncfs for each file system the files lie on, through the first file opened on
  // it: the error it reports is any since that file was opened.
  std::vector<dev_t> devices;
  bool clean = true;
  for (File* f : files) {
    struct stat info;
    if (!f->fp_ || std::fflush(f->fp_) != 0 || ::fstat(::fileno(f->fp_), &info) != 0) return false;
    if (std::find(devices.begin(), devices.end(), info.st_dev) != devices.end()) continue;
    devices.push_back(info.st_dev);
    if (io_seam::Fails(IoOp::Sync) || ::syncfs(::fileno(f->fp_)) != 0) clean = false;
  }
  return clean;
#else
  (void)files;
  return false;
#endif
}

std::size_t OpenFilesBudget() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
  // Half of what is left after the descriptors any process has about it.
  const auto soft = static_cast<std::size_t>(limit.rlim_cur);
  return std::clamp<std::size_t>(soft > 128 ? (soft - 64) / 2 : 16, 16, 4096);
}

}  // namespace base
