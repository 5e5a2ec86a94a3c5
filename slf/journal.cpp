#include "slf/journal.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

#include "base/endian.h"
#include "base/path.h"
#include "base/replace.h"
#include "slf/names.h"

namespace fs = std::filesystem;

namespace slf {

namespace {

// Journals are written with the second magic and its checksum; one with the first, as
// earlier versions wrote them, is read all the same.
constexpr char kMagicFnv[8] = {'K', '2', 'A', 'D', 'D', 'J', 'N', 'L'};
constexpr char kMagic[8] = {'K', '2', 'A', 'D', 'D', 'J', 'N', '2'};
constexpr std::int64_t kHeaderAt = 40;
constexpr std::int64_t kFixedPart = kHeaderAt + kHeaderSize + 8;  // up to the directory
constexpr std::int64_t kChecksumSize = 8;

struct Fnv1a {
  std::uint64_t value = 0xcbf29ce484222325ull;
  void Add(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      value ^= p[i];
      value *= 0x100000001b3ull;
    }
  }
};

// The same step on eight bytes at a time, in four lanes that take the words in turn (the
// multiplications of one lane do not wait for the others'), each lane mixed at the end
// and the four folded together byte by byte. Each step is one-to-one in the lane's value
// and in the word, so any one changed word changes the result; a directory of 20,000
// entries takes a millisecond, where the byte-wise sum took ten.
class LaneSum {
 public:
  void Add(const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
      if (pendingSize_ == 0 && n >= sizeof pending_) {  // whole blocks go straight through
        Block(p);
        p += sizeof pending_;
        n -= sizeof pending_;
        continue;
      }
      const std::size_t take = std::min(n, sizeof pending_ - pendingSize_);
      std::memcpy(pending_ + pendingSize_, p, take);
      pendingSize_ += take;
      p += take;
      n -= take;
      if (pendingSize_ == sizeof pending_) {
        Block(pending_);
        pendingSize_ = 0;
      }
    }
  }
  std::uint64_t value() {
    Fnv1a fold;
    fold.Add(pending_, pendingSize_);  // the last bytes that fill no block
    std::uint8_t lane[8];
    for (std::uint64_t v : lanes_) {
      v ^= v >> 33;
      v *= 0xff51afd7ed558ccdull;
      v ^= v >> 33;
      base::WriteI64(lane, static_cast<std::int64_t>(v));
      fold.Add(lane, sizeof lane);
    }
    return fold.value;
  }

 private:
  void Block(const std::uint8_t* p) {
    for (int k = 0; k < 4; ++k) {
      lanes_[k] ^= static_cast<std::uint64_t>(base::ReadI64(p + 8 * k));
      lanes_[k] *= 0x100000001b3ull;
    }
  }
  std::uint64_t lanes_[4] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull, 0xcbf29ce4ull, 0x84222325ull};
  std::uint8_t pending_[32] = {};
  std::size_t pendingSize_ = 0;
};

fs::path PartPath(const fs::path& target) {
  fs::path part = target;
  part += kJournalPartSuffix;
  return part;
}

base::Status Invalid(const fs::path& journalPath) {
  return base::Status::Fail(base::ErrorKind::JournalInvalid, base::Reason::JournalNotThisArchive).In(journalPath);
}

// The undoing failed for a reason of its own, whose facts stay.
base::Status NotUndone(const base::Status& st) { return base::Status(st).Because(base::Reason::AddNotUndone); }

base::Status NotWhole(const fs::path& journalPath, base::Reason why) {
  return base::Status::Fail(base::ErrorKind::Damaged, why).In(journalPath);
}

std::array<std::uint8_t, kFixedPart> FixedPart(const Journal& journal) {
  std::array<std::uint8_t, kFixedPart> fixed{};
  std::memcpy(fixed.data(), kMagic, sizeof kMagic);
  base::WriteI64(fixed.data() + 8, static_cast<std::int64_t>(journal.archive.device));
  base::WriteI64(fixed.data() + 16, static_cast<std::int64_t>(journal.archive.inode));
  base::WriteI64(fixed.data() + 24, journal.oldSize);
  base::WriteI64(fixed.data() + 32, journal.newSize);
  std::memcpy(fixed.data() + kHeaderAt, journal.header.data(), kHeaderSize);
  base::WriteI64(fixed.data() + kHeaderAt + kHeaderSize, static_cast<std::int64_t>(journal.Directory().size()));
  return fixed;
}

// Whether an archive of this size and header is the one the journal's add was changing.
bool Fits(const Journal& journal, std::int64_t size, const std::uint8_t* header) {
  if (size < journal.oldSize || size > journal.newSize) return false;
  return std::memcmp(header, journal.header.data(), kCountOffset) == 0 &&
         std::memcmp(header + kCountOffset + 8, journal.header.data() + kCountOffset + 8,
                     kHeaderSize - kCountOffset - 8) == 0;
}

}  // namespace

fs::path JournalPath(const fs::path& target) {
  fs::path journal = target;
  journal += kJournalSuffix;
  return journal;
}

