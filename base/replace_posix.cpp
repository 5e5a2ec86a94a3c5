// Replacing files on POSIX systems: rename over the target, and on Linux work files with no name until they land.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "base/io_seam.h"
#include "base/path.h"
#include "base/replace.h"
#include "base/replace_parts.h"

namespace fs = std::filesystem;

namespace base {

using replace_parts::RandomSuffix;
using replace_parts::SystemFailure;

Result<bool> IsReadOnly(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return SystemFailure(ErrorKind::OpenFailed, path, ErrnoError(errno));
  return (st.st_mode & S_IWUSR) == 0;
}

#if defined(__linux__) && defined(O_TMPFILE)
namespace {

// The name through which an unnamed file is linked: the descriptor's entry in /proc.
std::string DescriptorLink(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// 0, or the system's reason why the unnamed file fd did not get name.
int LinkUnnamed(int fd, const fs::path& name) {
  if (::linkat(AT_FDCWD, DescriptorLink(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// An unnamed file in folder, or -1 where the system or the folder's file system has none
// to offer (older kernels say EISDIR, others EOPNOTSUPP or EINVAL) or could not link it
// later. Any refusal leaves the named form, which then tells a real failure itself.
int CreateUnnamed(const fs::path& folder, mode_t mode) {
  if (io_seam::RefusesUnnamedFiles()) return -1;
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  // Whether /proc is there to link through is asked once; it does not come and go.
  static const bool linkable = ::access(DescriptorLink(fd).c_str(), F_OK) == 0;
  if (!linkable) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace
#endif


Status WorkFile::Create(const fs::path& target, Access access) {
  Discard();
  if (io_seam::Fails(IoOp::Open)) return Status::Fail(ErrorKind::OpenFailed).In(target).Errno(EIO);
  const mode_t mode = access == Access::Private ? 0600 : 0666;
#if defined(__linux__) && defined(O_TMPFILE)
  if (const int fd = CreateUnnamed(FolderOf(target), mode); fd >= 0) {
    file_.path_ = target;
    return file_.Adopt(fd, "r+b");
  }
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = target;
    candidate += std::string(kWorkFileMark) + RandomSuffix();
    // Created exclusively, so that an existing file of that name is never truncated.
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      // The work file is ours, not the user's: the failure names what they chose.
      const int err = errno;
      if (err == ENOENT || err == ENOTDIR)
        return FolderFailure(FolderOf(target), ErrorKind::OpenFailed, ErrnoError(err));
      return SystemFailure(ErrorKind::OpenFailed, target, ErrnoError(err));
    }
    file_.path_ = candidate;
    Status opened = file_.Adopt(fd, "r+b");
    if (!opened) {
      std::error_code ec;
      fs::remove(candidate, ec);
      return opened;
    }
    named_ = candidate;
    return Status::Ok();
  }
  return Status::Fail(ErrorKind::OpenFailed, Reason::NoFreeName).In(target);
}

Status WorkFile::CopyPermissionsFrom(const fs::path& from) {
  if (!file_.IsOpen()) return Status::Fail(ErrorKind::InvalidArgument, Reason::ProgramFault);
  struct stat source;
  if (::stat(from.c_str(), &source) != 0) return SystemFailure(ErrorKind::OpenFailed, from, ErrnoError(errno));
  const int fd = file_.Descriptor();
  struct stat work;
  if (::fstat(fd, &work) != 0) return SystemFailure(ErrorKind::OpenFailed, file_.path(), ErrnoError(errno));
  // The owner first: changing it may clear set-id bits that the mode then puts back.
  if (work.st_uid != source.st_uid || work.st_gid != source.st_gid) {
    // Only an administrator may give a file away; anyone else keeps the file as their own.
    if (::fchown(fd, source.st_uid, source.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), source.st_gid) != 0) {
      // Neither could be kept: the file stays ours, and its permission bits still match.
    }
  }
  if (::fchmod(fd, source.st_mode & 07777) != 0)
    return SystemFailure(ErrorKind::WriteFailed, file_.path(), ErrnoError(errno));
  return Status::Ok();
}

Status WorkFile::NameWorkFile(const fs::path& target) {
#if defined(__linux__) && defined(O_TMPFILE)
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = target;
    candidate += std::string(kWorkFileMark) + RandomSuffix();
    if (io_seam::Fails(IoOp::Rename)) return Status::Fail(ErrorKind::RenameFailed).In(target).Errno(EIO);
    const int err = LinkUnnamed(file_.Descriptor(), candidate);
    if (err == EEXIST) continue;
    // The work name is ours, not the user's: the failure names what they chose.
    if (err != 0) return SystemFailure(ErrorKind::RenameFailed, target, ErrnoError(err));
    named_ = candidate;
    return Status::Ok();
  }
  return Status::Fail(ErrorKind::RenameFailed, Reason::NoFreeName).In(target);
#else
  (void)target;
  return Status::Fail(ErrorKind::InvalidArgument, Reason::ProgramFault);
#endif
}

Status WorkFile::Park(const fs::path& target) {
  if (!file_.IsOpen()) return Status::Fail(ErrorKind::InvalidArgument, Reason::ProgramFault);
  if (named_.empty()) {
    if (Status st = NameWorkFile(target); !st) return st;
  }
  if (Status st = file_.Close(); !st) return std::move(st).In(target);
  return Status::Ok();
}

Status WorkFile::Place(const fs::path& target, AfterPlace after, const FileState* expected) {
  if (!file_.IsOpen() && named_.empty()) return Status::Fail(ErrorKind::InvalidArgument, Reason::ProgramFault);
#if defined(__linux__) && defined(O_TMPFILE)
  if (named_.empty()) {
    const int fd = file_.Descriptor();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(target, ec))) {
      // Nothing there yet: the file appears under its name in one step, whole.
      if (io_seam::Fails(IoOp::Rename)) return Status::Fail(ErrorKind::RenameFailed).In(target).Errno(EIO);
      const int err = LinkUnnamed(fd, target);
      if (err == 0) {
        // Flushed and in place: closing cannot take anything back.
        if (after == AfterPlace::Close) (void)file_.Close();
        return Status::Ok();
      }
      if (err != EEXIST) return SystemFailure(ErrorKind::RenameFailed, target, ErrnoError(err));
      // Someone else's file came in between; it is replaced as any existing one.
    }
    // A link cannot replace a file, so the work file takes a name of its own first and
    // the rename follows at once.
    if (Status st = NameWorkFile(target); !st) return st;
    if (Status st = RenameOver(named_, target); !st) return st;
    named_.clear();
    if (after == AfterPlace::Close) (void)file_.Close();
    return Status::Ok();
  }
#endif
  (void)after;
  // A parked file is closed already.
  Status st = file_.Close();
  if (st) st = RenameOver(named_, target, expected);
  if (!st) return st;
  named_.clear();
  return Status::Ok();
}

Status WorkFile::PlaceNew(const fs::path& target) {
  if (!file_.IsOpen()) return Status::Fail(ErrorKind::InvalidArgument, Reason::ProgramFault);
  if (io_seam::Fails(IoOp::Rename)) return Status::Fail(ErrorKind::RenameFailed).In(target).Errno(EIO);
  const auto taken = [&] { return Status::Fail(ErrorKind::AlreadyThere).In(target).Errno(EEXIST); };
#if defined(__linux__) && defined(O_TMPFILE)
  if (named_.empty()) {
    const int err = LinkUnnamed(file_.Descriptor(), target);
    if (err == EEXIST) return taken();
    if (err != 0) return SystemFailure(ErrorKind::RenameFailed, target, ErrnoError(err));
    (void)file_.Close();  // flushed and in place
    return Status::Ok();
  }
#endif
  if (Status st = file_.Close(); !st) return st;
  // A second name, which never lands on an existing file; then the work name goes.
  if (::link(named_.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) return taken();
    return SystemFailure(ErrorKind::RenameFailed, target, ErrnoError(errno));
  }
  if (::unlink(named_.c_str()) != 0) return Status::Ok();  // Discard tries again; the target stays
  named_.clear();
  return Status::Ok();
}

Result<FileState> StateOf(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return SystemFailure(ErrorKind::OpenFailed, path, ErrnoError(errno));
  FileState state;
  state.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  state.size = static_cast<std::int64_t>(st.st_size);
  state.written = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return state;
}

Status RenameOver(const fs::path& from, const fs::path& target, const FileState* expected) {
  if (io_seam::Fails(IoOp::Rename)) return Status::Fail(ErrorKind::RenameFailed).In(target).Errno(EIO);
  (void)expected;  // the caller's lock keeps every other writer out until the rename
  if (::rename(from.c_str(), target.c_str()) != 0)
    return SystemFailure(ErrorKind::RenameFailed, target, ErrnoError(errno));
  return Status::Ok();
}

Status RemoveFile(const fs::path& path) {
  if (io_seam::Fails(IoOp::Remove)) return Status::Fail(ErrorKind::WriteFailed).In(path).Errno(EIO);
  if (::unlink(path.c_str()) != 0) return SystemFailure(ErrorKind::WriteFailed, path, ErrnoError(errno));
  return Status::Ok();
}

Status SyncFolder(const fs::path& folder) {
  if (io_seam::Fails(IoOp::Sync)) return Status::Fail(ErrorKind::SyncFailed).In(folder).Errno(EIO);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SystemFailure(ErrorKind::SyncFailed, folder, ErrnoError(errno));
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems cannot flush a folder and say so with EINVAL; their entries are
  // as durable as they get.
  if (rc != 0 && err != EINVAL) return SystemFailure(ErrorKind::SyncFailed, folder, ErrnoError(err));
  return Status::Ok();
}

}  // namespace base
