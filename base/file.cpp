/*
 * Moves bytes at explicit offsets through a C stream and turns short or failed calls into a Status
 * that names the path. Writes at an offset pass through PutAt, which seeks, writes and then counts
 * the range towards write-back; CopyFrom lets the system copy first and finishes through the
 * caller's buffer. Written bytes may sit in the stream's buffer, so Sync and Resize flush it
 * before they act on the file beneath. The io_seam checks can make an operation report failure
 * before its real work starts.
 */
#include "base/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/io_seam.h"
#include "base/path.h"
#include "base/system.h"

namespace base {

File::~File() {
  if (fp_) std::fclose(fp_);
}

File::File(File&& other) noexcept { *this = std::move(other); }

// Closes whatever this object held, unchecked, then takes over the stream and its write-back
// ranges. The other object is left with a null stream, so its destructor cannot close the same one
// twice.
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fp_) std::fclose(fp_);
    fp_ = std::exchange(other.fp_, nullptr);
    path_ = std::move(other.path_);
    writeBack_ = std::exchange(other.writeBack_, false);
    buffered_ = std::exchange(other.buffered_, false);
    kernelCopyRefused_ = std::exchange(other.kernelCopyRefused_, false);
    pendingBegin_ = std::exchange(other.pendingBegin_, 0);
    pendingEnd_ = std::exchange(other.pendingEnd_, 0);
    startedBegin_ = std::exchange(other.startedBegin_, 0);
    startedEnd_ = std::exchange(other.startedEnd_, 0);
  }
  return *this;
}

Status File::Error(ErrorKind kind, Reason reason, int err) const {
  Status st = Status::Fail(kind, reason).In(path_);
  if (err != 0) st.Errno(err);
  return st;
}

Status File::Open(const std::filesystem::path& path, const char* mode) {
  const std::string_view m(mode);
  // Refused before the current stream is touched: a bad mode leaves an open file open.
  if (m != "rb" && m != "r+b" && m != "w+b" && m != "wb") {
    return Status::Fail(ErrorKind::InvalidArgument, Reason::ProgramFault).In(path);
  }
  if (fp_) {
    std::fclose(fp_);
    fp_ = nullptr;
  }
  // Set before anything below can fail, since Error takes the path from here.
  path_ = path;
  sizeAtOpen_ = -1;
  if (io_seam::Fails(IoOp::Open)) return Error(ErrorKind::OpenFailed, Reason::None, EIO);
  errno = 0;
  return OpenSystem(m);
}

Status File::Seek(std::int64_t offset, int whence) {
  if (!fp_) return Error(ErrorKind::SeekFailed, Reason::ProgramFault, 0);
  if (offset < 0 && whence == SEEK_SET) return Error(ErrorKind::OutOfRange, Reason::None, 0);
  if (os::SeekStream(fp_, offset, whence) != 0) return Error(ErrorKind::SeekFailed, Reason::None, errno);
  return Status::Ok();
}

Status File::ReadAt(std::int64_t offset, void* buffer, std::size_t n) {
  std::size_t got = 0;
  Status st = ReadAtMost(offset, buffer, n, &got);
  if (!st.ok()) return st;
  // Asking for 10 bytes where 4 remain gives got = 4 and fails; there is no errno, because
  // reaching the end is no system error.
  if (got != n) return Error(ErrorKind::ReadFailed, Reason::UnexpectedEnd, 0);
  return Status::Ok();
}

Status File::WriteAt(std::int64_t offset, const void* buffer, std::size_t n) {
  if (io_seam::Fails(IoOp::Write)) return Error(ErrorKind::WriteFailed, Reason::None, ENOSPC);
  return PutAt(offset, buffer, n);
}

Status File::Append(const void* buffer, std::size_t n) {
  if (io_seam::Fails(IoOp::Write)) return Error(ErrorKind::WriteFailed, Reason::None, ENOSPC);
  auto end = Size();
  if (!end) return end.status();
  // PutAt rather than WriteAt, so that one append asks the seam once.
  return PutAt(*end, buffer, n);
}

Status File::PutAt(std::int64_t offset, const void* buffer, std::size_t n) {
  // A stream open for both reading and writing needs a reposition when it turns from one to the
  // other; seeking each time meets that.
  if (Status st = Seek(offset, SEEK_SET); !st) return st;
  if (Status st = WriteHere(buffer, n); !st) return st;
  return Written(offset, static_cast<std::int64_t>(n));
}

Status File::CopyFrom(File& from, std::int64_t fromOffset, std::int64_t n, std::int64_t offset,
                      std::span<std::uint8_t> buffer) {
  if (!fp_ || !from.fp_) return Error(ErrorKind::WriteFailed, Reason::ProgramFault, 0);
  if (fromOffset < 0 || offset < 0 || n < 0) return Error(ErrorKind::OutOfRange, Reason::None, 0);
  std::int64_t done = 0;
  if (Status st = CopyBySystem(from, fromOffset, n, offset, &done); !st) return st;
  // An empty buffer is fine only if the system copied everything; otherwise each chunk would be 0
  // bytes and the loop would never end.
  if (done < n && buffer.empty()) return Error(ErrorKind::InvalidArgument, Reason::ProgramFault, 0);
  while (done < n) {
    // With 5 bytes left and a buffer of 2, the chunks are 2, 2 and 1.
    const auto chunk =
        static_cast<std::size_t>(std::min<std::int64_t>(n - done, static_cast<std::int64_t>(buffer.size())));
    if (Status st = from.ReadAt(fromOffset + done, buffer.data(), chunk); !st) return st;
    if (Status st = WriteAt(offset + done, buffer.data(), chunk); !st) return st;
    done += static_cast<std::int64_t>(chunk);
  }
  return Status::Ok();
}