base::Status WriteJournal(const fs::path& target, const Journal& journal) {
  const fs::path part = PartPath(target);
  const fs::path journalName = JournalPath(target);
  const auto fixed = FixedPart(journal);
  LaneSum sum;
  sum.Add(fixed.data(), fixed.size());
  sum.Add(journal.Directory().data(), journal.Directory().size());
  std::uint8_t checksum[kChecksumSize];
  base::WriteI64(checksum, static_cast<std::int64_t>(sum.value()));

  base::File file;
  base::Status st = file.Open(part, "wb");
  if (!st) return st;
  const std::span<const std::uint8_t> directory = journal.Directory();
  const auto dirSize = static_cast<std::int64_t>(directory.size());
  st = file.WriteAt(0, fixed.data(), fixed.size());
  if (st && dirSize > 0) st = file.WriteAt(kFixedPart, directory.data(), directory.size());
  if (st) st = file.WriteAt(kFixedPart + dirSize, checksum, sizeof checksum);
  if (st) st = file.Sync();
  if (st) st = file.Close();
  if (st) st = base::RenameOver(part, journalName);
  if (!st) {
    (void)file.Close();
    (void)base::RemoveFile(part);
    return st;
  }
  // The journal only counts once its name is on disk too.
  st = base::SyncFolder(base::FolderOf(target));
  if (!st) {
    (void)base::RemoveFile(journalName);
    return st;
  }
  return base::Status::Ok();
}

base::Result<Journal> ReadJournal(const fs::path& journalPath) {
  base::File file;
  if (base::Status st = file.Open(journalPath, "rb"); !st) return st;
  auto size = file.Size();
  if (!size) return size.status();
  if (*size < kFixedPart + kChecksumSize) return NotWhole(journalPath, base::Reason::JournalCutShort);
  std::array<std::uint8_t, kFixedPart> fixed{};
  if (base::Status st = file.ReadAt(0, fixed.data(), fixed.size()); !st) return st;
  const bool laneSum = std::memcmp(fixed.data(), kMagic, sizeof kMagic) == 0;
  if (!laneSum && std::memcmp(fixed.data(), kMagicFnv, sizeof kMagicFnv) != 0)
    return NotWhole(journalPath, base::Reason::NotAJournal);
  Journal journal;
  journal.archive.device = static_cast<std::uint64_t>(base::ReadI64(fixed.data() + 8));
  journal.archive.inode = static_cast<std::uint64_t>(base::ReadI64(fixed.data() + 16));
  journal.oldSize = base::ReadI64(fixed.data() + 24);
  journal.newSize = base::ReadI64(fixed.data() + 32);
  std::memcpy(journal.header.data(), fixed.data() + kHeaderAt, kHeaderSize);
  const std::int64_t dirSize = base::ReadI64(fixed.data() + kHeaderAt + kHeaderSize);
  // Every length is checked against the journal's own size before anything is allocated.
  if (dirSize < 0 || dirSize != *size - kFixedPart - kChecksumSize)
    return NotWhole(journalPath, base::Reason::JournalCutShort);
  const std::int64_t count = base::ReadI32(journal.header.data() + kCountOffset);
  if (count * kEntrySize != dirSize || journal.oldSize < kHeaderSize + dirSize || journal.newSize < journal.oldSize ||
      journal.newSize > kMaxArchiveSize)
    return NotWhole(journalPath, base::Reason::JournalContradicts);
  journal.directory.resize(static_cast<std::size_t>(dirSize));
  if (dirSize > 0) {
    if (base::Status st = file.ReadAt(kFixedPart, journal.directory.data(), journal.directory.size()); !st) return st;
  }
  std::uint8_t stored[kChecksumSize];
  if (base::Status st = file.ReadAt(kFixedPart + dirSize, stored, sizeof stored); !st) return st;
  std::uint64_t sum = 0;
  if (laneSum) {
    LaneSum lanes;
    lanes.Add(fixed.data(), fixed.size());
    lanes.Add(journal.directory.data(), journal.directory.size());
    sum = lanes.value();
  } else {
    Fnv1a bytes;
    bytes.Add(fixed.data(), fixed.size());
    bytes.Add(journal.directory.data(), journal.directory.size());
    sum = bytes.value;
  }
  if (static_cast<std::uint64_t>(base::ReadI64(stored)) != sum)
    return NotWhole(journalPath, base::Reason::JournalChecksum);
  (void)file.Close();  // only read
  return journal;
}

