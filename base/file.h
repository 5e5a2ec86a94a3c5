#pragma once
// The one checked file type. Every read and write of the program goes through it:
// a read or write that does not move every byte is an error, never ignored.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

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

  Result<std::int64_t> Size();
  // Flushes the library's buffers and asks the system to put the data on disk.
  Status Sync();
  // Truncates or extends the file to size bytes.
  Status Resize(std::int64_t size);
  Status Close();

 private:
  Status Seek(std::int64_t offset, int whence);
  Status WriteHere(const void* buffer, std::size_t n);
  Status Error(ErrorKind kind, const char* what, int err) const;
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
};

}  // namespace base
