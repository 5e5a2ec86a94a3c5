#include "base/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#ifdef _WIN32
#include <io.h>

#include "base/file_win.h"
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/utsname.h>

#include <cstdio>
#include <vector>
#endif

#include "base/io_seam.h"
#include "base/path.h"

namespace base {

File::~File() {
  if (fp_) std::fclose(fp_);
}

File::File(File&& other) noexcept { *this = std::move(other); }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fp_) std::fclose(fp_);
    fp_ = std::exchange(other.fp_, nullptr);
    path_ = std::move(other.path_);
    writeBack_ = std::exchange(other.writeBack_, false);
    buffered_ = std::exchange(other.buffered_, false);
    kernelCopyRefused_ = std::exchange(other.kernelCopyRefused_, false);
    pendingBegin_ = std::exchange(other.pendingBegin_, 0);
    pendingEnd_ = std::exchange(other.pendingEnd_, 0);
    startedBegin_ = std::exchange(other.startedBegin_, 0);
    startedEnd_ = std::exchange(other.startedEnd_, 0);
  }
  return *this;
}

Status File::Error(ErrorKind kind, const char* what, int err) const {
  std::string detail = PathToUtf8(path_);
  detail += ": ";
  detail += what;
  if (err != 0) {
    detail += ": ";
    detail += std::strerror(err);
  }
  return Status::Fail(kind, std::move(detail));
}

Status File::Open(const std::filesystem::path& path, const char* mode) {
  const std::string_view m(mode);
  if (m != "rb" && m != "r+b" && m != "w+b" && m != "wb") {
    return Status::Fail(ErrorKind::InvalidArgument, std::string("unsupported file mode ") + mode);
  }
  if (fp_) {
    std::fclose(fp_);
    fp_ = nullptr;
  }
  path_ = path;
  if (io_seam::Fails(IoOp::Open)) return Error(ErrorKind::OpenFailed, "cannot open", EIO);
  errno = 0;
#ifdef _WIN32
  return win::OpenStream(path, m, &fp_);
#else
  const bool writes = m[0] == 'w';
  int flags = m == "rb" ? O_RDONLY : m == "wb" ? O_WRONLY : O_RDWR;
  if (writes) flags |= O_CREAT;
  // Without O_NONBLOCK a pipe with no writer would hold the open for ever; the file is
  // truncated only once it is known to be an ordinary one.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return Error(ErrorKind::OpenFailed, "cannot open", errno);
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const int err = errno;
    ::close(fd);
    return Error(ErrorKind::OpenFailed, "cannot open", err);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return S_ISDIR(info.st_mode) ? Error(ErrorKind::OpenFailed, "cannot open", EISDIR)
                                 : Error(ErrorKind::OpenFailed, "cannot open: not an ordinary file", 0);
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 || (writes && ::ftruncate(fd, 0) != 0)) {
    const int err = errno;
    ::close(fd);
    return Error(ErrorKind::OpenFailed, "cannot open", err);
  }
  return Adopt(fd, mode);
#endif
}

#ifndef _WIN32
Status File::Adopt(int fd, const char* mode) {
  fp_ = ::fdopen(fd, mode);
  if (!fp_) {
    const int err = errno;
    ::close(fd);
    return Error(ErrorKind::OpenFailed, "cannot open", err);
  }
  return Status::Ok();
}

int File::Descriptor() const { return fp_ ? ::fileno(fp_) : -1; }
#endif

Status File::Seek(std::int64_t offset, int whence) {
  if (!fp_) return Error(ErrorKind::SeekFailed, "file is not open", 0);
  if (offset < 0 && whence == SEEK_SET) return Error(ErrorKind::OutOfRange, "negative position", 0);
#ifdef _WIN32
  const int rc = _fseeki64(fp_, offset, whence);
#else
  const int rc = fseeko(fp_, static_cast<off_t>(offset), whence);
#endif
  if (rc != 0) return Error(ErrorKind::SeekFailed, "cannot seek", errno);
  return Status::Ok();
}

Status File::ReadAt(std::int64_t offset, void* buffer, std::size_t n) {
  std::size_t got = 0;
  Status st = ReadAtMost(offset, buffer, n, &got);
  if (!st.ok()) return st;
  if (got != n) return Error(ErrorKind::ReadFailed, "unexpected end of file", 0);
  return Status::Ok();
}

