#pragma once
// Replacing a file without ever losing it: the new content is written into a work file
// beside the old one, flushed, and put in place in one step. Also the small pieces of
// the file system that this needs (read-only check, symbolic links, folder flush).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "base/file.h"
#include "base/lock.h"
#include "base/status.h"

namespace base {

// The file that path names, with symbolic links on its last component followed, so that
// a replacement lands on the link's target and leaves the link a link.
Result<std::filesystem::path> ResolveTarget(const std::filesystem::path& path);

// True when the user has marked the file read-only: no write bit for its owner (POSIX)
// or the read-only attribute (Windows). Decided from the file's marks, not from what the
// current user may do, which for an administrator is everything.
Result<bool> IsReadOnly(const std::filesystem::path& path);

// A file as it is at one moment: which file, its size, when it was last written.
struct FileState {
  FileIdentity identity;
  std::int64_t size = 0;
  std::int64_t written = 0;  // in the system's own units
  friend bool operator==(const FileState&, const FileState&) = default;
};
Result<FileState> StateOf(const std::filesystem::path& path);

// The mark in a named work file's name: "<target>.k2tmp-<16 hex>".
inline constexpr std::string_view kWorkFileMark = ".k2tmp-";

// A new file in target's folder that is to take target's place. Where the system offers
// unnamed files (O_TMPFILE on Linux) it has no name at all until Place gives it one, so
// a run killed while writing leaves nothing behind; elsewhere, or where the folder's
// file system refuses them, it is "<target>.k2tmp-<16 hex>", created exclusively. Either
// way a work file that was not placed is gone once Discard or the destructor has run.
class WorkFile {
 public:
  enum class Access {
    Private,   // 0600: the content takes another file's permissions when it is placed
    Ordinary,  // 0666 less the umask, as any new file
  };

  WorkFile() = default;
  ~WorkFile() { Discard(); }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  // Creates the file, empty, and opens it "r+b".
  Status Create(const std::filesystem::path& target, Access access);
  File& file() { return file_; }
  // True while the open file has no name in the folder.
  bool unnamed() const { return file_.IsOpen() && named_.empty(); }

  // Gives the file the permission bits and, where the system allows, the owner of from.
  Status CopyPermissionsFrom(const std::filesystem::path& from);
  // Puts the file, which the caller has flushed, in target's place in one step (target,
  // if there is one, is never missing in between) and closes it; with KeepOpen, where the
  // system renames open files, it stays open until Discard, for a batch that closes its
  // files in an order of its own. With expected, only over the file as it was then (see
  // RenameOver).
  enum class AfterPlace { Close, KeepOpen };
  Status Place(const std::filesystem::path& target, AfterPlace after = AfterPlace::Close,
               const FileState* expected = nullptr);
  // As Place, for a target that must not exist yet: a file there, or one that comes in
  // between, is left alone and the call fails AlreadyThere. Closes the file.
  Status PlaceNew(const std::filesystem::path& target);
  // Closes the flushed file, first giving it its work name if it has none, so that a batch
  // of more files than a process may hold open can keep them all until it places them.
  // Place then renames it into its target; Discard removes it.
  Status Park(const std::filesystem::path& target);
  void Discard();

 private:
  // Links the unnamed file under a fresh work name beside target.
  Status NameWorkFile(const std::filesystem::path& target);

  File file_;
  std::filesystem::path named_;  // its name in the folder; empty while it has none
};

// Puts from in target's place in one step; target is never missing in between.
// Both must be in the same folder. With expected, only over the file as it was then:
// on Windows, where the caller had to let go of target just before, another writer may
// have got in and changed or replaced it meanwhile; that is told as Busy and nothing
// is renamed. (Elsewhere the caller's lock guarantees as much.)
Status RenameOver(const std::filesystem::path& from, const std::filesystem::path& target,
                  const FileState* expected = nullptr);

Status RemoveFile(const std::filesystem::path& path);

// OK unless output is the same file as one of inputs (by identity, so another spelling, a
// symbolic link or a hard link counts): then InvalidArgument (OutputIsInput) naming that
// input, which writing output would destroy. A path that names no file is no input's.
Status NotOverAnInput(const std::filesystem::path& output, std::span<const std::filesystem::path> inputs);

// The folder a path lies in, "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& path);

// The failure for a folder that files were to go into, when the system said that it or a
// part of its path is missing, which its own words tell as a file not found: the folder
// missing (NoSuchFolder), or the plain file standing where a folder of its path was to be,
// named, as not a folder. Should the folder be there after all, the system's error.
Status FolderFailure(const std::filesystem::path& folder, ErrorKind kind, SystemError error);

// Makes the folder's entries (a created, renamed or removed name) durable.
Status SyncFolder(const std::filesystem::path& folder);

// Rewrites a file through a work file beside it. Begin refuses a read-only target and
// creates the work file; the caller writes the whole new content through file(); Commit
// flushes it, gives it the target's permissions and owner and puts it in the target's
// place. Until Commit has succeeded the target is untouched; a replacement that is not
// committed leaves no work file.
class Replacement {
 public:
  Replacement() = default;
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  Status Begin(const std::filesystem::path& path);
  File& file() { return work_.file(); }
  // The file being replaced (path with its symbolic links followed).
  const std::filesystem::path& target() const { return target_; }
  Status Commit();
  void Abandon();

 private:
  std::filesystem::path target_;
  std::optional<FileState> state_;  // the target's when Begin ran
  WorkFile work_;
  bool pending_ = false;
};

// The whole of the file at path, read once; a file larger than limit bytes is refused
// (TooLarge, FileTooLarge with the limit) before anything is allocated.
Result<std::string> ReadFileWhole(const std::filesystem::path& path, std::int64_t limit);

// Writes a whole file through write(), never leaving it half written: an existing file is
// replaced through a Replacement (it keeps its permissions); a new one is written as a
// work file (0666 less the umask), flushed and put in its place. On failure no work file
// is left.
Status WriteFileWhole(const std::filesystem::path& path, const std::function<Status(File&)>& write);
// The same for bytes already in memory.
Status WriteFileWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Several files written as one output, whole or absent: each is written as a work file
// beside its place and flushed; only when all are is each put in its place (an existing one
// keeping its permissions, a symbolic link staying a link). A failure before that leaves
// nothing of the run; one in the placing removes the new files already placed (a file that
// was replaced stays replaced). The failure names the file or folder at fault, never a
// work file. Work files stay open until the placing up to OpenFilesBudget; the rest are
// closed under their work names, which a run killed before the placing leaves behind.
struct NewFile {
  std::filesystem::path path;
  std::span<const std::uint8_t> bytes;
};
Status WriteFilesWhole(std::span<const NewFile> files);

}  // namespace base
