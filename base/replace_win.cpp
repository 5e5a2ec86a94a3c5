// Replacing files on Windows: MoveFileEx with replace and write-through, retried while another program has the
// file open.
#include <windows.h>

#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "base/file_win.h"
#include "base/io_seam.h"
#include "base/lock.h"
#include "base/path.h"
#include "base/replace.h"
#include "base/replace_parts.h"

namespace fs = std::filesystem;

namespace base {

using replace_parts::RandomSuffix;
using replace_parts::SystemFailure;

namespace {

int LastError() { return static_cast<int>(GetLastError()); }

}  // namespace

Result<bool> IsReadOnly(const fs::path& path) {
  DWORD attributes = GetFileAttributesW(win::SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return SystemFailure(ErrorKind::OpenFailed, path, WindowsError(LastError()));
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

Status WorkFile::Create(const fs::path& target, Access access) {
  Discard();
  (void)access;  // Windows has no umask: every new file is an ordinary one
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = target;
    candidate += std::string(kWorkFileMark) + RandomSuffix();
    // Created exclusively, so that an existing file of that name is never truncated.
    HANDLE h = CreateFileW(win::SystemPath(candidate).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD err = GetLastError();
      if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) continue;
      // The work file is ours, not the user's: the failure names what they chose.
      if (err == ERROR_PATH_NOT_FOUND || err == ERROR_FILE_NOT_FOUND || err == ERROR_DIRECTORY)
        return FolderFailure(FolderOf(target), ErrorKind::OpenFailed, WindowsError(err));
      return SystemFailure(ErrorKind::OpenFailed, target, WindowsError(err));
    }
    CloseHandle(h);
    Status opened = file_.Open(candidate, "r+b");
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
  DWORD attributes = GetFileAttributesW(win::SystemPath(from).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return SystemFailure(ErrorKind::OpenFailed, from, WindowsError(LastError()));
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  DWORD wanted = attributes & kept;
  if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileAttributesW(win::SystemPath(named_).c_str(), wanted))
    return SystemFailure(ErrorKind::WriteFailed, named_, WindowsError(LastError()));
  return Status::Ok();
}

Status WorkFile::Park(const fs::path& target) {
  if (!file_.IsOpen()) return Status::Fail(ErrorKind::InvalidArgument, Reason::ProgramFault);
  // Work files here always have their names.
  if (Status st = file_.Close(); !st) return std::move(st).In(target);
  return Status::Ok();
}

Status WorkFile::Place(const fs::path& target, AfterPlace after, const FileState* expected) {
  if (!file_.IsOpen() && named_.empty()) return Status::Fail(ErrorKind::InvalidArgument, Reason::ProgramFault);
  (void)after;
  // Windows refuses to rename a file that is still open (a parked one is closed already).
  Status st = file_.Close();
  if (st) st = RenameOver(named_, target, expected);
  if (!st) return st;
  named_.clear();
  return Status::Ok();
}

Status WorkFile::PlaceNew(const fs::path& target) {
  if (!file_.IsOpen()) return Status::Fail(ErrorKind::InvalidArgument, Reason::ProgramFault);
  if (io_seam::Fails(IoOp::Rename)) return Status::Fail(ErrorKind::RenameFailed).In(target).Errno(EIO);
  // Windows refuses to move a file that is still open; without the replace flag the move
  // never lands on an existing file.
  if (Status st = file_.Close(); !st) return st;
  if (!MoveFileExW(win::SystemPath(named_).c_str(), win::SystemPath(target).c_str(), MOVEFILE_WRITE_THROUGH)) {
    const int err = LastError();
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)
      return Status::Fail(ErrorKind::AlreadyThere).In(target).Windows(static_cast<unsigned long>(err));
    return SystemFailure(ErrorKind::RenameFailed, target, WindowsError(static_cast<unsigned long>(err)));
  }
  named_.clear();
  return Status::Ok();
}

Result<FileState> StateOf(const fs::path& path) {
  HANDLE h = CreateFileW(win::SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return SystemFailure(ErrorKind::OpenFailed, path, WindowsError(LastError()));
  BY_HANDLE_FILE_INFORMATION info;
  const bool got = GetFileInformationByHandle(h, &info) != 0;
  const int err = LastError();
  CloseHandle(h);
  if (!got) return SystemFailure(ErrorKind::OpenFailed, path, WindowsError(err));
  FileState state;
  state.identity = {info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  state.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  state.written = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                            info.ftLastWriteTime.dwLowDateTime);
  return state;
}

Status RenameOver(const fs::path& from, const fs::path& target, const FileState* expected) {
  if (io_seam::Fails(IoOp::Rename)) return Status::Fail(ErrorKind::RenameFailed).In(target).Errno(EIO);
  // A program that has the old file open holds the rename off (Windows renames over no
  // open file): it is tried again for as long as a lock is waited for, then the old file
  // stays and the failure says that the file is in use. The rebuild let go of the old
  // file just before; should another writer have changed or replaced it meanwhile, its
  // work is not overwritten: the rename lands only on the file as the caller found it.
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    if (expected) {
      auto now = StateOf(target);
      if (now && !(*now == *expected)) return Status::Fail(ErrorKind::Busy).In(target);
    }
    if (MoveFileExW(win::SystemPath(from).c_str(), win::SystemPath(target).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      break;
    }
    const DWORD err = GetLastError();
    if (!win::IsSharingViolation(err) && err != ERROR_ACCESS_DENIED) {
      return SystemFailure(ErrorKind::RenameFailed, target, WindowsError(err));
    }
    if (io_seam::Fails(IoOp::LockWait) || std::chrono::steady_clock::now() >= deadline) {
      return Status::Fail(ErrorKind::Busy).In(target);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return Status::Ok();
}

Status RemoveFile(const fs::path& path) {
  if (io_seam::Fails(IoOp::Remove)) return Status::Fail(ErrorKind::WriteFailed).In(path).Errno(EIO);
  if (!DeleteFileW(win::SystemPath(path).c_str()))
    return SystemFailure(ErrorKind::WriteFailed, path, WindowsError(LastError()));
  return Status::Ok();
}

Status SyncFolder(const fs::path& folder) {
  if (io_seam::Fails(IoOp::Sync)) return Status::Fail(ErrorKind::SyncFailed).In(folder).Errno(EIO);
  // Windows offers no flush of a folder; renames are made durable by MOVEFILE_WRITE_THROUGH.
  (void)folder;
  return Status::Ok();
}

}  // namespace base
