#pragma once
// Locks that keep two programs from changing one file at once: every reader of an archive
// holds a shared lock on it, every writer an exclusive one, each for the whole of its
// operation. The lock belongs to a descriptor of its own (flock on POSIX, a handle with
// narrow sharing on Windows), so it lasts however often the file's data is opened and
// closed meanwhile, and the system lets it go when the holder dies. On POSIX another
// program that ignores the locks (the game itself) is not kept out: the locks only order
// the programs that take them. On Windows every program is kept out, and a program that
// already has the file open keeps a writer out.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/status.h"

namespace base {

// Which file a path names: two paths name the same file when these are equal. A rename
// over a path gives it another identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file that path names, symbolic links followed.
Result<FileIdentity> IdentityOf(const std::filesystem::path& path);

enum class LockMode { Shared, Exclusive };

// How long an operation waits for another holder before it gives up.
inline constexpr std::chrono::milliseconds kLockWait{2000};

// True where the locks really exclude other programs. Where they do not, nothing may rely
// on holding one, such as removing another writer's leftovers.
bool LocksExclude();

// True where a file may be renamed over while it is still open. Windows refuses that, so
// there a rebuild lets go of the old archive just before its replacement lands, and the
// rename lands only while the path still names the file the rebuild started from.
bool OpenFilesCanBeReplaced();

#ifdef _WIN32
// On Windows the lock is the file's sharing: a shared lock is a handle that lets others
// read only, an exclusive one a handle that lets nobody read or write (only a rename
// replace it), so that every other program, the game too, is kept out meanwhile. This
// process's own opens of a file it holds locked go through that handle: a duplicate of
// it when the file is locked, nullptr when it is not (the caller closes the duplicate).
void* DuplicateLockedHandle(const std::filesystem::path& path, bool write);
#endif

class FileLock {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  FileLock() = default;  // holds nothing
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;

  // Locks the file that path names. While another holder's lock is in the way it tries
  // again until deadline, then fails with Busy. A lock got on a file
  // that path no longer names (a rebuild renamed its new archive over it meanwhile) is let
  // go, and the file path names now is locked instead. A path that names no ordinary file
  // is OpenFailed.
  static Result<FileLock> Acquire(const std::filesystem::path& path, LockMode mode, Deadline deadline);

  // Turns the lock into one of the other mode, waiting as Acquire does. The change is not
  // one step: another program may have held the file in between, so the caller checks
  // StillNames afterwards.
  Status Change(LockMode mode, Deadline deadline);

  // True while path still names the locked file.
  bool StillNames(const std::filesystem::path& path) const;

  bool held() const { return held_; }
  LockMode mode() const { return mode_; }
  const FileIdentity& identity() const { return identity_; }
  void Release();

 private:
  // Moves other's system handle into this lock, which holds none.
  void TakeHandle(FileLock& other);
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::filesystem::path path_;  // for messages
  bool held_ = false;
  LockMode mode_ = LockMode::Shared;
  FileIdentity identity_;
};

}  // namespace base
