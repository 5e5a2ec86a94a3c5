#include "base/replace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <thread>

#include "base/file_win.h"
#include "base/lock.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

#include "base/io_seam.h"
#include "base/os_error.h"
#include "base/path.h"

namespace fs = std::filesystem;

namespace base {

namespace {

Status SystemFailure(ErrorKind kind, const char* what, const fs::path& path, int err) {
  return Status::Fail(kind, std::string(what) + " " + PathToUtf8(path) + ": " + OsErrorText(static_cast<unsigned long>(err)));
}

#ifdef _WIN32
int LastError() { return static_cast<int>(GetLastError()); }
#endif

std::string RandomSuffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

}  // namespace

fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

Result<fs::path> ResolveTarget(const fs::path& path) {
  fs::path current = path;
  // A loop of links must end somewhere; the systems themselves give up at about 40.
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(current, ec);
    if (st.type() == fs::file_type::not_found) return current;  // the open will say so
    if (ec) return SystemFailure(ErrorKind::OpenFailed, "cannot examine", current, ec.value());
    if (!fs::is_symlink(st)) return current;
    fs::path link = fs::read_symlink(current, ec);
    if (ec) return SystemFailure(ErrorKind::OpenFailed, "cannot follow the link", current, ec.value());
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
  return Status::Fail(ErrorKind::OpenFailed, "too many symbolic links: " + PathToUtf8(path));
}

Result<bool> IsReadOnly(const fs::path& path) {
#ifdef _WIN32
  DWORD attributes = GetFileAttributesW(win::SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return SystemFailure(ErrorKind::OpenFailed, "cannot examine", path, LastError());
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return SystemFailure(ErrorKind::OpenFailed, "cannot examine", path, errno);
  return (st.st_mode & S_IWUSR) == 0;
#endif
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
#ifdef _WIN32
  (void)access;  // Windows has no umask: every new file is an ordinary one
#else
  if (io_seam::Fails(IoOp::Open))
    return Status::Fail(ErrorKind::OpenFailed, "cannot create a work file beside " + PathToUtf8(target) +
                                                   ": injected fault");
  const mode_t mode = access == Access::Private ? 0600 : 0666;
#if defined(__linux__) && defined(O_TMPFILE)
  if (const int fd = CreateUnnamed(FolderOf(target), mode); fd >= 0) {
    file_.path_ = target;
    return file_.Adopt(fd, "r+b");
  }
#endif
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = target;
    candidate += std::string(kWorkFileMark) + RandomSuffix();
    // Created exclusively, so that an existing file of that name is never truncated.
#ifdef _WIN32
    HANDLE h = CreateFileW(win::SystemPath(candidate).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD err = GetLastError();
      if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) continue;
      return SystemFailure(ErrorKind::OpenFailed, "cannot create", candidate, static_cast<int>(err));
    }
    CloseHandle(h);
    Status opened = file_.Open(candidate, "r+b");
#else
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return SystemFailure(ErrorKind::OpenFailed, "cannot create", candidate, errno);
    }
    file_.path_ = candidate;
    Status opened = file_.Adopt(fd, "r+b");
#endif
    if (!opened) {
      std::error_code ec;
      fs::remove(candidate, ec);
      return opened;
    }
    named_ = candidate;
    return Status::Ok();
  }
  return Status::Fail(ErrorKind::OpenFailed, "no free work-file name beside " + PathToUtf8(target));
}

Status WorkFile::CopyPermissionsFrom(const fs::path& from) {
  if (!file_.IsOpen()) return Status::Fail(ErrorKind::InvalidArgument, "no work file is open");
#ifdef _WIN32
  DWORD attributes = GetFileAttributesW(win::SystemPath(from).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return SystemFailure(ErrorKind::OpenFailed, "cannot examine", from, LastError());
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  DWORD wanted = attributes & kept;
  if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileAttributesW(win::SystemPath(named_).c_str(), wanted))
    return SystemFailure(ErrorKind::WriteFailed, "cannot set the attributes of", named_, LastError());
  return Status::Ok();
#else
  struct stat source;
  if (::stat(from.c_str(), &source) != 0) return SystemFailure(ErrorKind::OpenFailed, "cannot examine", from, errno);
  const int fd = file_.Descriptor();
  struct stat work;
  if (::fstat(fd, &work) != 0) return SystemFailure(ErrorKind::OpenFailed, "cannot examine", file_.path(), errno);
  // The owner first: changing it may clear set-id bits that the mode then puts back.
  if (work.st_uid != source.st_uid || work.st_gid != source.st_gid) {
    // Only an administrator may give a file away; anyone else keeps the file as their own.
    if (::fchown(fd, source.st_uid, source.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), source.st_gid) != 0) {
      // Neither could be kept: the file stays ours, and its permission bits still match.
    }
  }
  if (::fchmod(fd, source.st_mode & 07777) != 0)
    return SystemFailure(ErrorKind::WriteFailed, "cannot set the permissions of", file_.path(), errno);
  return Status::Ok();
#endif
}

