#include "slf/rewrite.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <span>
#include <system_error>
#include <cstdint>
#include <string_view>
#include <vector>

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

// The most one copy between the old and the new archive moves in one call: a chunk, so
// that progress (and Cancel) answers within a large member as well; a call costs little
// beside what it moves at this size.
constexpr std::int64_t kRunCall = static_cast<std::int64_t>(kCopyChunk);

base::Status Fail(base::ErrorKind kind, const fs::path& path, base::Reason reason) {
  return base::Status::Fail(kind, reason).In(path);
}

base::Status TooLarge(const fs::path& archive, std::int64_t size) {
  return Fail(base::ErrorKind::TooLarge, archive, base::Reason::ArchiveTooLarge).With({size});
}

// Opens the archive for a writer, which refuses a file too short to be one.
base::Result<Archive> OpenForWriting(const fs::path& path, Access access) {
  auto archive = Archive::Open(path, access);
  if (archive && archive->shortFile()) return Fail(base::ErrorKind::Damaged, path, base::Reason::ShorterThanHeader);
  return archive;
}

// A member's content comes from an ordinary file. A folder opens for reading on some
// systems and reports a size it does not have; a pipe would hold the operation up.
base::Status RequireOrdinaryFile(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (fs::exists(st) && !fs::is_regular_file(st))
    return Fail(base::ErrorKind::OpenFailed, path, base::Reason::NotOrdinaryFile);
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
    const auto n =
        static_cast<std::size_t>(std::min<std::int64_t>(length - done, static_cast<std::int64_t>(buffer.size())));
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
base::Status WriteRange(std::span<const std::uint8_t> bytes, base::File& to, std::int64_t position, std::size_t chunk,
                        Counter& counter) {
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

// Copies bytes that stay from the old archive to the new one, the system copying them
// itself where it can (both lie on one file system), at most kRunCall a call so that the
// progress callback, and with it Cancel, is asked often enough.
base::Status CopyKept(base::File& from, std::int64_t offset, std::int64_t length, base::File& to, std::int64_t position,
                      std::vector<std::uint8_t>& buffer, Counter& counter) {
  for (std::int64_t done = 0; done < length;) {
    const std::int64_t n = std::min<std::int64_t>(length - done, kRunCall);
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
                                            same = same &&
                                                   std::equal(chunk.begin(), chunk.end(), expected.begin() + done);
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

  // Kept members that lie back to back in the old archive lie back to back in the new one
  // too: each such run is copied as one range, so the calls grow with the gaps, not with
  // the members. Directory order is kept, and with it the order the bytes are written in.
  std::int64_t runFrom = 0, runTo = 0, runLength = 0;
  auto flushRun = [&]() -> base::Status {
    base::Status st = base::Status::Ok();
    if (runLength > 0) st = CopyKept(source.file(), runFrom, runLength, out.file(), runTo, buffer, counter);
    runLength = 0;
    return st;
  };
  std::size_t next = 0;
  for (std::size_t i = 0; i < source.EntryCount(); ++i) {
    if (actions[i] == Action::Drop) continue;
    const SlfEntry& entry = entries[next++];
    if (actions[i] == Action::Keep) {
      const std::int64_t from = source.Entry(i).dataOffset();
      if (runLength > 0 && runFrom + runLength == from) {
        runLength += entry.DataLength;
        continue;
      }
      if (base::Status st = flushRun(); !st) return st;
      runFrom = from;
      runTo = entry.DataOffset;
      runLength = entry.DataLength;
      continue;
    }
    if (base::Status st = flushRun(); !st) return st;
    base::Status st = content->file()
                          ? CopyRange(replacement, 0, entry.DataLength, out.file(), entry.DataOffset, buffer, counter)
                          : WriteRange(content->bytes(), out.file(), entry.DataOffset, buffer.size(), counter);
    if (!st) return st;
  }
  if (base::Status st = flushRun(); !st) return st;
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

// A member name must fit its field with the terminator.
base::Status CheckNameLengths(const fs::path& archive, std::span<const NewMember> members, std::size_t* culprit) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].nameCp1251.size() <= kNameBytes) continue;
    *culprit = i;
    return Fail(base::ErrorKind::NameTooLong, archive, base::Reason::None).Member(members[i].nameCp1251);
  }
  return base::Status::Ok();
}