// On POSIX systems a read goes straight to the descriptor at its offset (pread): one call,
// no seek, and no copy through the library's buffer, which holds at most what was written
// last (and is emptied first). Windows reads through the C library's stream.
Status File::ReadAtMost(std::int64_t offset, void* buffer, std::size_t n, std::size_t* got) {
  *got = 0;
  if (n == 0) return Status::Ok();
#ifndef _WIN32
  if (io_seam::Fails(IoOp::Read)) {
    std::memset(buffer, 0, n);
    return Error(ErrorKind::ReadFailed, "cannot read", EIO);
  }
  if (!fp_) return Error(ErrorKind::SeekFailed, "file is not open", 0);
  if (offset < 0) return Error(ErrorKind::OutOfRange, "negative position", 0);
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  if (buffered_) {
    if (std::fflush(fp_) != 0) {
      std::memset(bytes, 0, n);
      return Error(ErrorKind::WriteFailed, "cannot write", errno);
    }
    buffered_ = false;
  }
  while (*got < n) {
    const ssize_t r = ::pread(::fileno(fp_), bytes + *got, n - *got, static_cast<off_t>(offset) + static_cast<off_t>(*got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      const int err = errno;
      std::memset(bytes, 0, n);
      *got = 0;
      return Error(ErrorKind::ReadFailed, "cannot read", err);
    }
    if (r == 0) break;
    *got += static_cast<std::size_t>(r);
  }
  std::memset(bytes + *got, 0, n - *got);
  return Status::Ok();
#else
  std::memset(buffer, 0, n);
  if (io_seam::Fails(IoOp::Read)) return Error(ErrorKind::ReadFailed, "cannot read", EIO);
  if (Status st = Seek(offset, SEEK_SET); !st.ok()) return st;
  errno = 0;
  *got = std::fread(buffer, 1, n, fp_);
  if (*got != n && std::ferror(fp_)) {
    const int err = errno;
    std::clearerr(fp_);
    return Error(ErrorKind::ReadFailed, "cannot read", err);
  }
  std::clearerr(fp_);
  return Status::Ok();
#endif
}

Status File::WriteAt(std::int64_t offset, const void* buffer, std::size_t n) {
  if (io_seam::Fails(IoOp::Write)) return Error(ErrorKind::WriteFailed, "cannot write", ENOSPC);
  return PutAt(offset, buffer, n);
}

Status File::Append(const void* buffer, std::size_t n) {
  if (io_seam::Fails(IoOp::Write)) return Error(ErrorKind::WriteFailed, "cannot write", ENOSPC);
  auto end = Size();
  if (!end) return end.status();
  return PutAt(*end, buffer, n);
}

Status File::PutAt(std::int64_t offset, const void* buffer, std::size_t n) {
  if (Status st = Seek(offset, SEEK_SET); !st) return st;
  if (Status st = WriteHere(buffer, n); !st) return st;
  return Written(offset, static_cast<std::int64_t>(n));
}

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

}  // namespace

Status File::CopyFrom(File& from, std::int64_t fromOffset, std::int64_t n, std::int64_t offset,
                      std::span<std::uint8_t> buffer) {
  if (!fp_ || !from.fp_) return Error(ErrorKind::WriteFailed, "file is not open", 0);
  if (fromOffset < 0 || offset < 0 || n < 0) return Error(ErrorKind::OutOfRange, "negative position", 0);
  std::int64_t done = 0;
#ifdef __linux__
  if (!kernelCopyRefused_ && io_seam::RefusesKernelCopy()) kernelCopyRefused_ = true;
  if (!kernelCopyRefused_ && n > 0) {
    if (io_seam::Fails(IoOp::Copy))
      return Error(ErrorKind::WriteFailed, ("cannot copy from " + PathToUtf8(from.path_)).c_str(), EIO);
    // The library's buffers go first, so that the system's copy lands after what they
    // held and nothing they hold lands over it later.
    if (std::fflush(fp_) != 0) return Error(ErrorKind::WriteFailed, "cannot write", errno);
    if (std::fflush(from.fp_) != 0) return from.Error(ErrorKind::WriteFailed, "cannot write", errno);
    while (done < n) {
      loff_t in = fromOffset + done;
      loff_t out = offset + done;
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(n - done, std::int64_t{1} << 30));
      const ssize_t got = ::copy_file_range(::fileno(from.fp_), &in, ::fileno(fp_), &out, want, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && Declined(errno)) {
        kernelCopyRefused_ = true;  // the rest goes the plain way
        break;
      }
      if (got < 0)
        return Error(ErrorKind::WriteFailed, ("cannot copy from " + PathToUtf8(from.path_)).c_str(), errno);
      if (got == 0) return from.Error(ErrorKind::ReadFailed, "unexpected end of file", 0);
      done += got;
    }
    if (done > 0) {
      if (Status st = Written(offset, done); !st) return st;
    }
  }