Status WorkFile::Place(const fs::path& target, AfterPlace after, const FileState* expected) {
  if (!file_.IsOpen()) return Status::Fail(ErrorKind::InvalidArgument, "no work file is open");
#if defined(__linux__) && defined(O_TMPFILE)
  if (named_.empty()) {
    const int fd = file_.Descriptor();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(target, ec))) {
      // Nothing there yet: the file appears under its name in one step, whole.
      if (io_seam::Fails(IoOp::Rename))
        return Status::Fail(ErrorKind::RenameFailed, "cannot create " + PathToUtf8(target) + ": injected fault");
      const int err = LinkUnnamed(fd, target);
      if (err == 0) {
        // Flushed and in place: closing cannot take anything back.
        if (after == AfterPlace::Close) (void)file_.Close();
        return Status::Ok();
      }
      if (err != EEXIST) return SystemFailure(ErrorKind::RenameFailed, "cannot create", target, err);
      // Someone else's file came in between; it is replaced as any existing one.
    }
    // A link cannot replace a file, so the work file takes a name of its own first and
    // the rename follows at once.
    for (int attempt = 0;; ++attempt) {
      if (attempt == 100)
        return Status::Fail(ErrorKind::RenameFailed, "no free work-file name beside " + PathToUtf8(target));
      fs::path candidate = target;
      candidate += std::string(kWorkFileMark) + RandomSuffix();
      if (io_seam::Fails(IoOp::Rename))
        return Status::Fail(ErrorKind::RenameFailed, "cannot name " + PathToUtf8(candidate) + ": injected fault");
      const int err = LinkUnnamed(fd, candidate);
      if (err == EEXIST) continue;
      if (err != 0) return SystemFailure(ErrorKind::RenameFailed, "cannot name", candidate, err);
      named_ = candidate;
      break;
    }
    if (Status st = RenameOver(named_, target); !st) return st;
    named_.clear();
    if (after == AfterPlace::Close) (void)file_.Close();
    return Status::Ok();
  }
#endif
  (void)after;
  // Windows refuses to rename a file that is still open.
  Status st = file_.Close();
  if (st) st = RenameOver(named_, target, expected);
  if (!st) return st;
  named_.clear();
  return Status::Ok();
}