// Names, letter case aside: an open-addressed table of their folded hashes that points
// back at the names themselves, so that nothing is copied or allocated for each name.
class FoldedNames {
 public:
  explicit FoldedNames(std::size_t most) : slots_(std::bit_ceil(std::max<std::size_t>(16, most + most / 2 + 1))) {}
  // False when a name equal to name but for letter case was added before. The names added
  // must outlive the table.
  bool Add(std::string_view name) {
    const std::uint64_t hash = Hash(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (!slot.used) {
        slot = {hash, name, true};
        return true;
      }
      if (slot.hash == hash && base::EqualsIgnoreCaseCp1251(slot.name, name)) return false;
    }
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::string_view name;
    bool used = false;
  };
  static std::uint64_t Hash(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a over the folded bytes
    for (const char c : name) {
      h ^= base::FoldCp1251(static_cast<unsigned char>(c));
      h *= 1099511628211ull;
    }
    return h;
  }
  std::vector<Slot> slots_;
};

// No name of the batch may come twice in it, nor be in the archive (when given), letter
// case aside. Hashed, so that a batch of many files against a large archive costs the
// sum of their sizes, not their product.
base::Status CheckNamesFree(const fs::path& archive, std::span<const NewMember> members, const Archive* existing,
                            std::size_t* culprit) {
  FoldedNames taken(members.size() + (existing ? existing->EntryCount() : 0));
  if (existing) {
    for (std::size_t i = 0; i < existing->EntryCount(); ++i) taken.Add(existing->Entry(i).name());
  }
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (taken.Add(members[i].nameCp1251)) continue;
    *culprit = i;
    return Fail(base::ErrorKind::AlreadyThere, archive, base::Reason::MemberExists).Member(members[i].nameCp1251);
  }
  return base::Status::Ok();
}

// The size of every source, each an ordinary file and not the archive itself (read while
// it is being overwritten, the archive would add a garbled copy of itself): only a source
// of the archive's size (archiveSize, when there is one) can be it, so only such a one is
// compared. A source's own failures are SourceUnreadable, whatever the system called them.
base::Result<std::vector<std::int64_t>> MeasureSources(const fs::path& archive, std::span<const NewMember> members,
                                                       const fs::path* target, std::int64_t archiveSize,
                                                       std::size_t* culprit) {
  std::vector<std::int64_t> sizes;
  sizes.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    *culprit = i;
    const fs::path& source = members[i].source;
    // One look at the file: a folder, a device or a pipe has no size here.
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(source, ec);
    if (ec) {
      // The library says only "not supported" of a pipe or a device: the user is told what it is.
      std::error_code typeEc;
      const fs::file_status type = fs::status(source, typeEc);
      if (fs::exists(type) && !fs::is_directory(type) && !fs::is_regular_file(type))
        return Fail(base::ErrorKind::SourceUnreadable, source, base::Reason::NotOrdinaryFile);
      return Fail(base::ErrorKind::SourceUnreadable, source, base::Reason::None).System(base::ErrorOf(ec));
    }
    // A size beyond any archive would wrap the sums.
    if (size > static_cast<std::uintmax_t>(kMaxArchiveSize)) return TooLarge(archive, static_cast<std::int64_t>(size));
    if (target && static_cast<std::int64_t>(size) == archiveSize && fs::equivalent(source, *target, ec))
      return Fail(base::ErrorKind::InvalidArgument, archive, base::Reason::AddToItself);
    sizes.push_back(static_cast<std::int64_t>(size));
  }
  return sizes;
}

