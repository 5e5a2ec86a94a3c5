#include "slf/rewrite.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <system_error>

#include "base/endian.h"
#include "base/file.h"
#include "base/lock.h"
#include "base/path.h"
#include "base/replace.h"
#include "base/text.h"
#include "slf/archive.h"
#include "slf/backup.h"
#include "slf/format.h"
#include "slf/journal.h"

namespace fs = std::filesystem;

namespace slf {

namespace {

base::Status Fail(base::ErrorKind kind, const fs::path& path, base::Reason reason) {
  return base::Status::Fail(kind, reason).In(path);
}

base::Status TooLarge(const fs::path& archive, std::int64_t size) {
  return Fail(base::ErrorKind::TooLarge, archive, base::Reason::ArchiveTooLarge).With({size});
}

// Opens the archive for a writer, which refuses a file too short to be one.
base::Result<Archive> OpenForWriting(const fs::path& path, Access access) {
  auto archive = Archive::Open(path, access);
  if (archive && archive->shortFile())
    return Fail(base::ErrorKind::Damaged, path, base::Reason::ShorterThanHeader);
  return archive;
}

// A member's content comes from an ordinary file. A folder opens for reading on some
// systems and reports a size it does not have; a pipe would hold the operation up.
base::Status RequireOrdinaryFile(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (fs::exists(st) && !fs::is_regular_file(st)) return Fail(base::ErrorKind::OpenFailed, path, base::Reason::NotOrdinaryFile);
  return base::Status::Ok();
}

// Counts what an operation has written and tells the progress callback; a callback that
// says stop turns into a Cancelled status, which the operation handles as any failure.
class Counter {
 public:
  Counter(const Progress& progress, std::int64_t total, const fs::path& archive)
      : progress_(progress), total_(total), archive_(archive) {}
  base::Status Add(std::int64_t n) {
    done_ += n;
    if (!progress_ || progress_(done_, total_)) return base::Status::Ok();
    return Fail(base::ErrorKind::Cancelled, archive_, base::Reason::None);
  }

 private:
  const Progress& progress_;
  std::int64_t total_;
  std::int64_t done_ = 0;
  const fs::path& archive_;
};

// Copies length bytes from `from` at offset to `to` at position, chunk by chunk.
// *fromFailed tells which side failed.
base::Status CopyRange(base::File& from, std::int64_t offset, std::int64_t length, base::File& to,
                       std::int64_t position, std::vector<std::uint8_t>& buffer, Counter& counter,
                       bool* fromFailed = nullptr) {
  for (std::int64_t done = 0; done < length;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(length - done, static_cast<std::int64_t>(buffer.size())));
    if (base::Status st = from.ReadAt(offset + done, buffer.data(), n); !st) {
      if (fromFailed) *fromFailed = true;
      return st;
    }
    if (base::Status st = to.WriteAt(position + done, buffer.data(), n); !st) return st;
    done += static_cast<std::int64_t>(n);
    if (base::Status st = counter.Add(static_cast<std::int64_t>(n)); !st) return st;
  }
  return base::Status::Ok();
}

// Writes bytes from position, a chunk at a time, as CopyRange copies them.
base::Status WriteRange(std::span<const std::uint8_t> bytes, base::File& to, std::int64_t position,
                        std::size_t chunk, Counter& counter) {
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t n = std::min(bytes.size() - done, chunk);
    if (base::Status st = to.WriteAt(position + static_cast<std::int64_t>(done), bytes.data() + done, n); !st)
      return st;
    done += n;
    if (base::Status st = counter.Add(static_cast<std::int64_t>(n)); !st) return st;
  }
  return base::Status::Ok();
}

// Writes the entries back to back from position, a chunk at a time.
base::Status WriteEntries(std::span<const SlfEntry> entries, base::File& to, std::int64_t position,
                          std::vector<std::uint8_t>& buffer, Counter& counter) {
  const std::size_t perChunk = buffer.size() / static_cast<std::size_t>(kEntrySize);
  for (std::size_t first = 0; first < entries.size(); first += perChunk) {
    const std::size_t n = std::min(perChunk, entries.size() - first);
    for (std::size_t i = 0; i < n; ++i) entries[first + i].Serialize(buffer.data() + i * kEntrySize);
    const std::size_t bytes = n * static_cast<std::size_t>(kEntrySize);
    if (base::Status st = to.WriteAt(position, buffer.data(), bytes); !st) return st;
    position += static_cast<std::int64_t>(bytes);
    if (base::Status st = counter.Add(static_cast<std::int64_t>(bytes)); !st) return st;
  }
  return base::Status::Ok();
}