base::Status RollBack(const fs::path& target, const Journal& journal) {
  const fs::path journalPath = JournalPath(target);
  auto cannot = [](const base::Status& st) { return NotUndone(st); };
  base::File archive;
  if (base::Status st = archive.Open(target, "r+b"); !st) return cannot(st);
  auto size = archive.Size();
  if (!size) return cannot(size.status());
  std::uint8_t header[kHeaderSize];
  if (*size < kHeaderSize) return Invalid(journalPath);
  if (base::Status st = archive.ReadAt(0, header, sizeof header); !st) return cannot(st);
  if (!Fits(journal, *size, header)) return Invalid(journalPath);
  const std::span<const std::uint8_t> directory = journal.Directory();
  const auto dirSize = static_cast<std::int64_t>(directory.size());
  // Each step can be repeated: a rollback cut short is simply done again at the next open.
  base::Status st = base::Status::Ok();
  if (dirSize > 0) st = archive.WriteAt(journal.oldSize - dirSize, directory.data(), directory.size());
  if (st) st = archive.WriteAt(kCountOffset, journal.header.data() + kCountOffset, 8);
  if (st) st = archive.Resize(journal.oldSize);
  if (st) st = archive.Sync();
  if (st) st = archive.Close();
  if (!st) return cannot(st);
  return base::Status::Ok();
}

base::Status RemoveJournal(const fs::path& target) {
  if (base::Status st = base::RemoveFile(JournalPath(target)); !st) return st;
  (void)base::SyncFolder(base::FolderOf(target));
  return base::Status::Ok();
}

namespace {

// Whether the archive's file is, by its size and header, the one the journal's add left.
base::Result<bool> FitsArchive(const fs::path& target, const Journal& journal) {
  base::File archive;
  if (base::Status st = archive.Open(target, "rb"); !st) return st;
  auto size = archive.Size();
  if (!size) return size.status();
  if (*size < kHeaderSize) return false;
  std::uint8_t header[kHeaderSize];
  if (base::Status st = archive.ReadAt(0, header, sizeof header); !st) return st;
  (void)archive.Close();  // only read
  return Fits(journal, *size, header);
}

enum class Found { Nothing, Applicable, Foreign };

struct Beside {
  bool part = false;
  Found journal = Found::Nothing;
  Journal applicable;
};

// What lies beside target, judged for the file that identity names.
base::Result<Beside> LookBeside(const fs::path& target, const base::FileIdentity& identity) {
  Beside beside;
  std::error_code ec;
  beside.part = fs::exists(fs::symlink_status(PartPath(target), ec));
  const fs::file_status status = fs::symlink_status(JournalPath(target), ec);
  if (!fs::exists(status)) return beside;
  beside.journal = Found::Foreign;
  // Ours are ordinary files; a link or a folder of that name came from elsewhere.
  if (!fs::is_regular_file(status)) return beside;
  auto journal = ReadJournal(JournalPath(target));
  if (!journal || !(journal->archive == identity)) return beside;
  auto fits = FitsArchive(target, *journal);
  if (!fits) return fits.status();
  if (*fits) {
    beside.journal = Found::Applicable;
    beside.applicable = std::move(*journal);
  }
  return beside;
}

}  // namespace

base::Result<Recovery> RecoverInterruptedAdd(const fs::path& target, base::FileLock& lock,
                                             base::FileLock::Deadline deadline) {
  Recovery recovery;
  auto beside = LookBeside(target, lock.identity());
  if (!beside) return beside.status();
  const base::LockMode mode = lock.mode();
  if (beside->part || beside->journal == Found::Applicable) {
    // Repairs write, and no reader may watch them half done.
    if (mode == base::LockMode::Shared) {
      if (base::Status st = lock.Change(base::LockMode::Exclusive, deadline); !st) return st;
      if (!lock.StillNames(target)) {
        recovery.moved = true;
        return recovery;
      }
      // Another reader may have repaired it while we waited.
      beside = LookBeside(target, lock.identity());
      if (!beside) return beside.status();
    }
    // A part file never saw the archive change; it is only in the way.
    if (beside->part) (void)base::RemoveFile(PartPath(target));
    if (beside->journal == Found::Applicable) {
      if (base::Status st = RollBack(target, beside->applicable); !st)
        return base::Status(st).As(base::ErrorKind::JournalInvalid);
      if (base::Status st = RemoveJournal(target); !st) return NotUndone(st).As(base::ErrorKind::JournalInvalid);
    }
    if (mode == base::LockMode::Shared) {
      if (base::Status st = lock.Change(base::LockMode::Shared, deadline); !st) return st;
      if (!lock.StillNames(target)) recovery.moved = true;
    }
  }
  if (beside->journal == Found::Foreign) recovery.foreignJournal = JournalPath(target);
  return recovery;
}

base::Status ApplyJournal(const fs::path& archive, const fs::path& journalPath) {
  auto target = base::ResolveTarget(archive);
  if (!target) return target.status();
  auto lock =
      base::FileLock::Acquire(*target, base::LockMode::Exclusive, std::chrono::steady_clock::now() + base::kLockWait);
  if (!lock) return lock.status();
  auto journal = ReadJournal(journalPath);
  if (!journal) return journal.status();
  // The identity is not asked for: the user says which archive the journal belongs to.
  if (base::Status st = RollBack(*target, *journal); !st) return st;
  if (base::Status st = base::RemoveFile(journalPath); !st) return st;
  (void)base::SyncFolder(base::FolderOf(journalPath));
  return base::Status::Ok();
}

}  // namespace slf