// Copies the sources in order, back to back from position, each opened in turn for
// exactly its measured size; small ones are gathered in buffer and written together.
// entries receives their entries. A source that fails, or whose size is not the measured
// one, sets *sourceFailed and *culprit.
base::Status CopySources(std::span<const NewMember> members, std::span<const std::int64_t> sizes, base::File& to,
                         std::int64_t position, std::vector<std::uint8_t>& buffer, Counter& counter,
                         std::vector<SlfEntry>& entries, bool* sourceFailed, std::size_t* culprit) {
  std::size_t filled = 0;
  std::int64_t written = position;
  auto drain = [&]() -> base::Status {
    if (filled == 0) return base::Status::Ok();
    if (base::Status st = to.WriteAt(written, buffer.data(), filled); !st) return st;
    written += static_cast<std::int64_t>(filled);
    const auto n = static_cast<std::int64_t>(filled);
    filled = 0;
    return counter.Add(n);
  };
  auto sourceFault = [&](std::size_t i, base::Status st) {
    *sourceFailed = true;
    *culprit = i;
    return st;
  };
  entries.reserve(members.size());
  std::int64_t at = position;
  for (std::size_t i = 0; i < members.size(); ++i) {
    base::File input;
    if (base::Status st = input.Open(members[i].source, "rb"); !st) return sourceFault(i, st);
    auto size = input.SizeAtOpen();
    if (!size) return sourceFault(i, size.status());
    if (*size != sizes[i])
      return sourceFault(i, Fail(base::ErrorKind::SourceUnreadable, members[i].source, base::Reason::SizeChanged));
    for (std::int64_t done = 0; done < sizes[i];) {
      const auto n = static_cast<std::size_t>(
          std::min<std::int64_t>(sizes[i] - done, static_cast<std::int64_t>(buffer.size() - filled)));
      if (base::Status st = input.ReadAt(done, buffer.data() + filled, n); !st) return sourceFault(i, st);
      filled += n;
      done += static_cast<std::int64_t>(n);
      if (filled == buffer.size()) {
        if (base::Status st = drain(); !st) return st;
      }
    }
    (void)input.Close();  // only read
    entries.push_back(
        SlfEntry::Make(members[i].nameCp1251, static_cast<std::int32_t>(at), static_cast<std::int32_t>(sizes[i])));
    at += sizes[i];
  }
  return drain();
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
                          const Progress& progress) {
  const NewMember member{std::string(storedNameCp1251), source};
  return AddFilesToSlf(archive, std::span<const NewMember>(&member, 1), progress);
}

base::Status AddFilesToSlf(const fs::path& archive, std::span<const NewMember> members, const Progress& progress,
                           const BatchOptions& options) {
  if (members.empty()) return base::Status::Ok();
  std::size_t culprit = 0;
  auto blame = [&](std::size_t i, base::Status st) {
    if (options.culprit) *options.culprit = i;
    return st;
  };
  if (base::Status st = CheckNameLengths(archive, members, &culprit); !st) return blame(culprit, st);

  auto target = base::ResolveTarget(archive);
  if (!target) return target.status();
  auto readOnly = base::IsReadOnly(*target);
  if (!readOnly) return readOnly.status();
  if (*readOnly) return Fail(base::ErrorKind::ReadOnly, *target, base::Reason::None);

  auto opened = OpenForWriting(archive, Access::Update);
  if (!opened) return opened.status();
  Archive& file = *opened;

  if (options.refuseDuplicates) {
    if (base::Status st = CheckNamesFree(archive, members, &file, &culprit); !st) return blame(culprit, st);
  }
  auto sizes = MeasureSources(archive, members, &*target, file.fileSize(), &culprit);
  if (!sizes) return blame(culprit, sizes.status());
  std::int64_t length = 0;
  for (std::int64_t size : *sizes) length += size;  // each below 2 GiB: no overflow
  const std::int64_t added = static_cast<std::int64_t>(members.size()) * kEntrySize;
  const std::int64_t newSize = file.fileSize() + length + added;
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
    if (sourceSide) return blame(culprit, st.As(base::ErrorKind::SourceUnreadable));
    return st;
  };

  file.file().WriteBackAsItGoes();
  const std::int64_t at = file.dirOffset();
  const std::int64_t dirSize = file.dirSize();
  Counter counter(progress, length + dirSize + added + 8, archive);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(
      std::clamp<std::int64_t>(std::max(length, dirSize + kEntrySize), kEntrySize, kCopyChunk)));
  bool inputFailed = false;
  std::vector<SlfEntry> entries;
  if (base::Status st = CopySources(members, *sizes, file.file(), at, buffer, counter, entries, &inputFailed, &culprit);
      !st)
    return undo(st, inputFailed);

  // The old directory moves unchanged behind the new members, the new entries after it.
  if (dirSize > 0) {
    if (base::Status st = file.file().WriteAt(at + length, file.DirectoryBytes().data(), file.DirectoryBytes().size());
        !st)
      return undo(st);
    if (base::Status st = counter.Add(dirSize); !st) return undo(st);
  }
  if (base::Status st = WriteEntries(entries, file.file(), at + length + dirSize, buffer, counter); !st)
    return undo(st);

  std::uint8_t counts[8];
  const std::int32_t count = file.header().EntryCount + static_cast<std::int32_t>(members.size());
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