Status WorkFile::PlaceNew(const fs::path& target) {
  if (!file_.IsOpen()) return Status::Fail(ErrorKind::InvalidArgument, "no work file is open");
  if (io_seam::Fails(IoOp::Rename))
    return Status::Fail(ErrorKind::RenameFailed, "cannot create " + PathToUtf8(target) + ": injected fault");
  auto taken = [&] { return Status::Fail(ErrorKind::AlreadyThere, PathToUtf8(target) + ": the file exists"); };
#if defined(__linux__) && defined(O_TMPFILE)
  if (named_.empty()) {
    const int err = LinkUnnamed(file_.Descriptor(), target);
    if (err == EEXIST) return taken();
    if (err != 0) return SystemFailure(ErrorKind::RenameFailed, "cannot create", target, err);
    (void)file_.Close();  // flushed and in place
    return Status::Ok();
  }
#endif
  // Windows refuses to move a file that is still open.
  if (Status st = file_.Close(); !st) return st;
#ifdef _WIN32
  if (!MoveFileExW(win::SystemPath(named_).c_str(), win::SystemPath(target).c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = GetLastError();
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return taken();
    return SystemFailure(ErrorKind::RenameFailed, "cannot create", target, static_cast<int>(err));
  }
#else
  // A second name that cannot land on an existing file, then the work name goes.
  if (::link(named_.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) return taken();
    return SystemFailure(ErrorKind::RenameFailed, "cannot create", target, errno);
  }
  if (::unlink(named_.c_str()) != 0) return Status::Ok();  // Discard tries again; the target stays
#endif
  named_.clear();
  return Status::Ok();
}

void WorkFile::Discard() {
  if (file_.IsOpen()) (void)file_.Close();
  if (named_.empty()) return;
  if (!RemoveFile(named_)) {
    // A second try covers a fault that hit only the first removal.
    std::error_code ec;
    fs::remove(named_, ec);
  }
  named_.clear();
}

Result<FileState> StateOf(const fs::path& path) {
#ifdef _WIN32
  HANDLE h = CreateFileW(win::SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return SystemFailure(ErrorKind::OpenFailed, "cannot examine", path, LastError());
  BY_HANDLE_FILE_INFORMATION info;
  const bool got = GetFileInformationByHandle(h, &info) != 0;
  const int err = LastError();
  CloseHandle(h);
  if (!got) return SystemFailure(ErrorKind::OpenFailed, "cannot examine", path, err);
  FileState state;
  state.identity = {info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  state.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  state.written = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                            info.ftLastWriteTime.dwLowDateTime);
  return state;
#else
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return SystemFailure(ErrorKind::OpenFailed, "cannot examine", path, errno);
  FileState state;
  state.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  state.size = static_cast<std::int64_t>(st.st_size);
  state.written = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return state;
#endif
}

Status RenameOver(const fs::path& from, const fs::path& target, const FileState* expected) {
  if (io_seam::Fails(IoOp::Rename))
    return Status::Fail(ErrorKind::RenameFailed, "cannot replace " + PathToUtf8(target) + ": injected fault");
#ifdef _WIN32
  // A program that has the old file open holds the rename off (Windows renames over no
  // open file): it is tried again for as long as a lock is waited for, then the old file
  // stays and the failure says that the file is in use. The rebuild let go of the old
  // file just before; should another writer have changed or replaced it meanwhile, its
  // work is not overwritten: the rename lands only on the file as the caller found it.
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    if (expected) {
      auto now = StateOf(target);
      if (now && !(*now == *expected)) return Status::Fail(ErrorKind::Busy, std::string(kBusyDetail));
    }
    if (MoveFileExW(win::SystemPath(from).c_str(), win::SystemPath(target).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      break;
    }
    const DWORD err = GetLastError();
    if (!win::IsSharingViolation(err) && err != ERROR_ACCESS_DENIED) {
      return SystemFailure(ErrorKind::RenameFailed, "cannot replace", target, static_cast<int>(err));
    }
    if (io_seam::Fails(IoOp::LockWait) || std::chrono::steady_clock::now() >= deadline) {
      return Status::Fail(ErrorKind::Busy, std::string(kBusyDetail));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
#else
  (void)expected;  // the caller's lock keeps every other writer out until the rename
  if (::rename(from.c_str(), target.c_str()) != 0)
    return SystemFailure(ErrorKind::RenameFailed, "cannot replace", target, errno);
#endif
  return Status::Ok();
}

Status RemoveFile(const fs::path& path) {
  if (io_seam::Fails(IoOp::Remove))
    return Status::Fail(ErrorKind::WriteFailed, "cannot remove " + PathToUtf8(path) + ": injected fault");
#ifdef _WIN32
  if (!DeleteFileW(win::SystemPath(path).c_str())) return SystemFailure(ErrorKind::WriteFailed, "cannot remove", path, LastError());
#else
  if (::unlink(path.c_str()) != 0) return SystemFailure(ErrorKind::WriteFailed, "cannot remove", path, errno);
#endif
  return Status::Ok();
}

Status SyncFolder(const fs::path& folder) {
  if (io_seam::Fails(IoOp::Sync))
    return Status::Fail(ErrorKind::SyncFailed, "cannot flush " + PathToUtf8(folder) + ": injected fault");
#ifdef _WIN32
  // Windows offers no flush of a folder; renames are made durable by MOVEFILE_WRITE_THROUGH.
  (void)folder;
  return Status::Ok();
#else
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SystemFailure(ErrorKind::SyncFailed, "cannot open the folder", folder, errno);
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  // Some file systems cannot flush a folder and say so with EINVAL; their entries are
  // as durable as they get.
  if (rc != 0 && err != EINVAL) return SystemFailure(ErrorKind::SyncFailed, "cannot flush", folder, err);
  return Status::Ok();
#endif
}

Replacement::~Replacement() { Abandon(); }

Status Replacement::Begin(const fs::path& path) {
  Abandon();
  Result<fs::path> target = ResolveTarget(path);
  if (!target) return target.status();
  Result<bool> readOnly = IsReadOnly(*target);
  if (!readOnly) return readOnly.status();
  if (*readOnly) return Status::Fail(ErrorKind::ReadOnly, PathToUtf8(*target) + " is read-only");
  if (Status created = work_.Create(*target, WorkFile::Access::Private); !created) return created;
  target_ = *target;
  state_.reset();
  if (auto state = StateOf(*target)) state_ = *state;
  pending_ = true;
  return Status::Ok();
}

Status Replacement::Commit() {
  if (!pending_) return Status::Fail(ErrorKind::InvalidArgument, "no replacement in progress");
  Status st = work_.file().Sync();
  if (st) st = work_.CopyPermissionsFrom(target_);
  if (st) st = work_.Place(target_, WorkFile::AfterPlace::Close, state_ ? &*state_ : nullptr);
  if (!st) {
    Abandon();
    return st;
  }
  pending_ = false;
  // The new file is in place now and cannot be taken back; a folder that will not flush
  // leaves the rename as durable as the system makes it, and is not reported.
  (void)SyncFolder(FolderOf(target_));
  return Status::Ok();
}

void Replacement::Abandon() {
  if (!pending_) return;
  pending_ = false;
  work_.Discard();
}

Status WriteFileWhole(const fs::path& path, const std::function<Status(File&)>& write) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec))) {
    // An existing file keeps its permissions, and stays whole if anything fails.
    Replacement replacement;
    if (Status st = replacement.Begin(path); !st) return st;
    if (Status st = write(replacement.file()); !st) return st;
    return replacement.Commit();
  }
  WorkFile work;
  if (Status st = work.Create(path, WorkFile::Access::Ordinary); !st) return st;
  Status st = write(work.file());
  if (st) st = work.file().Sync();
  if (st) st = work.Place(path);
  if (!st) return st;  // the work file goes with work
  (void)SyncFolder(FolderOf(path));
  return Status::Ok();
}

Status WriteFileWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  return WriteFileWhole(path, [&](File& file) {
    return bytes.empty() ? Status::Ok() : file.WriteAt(0, bytes.data(), bytes.size());
  });
}

}  // namespace base
