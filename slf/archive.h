#pragma once
// An archive opened for one operation: its header and directory as they are on disk, the
// lookup of a member by name, and its members' bytes, read in bounded chunks.
//
// Every reader and writer of an archive goes through Archive::Open, which is also where
// an add that was cut short is rolled back. Nothing is kept between two operations: an
// Archive lives for one of them and is gone (its file closed) when it returns, so that
// neither the game nor a rebuild's final rename ever finds the file held open.
//
// An open Archive holds the archive's lock (base/lock.h) until it is closed or destroyed:
// shared for reading, exclusive for writing, so that one writer at a time changes an
// archive and no reader sees it half changed.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/endian.h"
#include "base/file.h"
#include "base/lock.h"
#include "base/status.h"
#include "slf/format.h"

namespace slf {

// One 280-byte entry as it lies in the directory's bytes; valid while its Archive lives.
// Reading a name costs no allocation, so that listing 20,000 entries stays cheap.
class EntryView {
 public:
  explicit EntryView(const std::uint8_t* bytes) : bytes_(bytes) {}
  // Windows-1251: the first 255 bytes of the Name field up to the first zero.
  std::string_view name() const;
  std::int32_t dataOffset() const { return base::ReadI32(bytes_ + 256); }
  std::int32_t dataLength() const { return base::ReadI32(bytes_ + 260); }
  // The whole entry, for a writer that carries it over.
  SlfEntry Copy() const { return SlfEntry::Parse(bytes_); }
  const std::uint8_t* bytes() const { return bytes_; }

 private:
  const std::uint8_t* bytes_;
};

enum class Access {
  Read,     // "rb", shared lock
  Update,   // "r+b", exclusive lock: the caller changes the archive in place
  Rebuild,  // "rb", exclusive lock: the caller reads it to write its replacement
};

// Member data moves through one buffer of at most this size, whatever a member claims.
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

class Archive {
 public:
  // Locks the archive, rolls back an interrupted add, opens the file and reads its header
  // and whole directory (one read). A writer's open (Update, Rebuild) also clears away
  // the work files that a killed rebuild left (base/work_file.h). Failures by stage:
  //   Busy              another program held the lock for longer than base::kLockWait
  //   OpenFailed        the file could not be opened (or is no ordinary file)
  //   JournalInvalid    an interrupted add could not be rolled back; or, for a writer,
  //                     a journal that is not this archive's lies beside it
  //   Damaged           a negative count, or a count that the file cannot hold
  //   ReadFailed, SeekFailed   the file was opened but could not be read
  // A file shorter than the header opens as an empty archive with shortFile() set:
  // listing shows it empty, writers refuse it.
  static base::Result<Archive> Open(const std::filesystem::path& path, Access access = Access::Read);

  Archive(Archive&&) noexcept = default;
  Archive& operator=(Archive&&) noexcept = default;

  const std::filesystem::path& path() const { return file_.path(); }
  base::File& file() { return file_; }
  // The archive's file, as its lock found it.
  const base::FileIdentity& identity() const { return lock_.identity(); }
  // A recovery file beside the archive that is not this archive's (see slf/journal.h):
  // left as it is and not applied; the front end tells the user where it lies.
  const std::optional<std::filesystem::path>& foreignJournal() const { return foreignJournal_; }

  std::int64_t fileSize() const { return fileSize_; }
  bool shortFile() const { return shortFile_; }
  const SlfHeader& header() const { return header_; }
  std::string Catalog() const { return header_.Catalog(); }
  std::int64_t dirOffset() const { return fileSize_ - dirSize(); }  // file size - EntryCount * 280
  std::int64_t dirSize() const { return static_cast<std::int64_t>(directorySize_); }
  // The directory as it lies at dirOffset(), entry after entry.
  std::span<const std::uint8_t> DirectoryBytes() const { return {directory_.get(), directorySize_}; }

  std::size_t EntryCount() const { return directorySize_ / static_cast<std::size_t>(kEntrySize); }
  EntryView Entry(std::size_t index) const { return EntryView(directory_.get() + index * kEntrySize); }

  // The index of the first entry whose name equals name ignoring letter case (the one
  // rule every lookup, duplicate check and deletion follows), or nothing.
  std::optional<std::size_t> Find(std::string_view nameCp1251) const;

  // OK when the entry's [DataOffset, DataOffset + DataLength) lies inside the file.
  base::Status CheckRange(const EntryView& entry) const;

  // Hands the member's bytes to take, in order, in chunks of at most kCopyChunk; done is
  // the count handed over before this chunk. A range outside the file is refused
  // (OutOfRange) before anything is read; take's failure ends the read with its status.
  using ChunkSink = std::function<base::Status(std::int64_t done, std::span<const std::uint8_t> chunk)>;
  base::Status ReadMember(const EntryView& entry, const ChunkSink& take);

  // Closes the file and lets the lock go; an Archive that goes out of scope does both
  // too, unchecked.
  base::Status Close();

 private:
  Archive() = default;

  base::FileLock lock_;  // declared before the file, which is thus closed while it is still held
  base::File file_;
  std::optional<std::filesystem::path> foreignJournal_;
  std::int64_t fileSize_ = 0;
  bool shortFile_ = false;
  SlfHeader header_;  // zero-filled where the file is too short
  // Read straight into memory that nothing clears first: the read fills all of it.
  std::unique_ptr<std::uint8_t[]> directory_;
  std::size_t directorySize_ = 0;
};

// The DataOffset of the first entry whose name matches, or 0 when none does. 0 is never a
// member's position: the header comes first.
std::int32_t FindSlfMember(const Archive& archive, std::string_view nameCp1251);

}  // namespace slf