// Copies a member that stays from the old archive to the new one, the system copying the
// bytes itself where it can (both lie on one file system).
base::Status CopyKept(base::File& from, std::int64_t offset, std::int64_t length, base::File& to,
                      std::int64_t position, std::vector<std::uint8_t>& buffer, Counter& counter) {
  for (std::int64_t done = 0; done < length;) {
    const std::int64_t n = std::min<std::int64_t>(length - done, static_cast<std::int64_t>(buffer.size()));
    if (base::Status st = to.CopyFrom(from, offset + done, n, position + done, buffer); !st) return st;
    done += n;
    if (base::Status st = counter.Add(n); !st) return st;
  }
  return base::Status::Ok();
}

enum class Action { Keep, Drop, Replace };

// OK when the member's bytes are expected; another program changed it meanwhile otherwise.
base::Status StillAsRead(Archive& source, const EntryView& entry, std::span<const std::uint8_t> expected) {
  const base::Status changed = base::Status::Fail(base::ErrorKind::InvalidArgument, base::Reason::MemberChanged)
                                   .In(source.path())
                                   .Member(entry.name());
  if (entry.dataLength() != static_cast<std::int64_t>(expected.size())) return changed;
  bool same = true;
  if (base::Status st = source.ReadMember(entry,
                                          [&](std::int64_t done, std::span<const std::uint8_t> chunk) {
                                            same = same && std::equal(chunk.begin(), chunk.end(),
                                                                      expected.begin() + done);
                                            return base::Status::Ok();
                                          });
      !st)
    return st;
  return same ? base::Status::Ok() : changed;
}

// The one rebuild: header, then the members that stay (kept ones copied, replaced ones
// taken from the replacement) back to back from the header's end in directory order,
// then their entries. Written beside the archive and renamed over it.
base::Status Rebuild(const fs::path& archive, const std::vector<Action>& actions, Archive& source,
                     std::string_view replacementName, const MemberContent* content, const Progress& progress) {
  base::File replacement;
  std::int64_t replacementSize = 0;
  if (std::find(actions.begin(), actions.end(), Action::Replace) != actions.end()) {
    if (content->expected()) {
      for (std::size_t i = 0; i < source.EntryCount(); ++i) {
        if (actions[i] != Action::Replace) continue;
        if (base::Status st = StillAsRead(source, source.Entry(i), *content->expected()); !st) return st;
      }
    }
    if (content->file()) {
      if (base::Status st = RequireOrdinaryFile(*content->file()); !st) return st;
      if (base::Status st = replacement.Open(*content->file(), "rb"); !st) return st;
      auto size = replacement.Size();
      if (!size) return size.status();
      replacementSize = *size;
    } else {
      replacementSize = static_cast<std::int64_t>(content->bytes().size());
    }
    if (replacementSize > kMaxArchiveSize) return TooLarge(archive, kHeaderSize + replacementSize);
  }

  // The new layout, checked in full before anything is created.
  std::vector<SlfEntry> entries;
  std::int64_t position = kHeaderSize;
  for (std::size_t i = 0; i < source.EntryCount(); ++i) {
    if (actions[i] == Action::Drop) continue;
    SlfEntry entry;
    if (actions[i] == Action::Replace) {
      entry = SlfEntry::Make(replacementName, 0, static_cast<std::int32_t>(replacementSize));
    } else if (base::Status st = source.CheckRange(source.Entry(i)); !st) {
      return st;
    } else {
      entry = source.Entry(i).Copy();
    }
    if (position > kMaxArchiveSize) return TooLarge(archive, position);
    entry.DataOffset = static_cast<std::int32_t>(position);
    position += entry.DataLength;
    entries.push_back(entry);
  }
  const std::int64_t total = position + static_cast<std::int64_t>(entries.size()) * kEntrySize;
  if (total > kMaxArchiveSize) return TooLarge(archive, total);

  base::Replacement out;
  if (base::Status st = out.Begin(archive); !st) return st;
  out.file().WriteBackAsItGoes();
  Counter counter(progress, total, archive);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(total, kCopyChunk)));
  buffer.resize(std::max<std::size_t>(buffer.size(), kHeaderSize + kEntrySize));

  SlfHeader header = source.header();
  header.EntryCount = static_cast<std::int32_t>(entries.size());
  header.EntryCountCopy = header.EntryCount;
  header.Serialize(buffer.data());
  if (base::Status st = out.file().WriteAt(0, buffer.data(), kHeaderSize); !st) return st;
  if (base::Status st = counter.Add(kHeaderSize); !st) return st;

  std::size_t next = 0;
  for (std::size_t i = 0; i < source.EntryCount(); ++i) {
    if (actions[i] == Action::Drop) continue;
    const SlfEntry& entry = entries[next++];
    base::Status st;
    if (actions[i] != Action::Replace) {
      st = CopyKept(source.file(), source.Entry(i).dataOffset(), entry.DataLength, out.file(), entry.DataOffset, buffer,
                    counter);
    } else if (content->file()) {
      st = CopyRange(replacement, 0, entry.DataLength, out.file(), entry.DataOffset, buffer, counter);
    } else {
      st = WriteRange(content->bytes(), out.file(), entry.DataOffset, buffer.size(), counter);
    }
    if (!st) return st;
  }
  if (base::Status st = WriteEntries(entries, out.file(), position, buffer, counter); !st) return st;

  // A replacement file is only read, so closing it cannot lose anything. The old archive
  // stays open and locked until its successor is in place, so that no other writer starts
  // from it meanwhile; only where an open file cannot be renamed over is it let go first.
  (void)replacement.Close();
  const base::FileIdentity before = source.identity();
  if (!base::OpenFilesCanBeReplaced()) (void)source.Close();
  if (base::Status st = out.Commit(); !st) return st;
  NoteRebuilt(before, out.target());
  return base::Status::Ok();
}