#endif
  if (done < n && buffer.empty()) return Error(ErrorKind::InvalidArgument, "no buffer to copy through", 0);
  while (done < n) {
    const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(n - done, static_cast<std::int64_t>(buffer.size())));
    if (Status st = from.ReadAt(fromOffset + done, buffer.data(), chunk); !st) return st;
    if (Status st = WriteAt(offset + done, buffer.data(), chunk); !st) return st;
    done += static_cast<std::int64_t>(chunk);
  }
  return Status::Ok();
}

Result<bool> File::CloneFrom(File& from) {
  if (!fp_ || !from.fp_) return Error(ErrorKind::WriteFailed, "file is not open", 0);
#ifdef __linux__
  if (io_seam::RefusesKernelCopy()) return false;
  if (io_seam::Fails(IoOp::Copy))
    return Error(ErrorKind::WriteFailed, ("cannot copy from " + PathToUtf8(from.path_)).c_str(), EIO);
  if (std::fflush(fp_) != 0) return Error(ErrorKind::WriteFailed, "cannot write", errno);
  if (std::fflush(from.fp_) != 0) return from.Error(ErrorKind::WriteFailed, "cannot write", errno);
  if (::ioctl(::fileno(fp_), FICLONE, ::fileno(from.fp_)) == 0) return true;
  // Any refusal (another file system, one without shared blocks) leaves the file as it
  // was: empty, for the copy that follows.
  return false;
#else
  (void)from;
  return false;
#endif
}

Status File::Written(std::int64_t offset, std::int64_t n) {
  if (!writeBack_ || n <= 0) return Status::Ok();
  if (pendingEnd_ <= pendingBegin_) {
    pendingBegin_ = offset;
    pendingEnd_ = offset + n;
  } else {
    pendingBegin_ = std::min(pendingBegin_, offset);
    pendingEnd_ = std::max(pendingEnd_, offset + n);
  }
  if (pendingEnd_ - pendingBegin_ < kWriteBackStep) return Status::Ok();
  return WriteBack(pendingBegin_, pendingEnd_, true);
}

