#pragma once
// The operations that change an archive's layout: adding a member in place, and the
// rebuild that deletes or replaces members. None of them ever leaves the archive half
// written: a rebuild writes a new archive beside the old one and renames it into place;
// an add saves what it overwrites in a journal first (see slf/journal.h). Each holds the
// archive's exclusive lock from its first look at the archive to its last change.
//
// Every failure leaves the archive byte-identical to before and no work file behind.
// The kinds a caller sees:
//   Busy            another program held the archive's lock throughout base::kLockWait
//   ReadOnly        the archive is marked read-only; nothing was attempted
//   Damaged         the archive is shorter than its header, or its count does not fit it
//   OutOfRange      a member's range lies outside the file
//   TooLarge        the result would reach 2 GiB
//   NameTooLong     an added member's name is longer than 255 bytes
//   JournalInvalid  an earlier add was interrupted and could not be rolled back, or a
//                   journal that is not this archive's lies beside it
//   SourceUnreadable  the file being added could not be opened or read, or its size
//                   changed while it was being added
//   AlreadyThere    (a batch that refuses duplicates) a name is in the archive already or
//                   twice in the batch, ignoring case; (CreateSlf) the archive exists
//   Cancelled       the progress callback asked to stop
//   OpenFailed, ReadFailed, WriteFailed, SeekFailed, SyncFailed, CloseFailed,
//   RenameFailed    the system refused; detail() says which file and why

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace slf {

// Called as an operation writes: done of the total bytes it will write, done reaching
// total at the end. For a rebuild the total is the new archive's size. Returning false
// stops the operation as a failure would stop it (the archive as it was, no work file
// left), and it returns Cancelled.
using Progress = std::function<bool(std::int64_t done, std::int64_t total)>;

// Rebuilds the archive without every entry whose name equals one of the names, ignoring
// case. An empty list repacks the archive. *dropped (when given) receives the number of
// entries removed.
base::Status DeleteFromSlf(const std::filesystem::path& archive, const std::vector<std::string>& namesCp1251,
                           const Progress& progress = {}, std::size_t* dropped = nullptr);

// A replaced member's new content: a file, read as the rebuild copies it, or bytes in
// memory, which the caller keeps alive until the replacement returns.
class MemberContent {
 public:
  MemberContent(std::filesystem::path file) : file_(std::move(file)) {}  // NOLINT: implicit on purpose
  explicit MemberContent(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  const std::optional<std::filesystem::path>& file() const { return file_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

  // Replaces only a member that is still as the caller read it earlier (kept alive by the
  // caller too): every matching entry's bytes, read under the rebuild's own lock, must be
  // these, else nothing is written and the rebuild fails as InvalidArgument (MemberChanged),
  // the member named. For a change worked out from a member under a lock since let go.
  MemberContent& OnlyIfStill(std::span<const std::uint8_t> expected) {
    expected_ = expected;
    return *this;
  }
  const std::optional<std::span<const std::uint8_t>>& expected() const { return expected_; }

 private:
  std::optional<std::filesystem::path> file_;
  std::span<const std::uint8_t> bytes_;
  std::optional<std::span<const std::uint8_t>> expected_;
};

// Rebuilds the archive with the replacement's content for every entry whose name equals
// member, ignoring case; such an entry is then named as member is spelled here, with a
// zero tail. A replacement file is only read when a name matches; with no match the
// archive is repacked. *replaced (when given) receives the number of entries.
base::Status ReplaceInSlf(std::string_view memberCp1251, const MemberContent& replacement,
                          const std::filesystem::path& archive, const Progress& progress = {},
                          std::size_t* replaced = nullptr);

// Adds source as a new last member named storedName, in place: its bytes go where the
// directory began and the directory, one entry longer, follows them. A failure to read
// source (rather than the archive) is SourceUnreadable.
base::Status AddFileToSlf(const std::filesystem::path& archive, std::string_view storedNameCp1251,
                          const std::filesystem::path& source, const Progress& progress = {});


// One file of a batch: the member's name and the file its bytes come from.
struct NewMember {
  std::string nameCp1251;
  std::filesystem::path source;
};

struct BatchOptions {
  // Refuses a name that the archive holds already or that comes twice in the batch
  // (ignoring case), under the same lock as the add itself.
  bool refuseDuplicates = false;
  // Receives the index of the member a failure is about (a name refused, a source that
  // could not be read), when there is one.
  std::size_t* culprit = nullptr;
};

// Adds every member in order as new last members, in one journalled append: the members'
// bytes back to back where the directory began, then the old directory and the new
// entries. Every name is checked before anything is written, every source measured
// before the journal; each is then opened in turn and copied for exactly that size. It
// costs the flushes of one add, whatever the number. An empty batch changes nothing.
base::Status AddFilesToSlf(const std::filesystem::path& archive, std::span<const NewMember> members,
                           const Progress& progress = {}, const BatchOptions& options = {});

// Makes a new archive of the members, in order, its catalog text catalogCp1251 (at most
// 255 bytes), the rest of its header zero: written aside, flushed and put in place only
// where no file of that name is (else AlreadyThere, and the file there is left alone).
// Names come twice in it never; nothing is left behind by a failure.
base::Status CreateSlf(const std::filesystem::path& archive, std::string_view catalogCp1251,
                       std::span<const NewMember> members, const Progress& progress = {},
                       std::size_t* culprit = nullptr);

}  // namespace slf