base::Status RebuildWith(const fs::path& archive, const std::function<Action(const EntryView&)>& decide,
                         std::string_view replacementName, const MemberContent* content, const Progress& progress,
                         std::size_t* matched) {
  if (matched) *matched = 0;
  auto source = OpenForWriting(archive, Access::Rebuild);
  if (!source) return source.status();
  std::vector<Action> actions;
  actions.reserve(source->EntryCount());
  std::size_t hits = 0;
  for (std::size_t i = 0; i < source->EntryCount(); ++i) {
    actions.push_back(decide(source->Entry(i)));
    if (actions.back() != Action::Keep) ++hits;
  }
  base::Status st = Rebuild(archive, actions, *source, replacementName, content, progress);
  if (st && matched) *matched = hits;
  return st;
}

}  // namespace

base::Status DeleteFromSlf(const fs::path& archive, const std::vector<std::string>& namesCp1251,
                           const Progress& progress, std::size_t* dropped) {
  auto decide = [&](const EntryView& entry) {
    for (const std::string& drop : namesCp1251) {
      if (base::EqualsIgnoreCaseCp1251(entry.name(), drop)) return Action::Drop;
    }
    return Action::Keep;
  };
  return RebuildWith(archive, decide, {}, nullptr, progress, dropped);
}

base::Status ReplaceInSlf(std::string_view memberCp1251, const MemberContent& replacement, const fs::path& archive,
                          const Progress& progress, std::size_t* replaced) {
  // A name longer than a Name field can hold matches no entry, so it never reaches one:
  // like any other name that is not in the archive, it leaves a plain repack.
  auto decide = [&](const EntryView& entry) {
    return base::EqualsIgnoreCaseCp1251(entry.name(), memberCp1251) ? Action::Replace : Action::Keep;
  };
  return RebuildWith(archive, decide, memberCp1251, &replacement, progress, replaced);
}