Status File::StartWriteBack() {
  if (!fp_) return Error(ErrorKind::SyncFailed, "file is not open", 0);
  return WriteBack(0, 0, false);  // an empty range stands for the whole file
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
  if (io_seam::Fails(IoOp::WriteBack)) return Error(ErrorKind::SyncFailed, "cannot write to disk", EIO);
  if (std::fflush(fp_) != 0) return Error(ErrorKind::WriteFailed, "cannot write", errno);
  const int fd = ::fileno(fp_);
  bool declined = false;
  auto check = [&](int rc) {
    if (rc == 0) return Status::Ok();
    if (Declined(errno)) {
      writeBack_ = false;
      declined = true;
      return Status::Ok();
    }
    return Error(ErrorKind::SyncFailed, "cannot write to disk", errno);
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

Status File::WriteHere(const void* buffer, std::size_t n) {
  errno = 0;
  buffered_ = true;
  if (n != 0 && std::fwrite(buffer, 1, n, fp_) != n) {
    const int err = errno;
    std::clearerr(fp_);
    return Error(ErrorKind::WriteFailed, "cannot write", err);
  }
  return Status::Ok();
}

Result<std::int64_t> File::Size() {
#ifndef _WIN32
  if (!fp_) return Error(ErrorKind::SeekFailed, "file is not open", 0);
  if (buffered_ && std::fflush(fp_) != 0) return Error(ErrorKind::WriteFailed, "cannot write", errno);
  buffered_ = false;
  struct stat info;
  if (::fstat(::fileno(fp_), &info) != 0) return Error(ErrorKind::SeekFailed, "cannot tell the file's size", errno);
  return static_cast<std::int64_t>(info.st_size);
#endif
  if (Status st = Seek(0, SEEK_END); !st.ok()) return st;
#ifdef _WIN32
  const std::int64_t size = _ftelli64(fp_);
#else
  const std::int64_t size = ftello(fp_);
#endif
  if (size < 0) return Error(ErrorKind::SeekFailed, "cannot tell the file's size", errno);
  return size;
}

Status File::Sync() {
  if (!fp_) return Error(ErrorKind::SyncFailed, "file is not open", 0);
  if (io_seam::Fails(IoOp::Sync)) return Error(ErrorKind::SyncFailed, "cannot flush to disk", EIO);
  if (std::fflush(fp_) != 0) return Error(ErrorKind::WriteFailed, "cannot write", errno);
#ifdef _WIN32
  if (_commit(_fileno(fp_)) != 0) return Error(ErrorKind::SyncFailed, "cannot flush to disk", errno);
#elif defined(__linux__)
  if (::fdatasync(fileno(fp_)) != 0) return Error(ErrorKind::SyncFailed, "cannot flush to disk", errno);
#else
  if (fsync(fileno(fp_)) != 0) return Error(ErrorKind::SyncFailed, "cannot flush to disk", errno);
#endif
  pendingBegin_ = pendingEnd_ = startedBegin_ = startedEnd_ = 0;
  return Status::Ok();
}

#ifdef __linux__
namespace {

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

}  // namespace
#endif

Status File::SyncAll(std::span<File* const> files, std::size_t* flushed) {
  *flushed = 0;
#ifdef __linux__
  if (!files.empty() && FileSystemSyncReportsErrors() && !io_seam::RefusesFileSystemSync()) {
    // One syncfs for each file system the files lie on, through the first file opened on
    // it: the error it reports is any since that file was opened.
    bool clean = true;
    std::vector<dev_t> devices;
    for (File* f : files) {
      struct stat info;
      if (!f->fp_ || std::fflush(f->fp_) != 0 || ::fstat(::fileno(f->fp_), &info) != 0) {
        clean = false;
        break;
      }
      if (std::find(devices.begin(), devices.end(), info.st_dev) != devices.end()) continue;
      devices.push_back(info.st_dev);
      if (io_seam::Fails(IoOp::Sync) || ::syncfs(::fileno(f->fp_)) != 0) clean = false;
    }
    if (clean) {
      for (File* f : files) f->pendingBegin_ = f->pendingEnd_ = f->startedBegin_ = f->startedEnd_ = 0;
      *flushed = files.size();
      return Status::Ok();
    }
  }
#endif
  for (File* f : files) {
    if (Status st = f->Sync(); !st) return st;
    ++*flushed;
  }
  return Status::Ok();
}

std::size_t OpenFilesBudget() {
#ifdef _WIN32
  return 256;
#else
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
  // Half of what is left after the descriptors any process has about it.
  const auto soft = static_cast<std::size_t>(limit.rlim_cur);
  return std::clamp<std::size_t>(soft > 128 ? (soft - 64) / 2 : 16, 16, 4096);
#endif
}

Status File::Resize(std::int64_t size) {
  if (!fp_) return Error(ErrorKind::WriteFailed, "file is not open", 0);
  if (io_seam::Fails(IoOp::Write)) return Error(ErrorKind::WriteFailed, "cannot change the file's size", EIO);
  if (std::fflush(fp_) != 0) return Error(ErrorKind::WriteFailed, "cannot write", errno);
#ifdef _WIN32
  if (_chsize_s(_fileno(fp_), size) != 0) return Error(ErrorKind::WriteFailed, "cannot change the file's size", errno);
#else
  if (ftruncate(fileno(fp_), static_cast<off_t>(size)) != 0) {
    return Error(ErrorKind::WriteFailed, "cannot change the file's size", errno);
  }
#endif
  return Status::Ok();
}

Status File::Close() {
  if (!fp_) return Status::Ok();
  std::FILE* fp = fp_;
  fp_ = nullptr;
  if (io_seam::Fails(IoOp::Close)) {
    std::fclose(fp);
    return Error(ErrorKind::CloseFailed, "cannot close", EIO);
  }
  if (std::fclose(fp) != 0) return Error(ErrorKind::CloseFailed, "cannot close", errno);
  return Status::Ok();
}

}  // namespace base