Status File::Written(std::int64_t offset, std::int64_t n) {
  if (!writeBack_ || n <= 0) return Status::Ok();
  if (pendingEnd_ <= pendingBegin_) {
    pendingBegin_ = offset;
    pendingEnd_ = offset + n;
  } else {
    // One range covers all pending writes, gaps included: 4 MiB at 0 and then 4 MiB at 4 MiB make
    // [0, 8 MiB), which reaches kWriteBackStep.
    pendingBegin_ = std::min(pendingBegin_, offset);
    pendingEnd_ = std::max(pendingEnd_, offset + n);
  }
  if (pendingEnd_ - pendingBegin_ < kWriteBackStep) return Status::Ok();
  return WriteBack(pendingBegin_, pendingEnd_, true);
}

Status File::StartWriteBack() {
  if (!fp_) return Error(ErrorKind::SyncFailed, Reason::ProgramFault, 0);
  return WriteBack(0, 0, false);  // an empty range stands for the whole file
}

Status File::WriteHere(const void* buffer, std::size_t n) {
  errno = 0;
  // Set before the write, as a failed one may still leave bytes in the buffer.
  buffered_ = true;
  if (n != 0 && std::fwrite(buffer, 1, n, fp_) != n) {
    const int err = errno;
    // The stream's error flag stays set until cleared; errno is saved first so the cause survives.
    std::clearerr(fp_);
    return Error(ErrorKind::WriteFailed, Reason::None, err);
  }
  return Status::Ok();
}

Status File::Sync() {
  if (!fp_) return Error(ErrorKind::SyncFailed, Reason::ProgramFault, 0);
  if (io_seam::Fails(IoOp::Sync)) return Error(ErrorKind::SyncFailed, Reason::None, EIO);
  // The order matters: the commit covers only what the system already has, not bytes still in the
  // stream's buffer.
  if (std::fflush(fp_) != 0) return Error(ErrorKind::WriteFailed, Reason::None, errno);
  if (os::CommitStream(fp_) != 0) return Error(ErrorKind::SyncFailed, Reason::None, errno);
  // Everything is on disk, so no range is left to start or wait for.
  pendingBegin_ = pendingEnd_ = startedBegin_ = startedEnd_ = 0;
  return Status::Ok();
}

Status File::SyncAll(std::span<File* const> files, std::size_t* flushed) {
  *flushed = 0;
  if (SyncAllBySystem(files)) {
    for (File* f : files) f->pendingBegin_ = f->pendingEnd_ = f->startedBegin_ = f->startedEnd_ = 0;
    *flushed = files.size();
    return Status::Ok();
  }
  return SyncEach(files, flushed);
}

Status File::SyncEach(std::span<File* const> files, std::size_t* flushed) {
  *flushed = 0;
  // The disk gets every file's data at once, rather than one file after another.
  if (files.size() > 1) {
    for (File* f : files) {
      if (Status st = f->StartWriteBack(); !st) return st;
    }
  }
  for (File* f : files) {
    if (Status st = f->Sync(); !st) return st;
    // Counted only after its Sync succeeded: if the third file fails, the caller sees 2.
    ++*flushed;
  }
  return Status::Ok();
}

Status File::Resize(std::int64_t size) {
  if (!fp_) return Error(ErrorKind::WriteFailed, Reason::ProgramFault, 0);
  if (io_seam::Fails(IoOp::Write)) return Error(ErrorKind::WriteFailed, Reason::None, EIO);
  // Bytes still buffered would otherwise reach the file after the resize and could lengthen it
  // again.
  if (std::fflush(fp_) != 0) return Error(ErrorKind::WriteFailed, Reason::None, errno);
  if (os::ResizeStream(fp_, size) != 0) return Error(ErrorKind::WriteFailed, Reason::None, errno);
  return Status::Ok();
}

Result<std::int64_t> File::SizeAtOpen() {
  // A negative value means the open recorded no size.
  if (fp_ && sizeAtOpen_ >= 0) return sizeAtOpen_;
  return Size();
}

Status File::Close() {
  sizeAtOpen_ = -1;
  if (!fp_) return Status::Ok();
  std::FILE* fp = fp_;
  // Cleared before closing, because a stream is gone even when fclose fails; a later Close or the
  // destructor must not touch it.
  fp_ = nullptr;
  if (io_seam::Fails(IoOp::Close)) {
    std::fclose(fp);
    return Error(ErrorKind::CloseFailed, Reason::None, EIO);
  }
  // Closing writes out the last buffered bytes, so a failed write may first show here.
  if (std::fclose(fp) != 0) return Error(ErrorKind::CloseFailed, Reason::None, errno);
  return Status::Ok();
}

}  // namespace base
