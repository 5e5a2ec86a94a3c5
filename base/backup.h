#pragma once
// The store of originals: before an archive is first changed, a copy of it as it was is
// kept here, and stays until the user deletes it; later changes never replace it. Both
// front ends share one store. It lies outside the game folder, in the user's data folder,
// one folder per archive, named from the archive's canonical path:
//   <store>/<16 hex digits>/original   the copy
//   <store>/<16 hex digits>/archive    the archive's canonical path, UTF-8
//   <store>/<16 hex digits>/identity   which file it is: "<device> <inode>", decimal
// (a second archive whose path gives the same digits takes "<digits>-1", and so on).
// The path is the slot's key and label; the identity, which every rebuild of ours changes
// and then records again, lets another path to the same file (a hard link, a bind mount)
// find its original. A slot kept before identities were recorded has none.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/lock.h"
#include "base/status.h"

namespace base {

// The variable that moves the store, whatever the system.
inline constexpr const char* kBackupDirVariable = "K2_BACKUP_DIR";

// Where the store lies: $K2_BACKUP_DIR when set and not empty; else, on Linux,
// $XDG_DATA_HOME (when absolute) or ~/.local/share, and on Windows %LOCALAPPDATA%,
// followed by "k2editor/backups". NotFound when none of them is known.
Result<std::filesystem::path> DefaultBackupStore();

// The archive's key: its canonical path (links resolved), case folded on Windows, where
// the file system ignores case. OpenFailed when the archive does not exist.
Result<std::filesystem::path> CanonicalArchivePath(const std::filesystem::path& archive);
std::string BackupKey(const std::filesystem::path& canonical);

struct Backup {
  std::filesystem::path archive;  // canonical
  std::filesystem::path copy;     // the kept original
  std::int64_t bytes = 0;
  std::optional<FileIdentity> identity;  // the archive's file as last seen by us
};

// Called as a copy goes: done of total bytes. Returning false stops it (Cancelled).
using CopyProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

class BackupStore {
 public:
  explicit BackupStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
  const std::filesystem::path& folder() const { return folder_; }

  // Every backup in the store, in the order of their archives' paths. A store that does
  // not exist yet holds none.
  Result<std::vector<Backup>> List() const;
  // The backup of the archive, or nothing: the one kept under its canonical path, else the
  // one whose identity is that of the file the path names. A store that does not exist
  // yet holds none; one that cannot be read is a failure.
  Result<std::optional<Backup>> Find(const std::filesystem::path& archive) const;
  // Keeps source, the archive's open file, as the archive's original unless the store
  // already has one; true when a copy was made. The copy is written aside, flushed and
  // only then given its name, so a failed or cancelled copy leaves no backup behind.
  Result<bool> Keep(const std::filesystem::path& archive, File& source, const CopyProgress& progress = {}) const;
  // Records that the archive's file, whose identity was before, has been replaced by one of
  // our rebuilds (or made again) and is now the file the path names: the slot that found
  // it by either gets the new identity. Nothing to do when none does.
  Status Follow(const FileIdentity& before, const std::filesystem::path& archive) const;
  // Deletes the archive's backup; NotFound when it has none.
  Status Remove(const std::filesystem::path& archive) const;
  // Every backup's total size in bytes.
  Result<std::int64_t> TotalBytes() const;

 private:
  std::filesystem::path folder_;
};

// Copies the whole of from into to, which is empty: a clone of its blocks where the file
// system shares them (Linux: FICLONE), else the system's own copy (copy_file_range), else
// through a buffer, telling progress as it goes.
Status CopyWholeFile(File& from, File& to, const CopyProgress& progress = {});

}  // namespace base
