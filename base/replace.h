#pragma once
// Replacing a file without ever losing it: the new content is written into a work file
// beside the old one, flushed, and put in place by one rename. Also the small pieces of
// the file system that this needs (read-only check, symbolic links, folder flush).

#include <filesystem>
#include <cstdint>
#include <functional>
#include <span>

#include "base/file.h"
#include "base/status.h"

namespace base {

// The file that path names, with symbolic links on its last component followed, so that
// a replacement lands on the link's target and leaves the link a link.
Result<std::filesystem::path> ResolveTarget(const std::filesystem::path& path);

// True when the user has marked the file read-only: no write bit for its owner (POSIX)
// or the read-only attribute (Windows). Decided from the file's marks, not from what the
// current user may do, which for an administrator is everything.
Result<bool> IsReadOnly(const std::filesystem::path& path);

// Creates a new, empty file with a name of its own in target's folder (never an existing
// file) and opens it "r+b" into file.
Status CreateWorkFileBeside(const std::filesystem::path& target, File& file,
                            std::filesystem::path& workPath);

// Gives to the permission bits and, where the system allows, the owner of from.
Status CopyPermissions(const std::filesystem::path& from, const std::filesystem::path& to);

// Puts from in target's place in one step; target is never missing in between.
// Both must be in the same folder.
Status RenameOver(const std::filesystem::path& from, const std::filesystem::path& target);

Status RemoveFile(const std::filesystem::path& path);

// Makes the folder's entries (a created, renamed or removed name) durable.
Status SyncFolder(const std::filesystem::path& folder);

// Rewrites a file through a work file beside it. Begin refuses a read-only target and
// creates the work file; the caller writes the whole new content through file(); Commit
// flushes it, gives it the target's permissions and renames it over the target. Until
// Commit has succeeded the target is untouched; a replacement that is not committed
// removes its work file.
class Replacement {
 public:
  Replacement() = default;
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  Status Begin(const std::filesystem::path& path);
  File& file() { return work_; }
  // The file being replaced (path with its symbolic links followed).
  const std::filesystem::path& target() const { return target_; }
  Status Commit();
  void Abandon();

 private:
  std::filesystem::path target_;
  std::filesystem::path workPath_;
  File work_;
  bool pending_ = false;
};

// Writes a whole file through write(), never leaving it half written: an existing file is
// replaced through a Replacement (it keeps its permissions); a new one is written beside
// its place, flushed and renamed there. On failure no work file is left.
Status WriteFileWhole(const std::filesystem::path& path, const std::function<Status(File&)>& write);
// The same for bytes already in memory.
Status WriteFileWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace base
