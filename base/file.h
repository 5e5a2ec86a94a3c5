#pragma once
// The one checked file type. Every read and write of the program goes through it:
// a read or write that does not move every byte is an error, never ignored.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"

namespace base {

class WorkFile;

class File {
 public:
  File() = default;
  ~File();  // closes without checking; call Close() where the outcome matters
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  // mode is one of "rb", "r+b", "w+b", "wb". Only an ordinary file opens: a folder, a
  // device, a pipe or a socket is refused (OpenFailed) at once, without waiting for a
  // pipe's other end. A file that "w+b" or "wb" creates gets 0666 less the umask.
  Status Open(const std::filesystem::path& path, const char* mode);
  bool IsOpen() const { return fp_ != nullptr; }
  const std::filesystem::path& path() const { return path_; }

  // Exactly n bytes at offset, or an error (a short read is ReadFailed).
  Status ReadAt(std::int64_t offset, void* buffer, std::size_t n);
  // Up to n bytes at offset; the rest of the buffer is zero-filled. For the few places
  // where the format says that bytes past the end count as zero. *got receives the count.
  Status ReadAtMost(std::int64_t offset, void* buffer, std::size_t n, std::size_t* got);
  // Exactly n bytes at offset, or an error.
  Status WriteAt(std::int64_t offset, const void* buffer, std::size_t n);
  // Exactly n bytes at the end of the file.
  Status Append(const void* buffer, std::size_t n);

  // Copies exactly n bytes of from, at fromOffset, to this file at offset. Where the
  // system copies between the two files itself (Linux: copy_file_range, on one file
  // system) the bytes never pass through the program; where it refuses, they go through
  // buffer, a read and a write at a time. A from that ends early is ReadFailed, as a
  // short read; a copy the system started and could not finish is WriteFailed.
  Status CopyFrom(File& from, std::int64_t fromOffset, std::int64_t n, std::int64_t offset,
                  std::span<std::uint8_t> buffer);
  // Makes this file, which is empty, share all of from's blocks, where the file system
  // can (Linux: FICLONE, on Btrfs or XFS): a copy that takes no time and no space until
  // either changes. False, with nothing done, where it cannot.
  Result<bool> CloneFrom(File& from);

  // For a large file that is written once: from now on its data is handed to the disk as
  // the writing goes, kWriteBackStep at a time, each step waiting until the one before it
  // is on disk (Linux: sync_file_range). So the final Sync finds little left to do, and
  // the system never holds much unwritten data of the file. Elsewhere, or where the file
  // system will not, everything waits for Sync as before.
  void WriteBackAsItGoes() { writeBack_ = true; }
  // Starts writing everything written so far to disk and returns without waiting: a
  // batch of files whose Syncs follow finds their data on its way. Does nothing where the
  // system cannot.
  Status StartWriteBack();

  // Makes the data of every file durable, as a Sync of each would; where the system can
  // flush a whole file system and tell whether any write to it failed (Linux 5.8 on:
  // syncfs), at the cost of one flush for all of them, which also waits for whatever other
  // programs left unwritten there (see kFlushEachBelow). *flushed receives how many
  // files, from the first, are on disk: all on success, else those before the first that
  // failed (to find it, a flush that went wrong is followed by SyncEach).
  static Status SyncAll(std::span<File* const> files, std::size_t* flushed);
  // The same, each file flushed on its own, after the write-back of all of them has been
  // started together: it waits for these files only.
  static Status SyncEach(std::span<File* const> files, std::size_t* flushed);

  Result<std::int64_t> Size();
  // For a file opened only to read: the size the system gave when it was opened, without
  // asking again (where the open told none, Size()).
  Result<std::int64_t> SizeAtOpen();
  // Flushes the library's buffers and asks the system to put the data on disk, and what
  // it takes to find them again (the size; not the times).
  Status Sync();
  // Truncates or extends the file to size bytes.
  Status Resize(std::int64_t size);
  Status Close();

 private:
  Status Seek(std::int64_t offset, int whence);
  Status WriteHere(const void* buffer, std::size_t n);
  // Writes n bytes at offset, without a word to the seam (the caller has said them).
  Status PutAt(std::int64_t offset, const void* buffer, std::size_t n);
  // Counts n bytes written at offset towards the next step of the write-back.
  Status Written(std::int64_t offset, std::int64_t n);
  // Starts writing [begin, end) back; with waitForEarlier, then waits for the range the
  // step before started. A system that cannot switches write-back off.
  Status WriteBack(std::int64_t begin, std::int64_t end, bool waitForEarlier);
  // A failure of this file; err, when not 0, is the errno value that says why.
  Status Error(ErrorKind kind, Reason reason, int err) const;
  // The system's part of Open, with path_ set and nothing open yet.
  Status OpenSystem(std::string_view mode);
  // Copies from the start of the range what the system copies between the two files itself; *done receives how
  // much. Where it will not, *done stays 0 and the caller copies through its buffer.
  Status CopyBySystem(File& from, std::int64_t fromOffset, std::int64_t n, std::int64_t offset, std::int64_t* done);
  // One flush for every file where the system can; false leaves each to its own Sync.
  static bool SyncAllBySystem(std::span<File* const> files);
#ifndef _WIN32
  // Takes over fd, an open descriptor of an ordinary file; closes it on failure.
  Status Adopt(int fd, const char* mode);
  int Descriptor() const;
  // The work files of base/replace.h are made with the system's calls and then handled
  // as Files; they need the descriptor for what only it can do (link, permissions).
  friend class WorkFile;
#endif

  std::FILE* fp_ = nullptr;
  std::filesystem::path path_;
  std::int64_t sizeAtOpen_ = -1;  // what the open of a file to read found, where it asked
  bool buffered_ = false;         // the library's buffer may hold written bytes
  bool writeBack_ = false;
  bool kernelCopyRefused_ = false;  // the system said no once: it will again
  // Written since the last step of the write-back, and what that step started.
  std::int64_t pendingBegin_ = 0, pendingEnd_ = 0;
  std::int64_t startedBegin_ = 0, startedEnd_ = 0;
};

// How many files a batch may hold open at once, well within what the system allows a
// process (and Windows' C library, 512).
std::size_t OpenFilesBudget();

// Below this many files, a batch is flushed with SyncEach rather than SyncAll. Measured for files of 16 KiB on
// this project's build machine (ext4): with nothing else unwritten, a flush of each costs
// 1.2 to 1.5 times one of the file system (1,000 files: 61-75 ms against 44-50 ms); with
// 256 MiB of another program's data unwritten, the file system's flush waits for all of it
// (210-310 ms whatever the count) while a flush of each stays near its own cost (1,000
// files: 55-75 ms in most runs). Below this count the worst a flush of each costs over
// the file system's is some 20 ms; the file system's can cost whatever others left.
inline constexpr std::size_t kFlushEachBelow = 1000;

// The data a file writes back in one step. Large enough that the requests cost nothing,
// small enough that the disk is always busy and the last step is short.
inline constexpr std::int64_t kWriteBackStep = std::int64_t{8} << 20;

}  // namespace base