base::Status AddFileToSlf(const fs::path& archive, std::string_view storedNameCp1251, const fs::path& source,
                          const Progress& progress, SameName sameName) {
  // The source's own failures say so, whatever the system called them.
  auto unreadable = [](const base::Status& st) {
    return base::Status(st).As(base::ErrorKind::SourceUnreadable);
  };
  if (storedNameCp1251.size() > kNameBytes)
    return Fail(base::ErrorKind::NameTooLong, archive, base::Reason::None);

  auto target = base::ResolveTarget(archive);
  if (!target) return target.status();
  auto readOnly = base::IsReadOnly(*target);
  if (!readOnly) return readOnly.status();
  if (*readOnly) return Fail(base::ErrorKind::ReadOnly, *target, base::Reason::None);

  auto opened = OpenForWriting(archive, Access::Update);
  if (!opened) return opened.status();
  Archive& file = *opened;
  if (sameName == SameName::Refuse && file.Find(storedNameCp1251)) {
    return base::Status::Fail(base::ErrorKind::InvalidArgument, base::Reason::MemberExists)
        .In(archive)
        .Member(storedNameCp1251);
  }

  std::error_code ec;
  // Read while it is being overwritten, the archive would add a garbled copy of itself.
  if (fs::equivalent(source, *target, ec))
    return Fail(base::ErrorKind::InvalidArgument, archive, base::Reason::AddToItself);
  if (base::Status st = RequireOrdinaryFile(source); !st) return unreadable(st);
  base::File input;
  if (base::Status st = input.Open(source, "rb"); !st) return unreadable(st);
  auto inputSize = input.Size();
  if (!inputSize) return unreadable(inputSize.status());
  const std::int64_t length = *inputSize;
  // A size beyond any archive (a folder reports one on some systems) would wrap the sum.
  if (length > kMaxArchiveSize) return TooLarge(archive, length);
  const std::int64_t newSize = file.fileSize() + length + kEntrySize;
  if (newSize > kMaxArchiveSize) return TooLarge(archive, newSize);

  Journal journal;
  journal.archive = file.identity();
  journal.oldSize = file.fileSize();
  journal.newSize = newSize;
  file.header().Serialize(journal.header.data());
  journal.borrowedDirectory = file.DirectoryBytes();  // file keeps them until the add is over
  if (base::Status st = WriteJournal(*target, journal); !st) return st;

  // From here the archive changes; every failure puts it back from the journal, still
  // under the lock, which the Archive keeps until it is gone.
  auto undo = [&](base::Status st, bool sourceSide = false) {
    (void)file.file().Close();  // what it still buffers must not land after the rollback
    // Put back at once, the archive is as it was, as every failure promises; only when that
    // fails too is it said, for then it waits for its next open.
    if (!(RollBack(*target, journal) && RemoveJournal(*target))) st.Because(base::Reason::UndoDeferred);
    if (sourceSide) st.As(base::ErrorKind::SourceUnreadable);
    return st;
  };

  file.file().WriteBackAsItGoes();
  const std::int64_t at = file.dirOffset();
  const std::int64_t dirSize = file.dirSize();
  Counter counter(progress, length + dirSize + kEntrySize + 8, archive);
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::clamp<std::int64_t>(std::max(length, dirSize + kEntrySize), kEntrySize, kCopyChunk)));
  bool inputFailed = false;
  if (base::Status st = CopyRange(input, 0, length, file.file(), at, buffer, counter, &inputFailed); !st)
    return undo(st, inputFailed);
  (void)input.Close();  // only read

  // The old directory moves unchanged behind the new member, the new entry after it.
  if (dirSize > 0) {
    if (base::Status st = file.file().WriteAt(at + length, file.DirectoryBytes().data(), file.DirectoryBytes().size()); !st)
      return undo(st);
    if (base::Status st = counter.Add(dirSize); !st) return undo(st);
  }
  const SlfEntry added =
      SlfEntry::Make(storedNameCp1251, static_cast<std::int32_t>(at), static_cast<std::int32_t>(length));
  if (base::Status st = WriteEntries(std::span<const SlfEntry>(&added, 1), file.file(), at + length + dirSize, buffer, counter); !st)
    return undo(st);

  std::uint8_t counts[8];
  const std::int32_t count = file.header().EntryCount + 1;
  base::WriteI32(counts, count);
  base::WriteI32(counts + 4, count);
  if (base::Status st = file.file().WriteAt(kCountOffset, counts, sizeof counts); !st) return undo(st);
  if (base::Status st = counter.Add(sizeof counts); !st) return undo(st);

  base::Status st = file.file().Sync();
  if (st) st = file.file().Close();
  // The add is done once its journal is gone; the lock goes only after that.
  if (st) st = RemoveJournal(*target);
  if (!st) return undo(st);
  return file.Close();
}

}  // namespace slf
