#include "base/file.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#ifdef _WIN32
#include <io.h>

#include "base/file_win.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/io_seam.h"
#include "base/path.h"

namespace base {

File::~File() {
  if (fp_) std::fclose(fp_);
}

File::File(File&& other) noexcept : fp_(other.fp_), path_(std::move(other.path_)) { other.fp_ = nullptr; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fp_) std::fclose(fp_);
    fp_ = other.fp_;
    path_ = std::move(other.path_);
    other.fp_ = nullptr;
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

Status File::ReadAtMost(std::int64_t offset, void* buffer, std::size_t n, std::size_t* got) {
  *got = 0;
  if (n == 0) return Status::Ok();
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
}

Status File::WriteAt(std::int64_t offset, const void* buffer, std::size_t n) {
  if (io_seam::Fails(IoOp::Write)) return Error(ErrorKind::WriteFailed, "cannot write", ENOSPC);
  if (Status st = Seek(offset, SEEK_SET); !st.ok()) return st;
  return WriteHere(buffer, n);
}

Status File::Append(const void* buffer, std::size_t n) {
  if (io_seam::Fails(IoOp::Write)) return Error(ErrorKind::WriteFailed, "cannot write", ENOSPC);
  if (Status st = Seek(0, SEEK_END); !st.ok()) return st;
  return WriteHere(buffer, n);
}

Status File::WriteHere(const void* buffer, std::size_t n) {
  errno = 0;
  if (n != 0 && std::fwrite(buffer, 1, n, fp_) != n) {
    const int err = errno;
    std::clearerr(fp_);
    return Error(ErrorKind::WriteFailed, "cannot write", err);
  }
  return Status::Ok();
}

Result<std::int64_t> File::Size() {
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
#else
  if (fsync(fileno(fp_)) != 0) return Error(ErrorKind::SyncFailed, "cannot flush to disk", errno);
#endif
  return Status::Ok();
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
