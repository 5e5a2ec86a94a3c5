#include "slf/archive.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

#include "base/path.h"
#include "base/replace.h"
#include "base/text.h"
#include "base/work_file.h"
#include "slf/journal.h"

namespace slf {

// A listing reads every name, so the zero that ends one is looked for eight bytes at a
// step, within the 256 bytes of the Name field.
std::string_view EntryView::name() const {
  constexpr std::uint64_t kLow = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::size_t length = kNameBytes;
  for (std::size_t at = 0; at < kNameField; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes_ + at, sizeof word);
    // Nonzero exactly when one of the eight bytes is zero; the lowest set bit lies in the
    // first zero byte on a little-endian machine, and the first byte is checked plainly
    // on any other.
    const std::uint64_t zeros = (word - kLow) & ~word & kHigh;
    if (zeros == 0) continue;
    std::size_t index = at;
    if constexpr (std::endian::native == std::endian::little) {
      index += static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
    } else {
      while (bytes_[index] != 0) ++index;
    }
    length = std::min(index, kNameBytes);
    break;
  }
  return std::string_view(reinterpret_cast<const char*>(bytes_), length);
}

base::Result<Archive> Archive::Open(const std::filesystem::path& path, Access access) {
  // The journal and the work files lie beside the real file, and that is what is locked.
  auto target = base::ResolveTarget(path);
  if (!target) return target.status();
  const bool writer = access != Access::Read;
  const auto deadline = std::chrono::steady_clock::now() + base::kLockWait;
  Archive archive;
  for (;;) {
    archive.lock_.Release();  // a file that was replaced meanwhile is of no more interest
    auto lock = base::FileLock::Acquire(*target, writer ? base::LockMode::Exclusive : base::LockMode::Shared, deadline);
    if (!lock) return lock.status();
    archive.lock_ = std::move(*lock);
    // An add that was cut short is rolled back before anyone looks at the archive.
    auto recovery = RecoverInterruptedAdd(*target, archive.lock_, deadline);
    if (!recovery) return recovery.status();
    if (recovery->moved) continue;
    archive.foreignJournal_ = recovery->foreignJournal;
    if (base::Status st = archive.file_.Open(path, access == Access::Update ? "r+b" : "rb"); !st.ok()) return st;
    // The path could have been pointed elsewhere between the lock and the open.
    if (archive.lock_.StillNames(path)) break;
    (void)archive.file_.Close();
  }
  if (writer) {
    // No change may be stacked on an archive whose recovery file is in doubt, and an add
    // would put its own journal where that one lies.
    if (archive.foreignJournal_) {
      return base::Status::Fail(base::ErrorKind::JournalInvalid, base::Reason::ForeignJournal)
          .In(*archive.foreignJournal_);
    }
    if (base::LocksExclude()) base::RemoveLeftoverWorkFiles(*target);
  }
  base::File& file = archive.file_;

  auto size = file.Size();
  if (!size) return size.status();
  archive.fileSize_ = *size;
  std::uint8_t header[kHeaderSize];
  std::size_t got = 0;
  if (base::Status st = file.ReadAtMost(0, header, sizeof header, &got); !st.ok()) return st;
  archive.header_ = SlfHeader::Parse(header);
  if (archive.fileSize_ < kHeaderSize) {
    // Too short to be an archive: it lists as empty, and writers refuse it.
    archive.shortFile_ = true;
    archive.header_.EntryCount = 0;
    return archive;
  }
  const std::int64_t count = archive.header_.EntryCount;
  if (count < 0) {
    return base::Status::Fail(base::ErrorKind::Damaged, base::Reason::NegativeEntryCount).In(path).With({count});
  }
  if (kHeaderSize + count * kEntrySize > archive.fileSize_) {
    return base::Status::Fail(base::ErrorKind::Damaged, base::Reason::EntriesDoNotFit)
        .In(path)
        .With({count, archive.fileSize_});
  }
  // The count fits the file, so this allocation is bounded by the file's size.
  archive.directorySize_ = static_cast<std::size_t>(count * kEntrySize);
  archive.directory_ = std::make_unique_for_overwrite<std::uint8_t[]>(archive.directorySize_);
  if (archive.directorySize_ > 0) {
    if (base::Status st = file.ReadAt(archive.dirOffset(), archive.directory_.get(), archive.directorySize_); !st.ok())
      return st;
  }
  return archive;
}

std::optional<std::size_t> Archive::Find(std::string_view nameCp1251) const {
  for (std::size_t i = 0; i < EntryCount(); ++i) {
    if (base::EqualsIgnoreCaseCp1251(Entry(i).name(), nameCp1251)) return i;
  }
  return std::nullopt;
}

base::Status Archive::CheckRange(const EntryView& entry) const {
  const std::int64_t offset = entry.dataOffset();
  const std::int64_t length = entry.dataLength();
  if (offset < 0 || length < 0 || offset + length > fileSize_) {
    return base::Status::Fail(base::ErrorKind::OutOfRange, base::Reason::MemberOutside)
        .In(path())
        .Member(entry.name())
        .With({offset, length, fileSize_});
  }
  return base::Status::Ok();
}

base::Status Archive::ReadMember(const EntryView& entry, const ChunkSink& take) {
  if (base::Status st = CheckRange(entry); !st) return st;
  const std::int64_t length = entry.dataLength();
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::clamp<std::int64_t>(length, 1, static_cast<std::int64_t>(kCopyChunk))));
  for (std::int64_t done = 0; done < length;) {
    const auto n =
        static_cast<std::size_t>(std::min<std::int64_t>(length - done, static_cast<std::int64_t>(buffer.size())));
    if (base::Status st = file_.ReadAt(entry.dataOffset() + done, buffer.data(), n); !st) return st;
    if (base::Status st = take(done, std::span<const std::uint8_t>(buffer.data(), n)); !st) return st;
    done += static_cast<std::int64_t>(n);
  }
  return base::Status::Ok();
}

base::Status Archive::Close() {
  base::Status st = file_.Close();
  lock_.Release();
  return st;
}

std::int32_t FindSlfMember(const Archive& archive, std::string_view nameCp1251) {
  const auto index = archive.Find(nameCp1251);
  return index ? archive.Entry(*index).dataOffset() : 0;
}

}  // namespace slf