base::Status CreateSlf(const fs::path& archive, std::string_view catalogCp1251, std::span<const NewMember> members,
                       const Progress& progress, std::size_t* culprit) {
  std::size_t at = 0;
  auto blame = [&](base::Status st) {
    if (culprit) *culprit = at;
    return st;
  };
  if (catalogCp1251.size() > kNameBytes) return Fail(base::ErrorKind::NameTooLong, archive, base::Reason::None);
  if (base::Status st = CheckNameLengths(archive, members, &at); !st) return blame(st);
  if (base::Status st = CheckNamesFree(archive, members, nullptr, &at); !st) return blame(st);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(archive, ec)))
    return Fail(base::ErrorKind::AlreadyThere, archive, base::Reason::None).Errno(EEXIST);
  auto sizes = MeasureSources(archive, members, nullptr, 0, &at);
  if (!sizes) return blame(sizes.status());
  std::int64_t length = 0;
  for (std::int64_t size : *sizes) length += size;
  const std::int64_t total = kHeaderSize + length + static_cast<std::int64_t>(members.size()) * kEntrySize;
  if (total > kMaxArchiveSize) return TooLarge(archive, total);

  // Unnamed (or under a work name) until it is whole and on disk: a failure or a crash
  // leaves no archive, never half of one.
  base::WorkFile out;
  if (base::Status st = out.Create(archive, base::WorkFile::Access::Ordinary); !st) return st;
  out.file().WriteBackAsItGoes();
  Counter counter(progress, total, archive);
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::clamp<std::int64_t>(total, kHeaderSize + kEntrySize, kCopyChunk)));

  SlfHeader header;
  std::copy(catalogCp1251.begin(), catalogCp1251.end(), header.CatalogText.begin());
  header.EntryCount = static_cast<std::int32_t>(members.size());
  header.EntryCountCopy = header.EntryCount;
  header.Serialize(buffer.data());
  if (base::Status st = out.file().WriteAt(0, buffer.data(), kHeaderSize); !st) return st;
  if (base::Status st = counter.Add(kHeaderSize); !st) return st;
  std::vector<SlfEntry> entries;
  bool inputFailed = false;
  if (base::Status st =
          CopySources(members, *sizes, out.file(), kHeaderSize, buffer, counter, entries, &inputFailed, &at);
      !st)
    return inputFailed ? blame(st) : st;
  if (base::Status st = WriteEntries(entries, out.file(), kHeaderSize + length, buffer, counter); !st) return st;
  if (base::Status st = out.file().Sync(); !st) return st;
  if (base::Status st = out.PlaceNew(archive); !st) return st;
  // In place now, which nothing can take back; the folder's flush makes it as durable as
  // the system will.
  (void)base::SyncFolder(base::FolderOf(archive));
  return base::Status::Ok();
}

}  // namespace slf
