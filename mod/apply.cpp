/*
 * Puts a list of changes on the archives of a game folder, and works out the list that takes a mod
 * off again. PlanChanges groups the changes by archive file, and Examine sorts each into in place,
 * to do or conflict. Put sizes the new archives, then gives CommitArchives a callback for each
 * that examines the archive again and writes its new form. ReverseChanges swaps the digests and
 * fetches old contents from the kept originals, so its result goes through the same Put. Plans
 * hold pointers into the caller's changes, which must outlive them and stay where they are.
 */
#include "mod/apply.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "base/path.h"
#include "base/text.h"
#include "edt/edt.h"
#include "mod/members.h"
#include "slf/archive.h"
#include "slf/backup.h"
#include "slf/commit.h"
#include "slf/format.h"

namespace mod {
namespace {

namespace fs = std::filesystem;
using base::ErrorKind;
using base::Reason;

base::Status Why(Reason reason) { return base::Status::Fail(ErrorKind::Damaged, reason); }

// The archive's file: found below gameDir as the game finds it, and still inside gameDir once
// every link is followed, an ordinary file, and an archive (a file too short for one would
// open as an empty archive, and must never be rewritten as one).
base::Result<fs::path> LocateArchive(const fs::path& gameDir, const std::string& nameCp1251) {
  auto game = base::CanonicalArchivePath(gameDir);
  if (!game) return game.status();
  const fs::path found = base::ResolveGamePath(gameDir, nameCp1251);
  const auto missing = [&] {
    return base::Status::Fail(ErrorKind::NotFound, Reason::ModArchiveMissing).In(found).Member(nameCp1251);
  };
  std::error_code ec;
  if (!fs::exists(found, ec)) return missing();
  auto canonical = base::CanonicalArchivePath(found);
  if (!canonical) return canonical.status();
  // Both paths are canonical, so comparing them as text is enough. With the game at /g,
  // /g/Data/a.slf gives Data/a.slf, while /x/a.slf gives ../x/a.slf and is refused. The empty test
  // must come first, as begin() of an empty path has nothing to read.
  const fs::path relative = canonical->lexically_relative(*game);
  if (relative.empty() || *relative.begin() == ".." || relative.is_absolute())
    return base::Status::Fail(ErrorKind::Damaged, Reason::ModArchiveOutside).In(found).Member(nameCp1251);
  if (!fs::is_regular_file(*canonical, ec)) return missing();
  return *canonical;
}

struct Examined {
  std::vector<const Change*> toDo;
  std::size_t inPlace = 0;
  std::vector<Conflict> conflicts;
};

// What the archive holds of each change: the one routine for the plan and for the check
// under the writer's lock.
base::Result<Examined> Examine(slf::Archive& archive, const std::vector<const Change*>& changes) {
  Examined out;
  std::map<std::string, std::vector<std::uint8_t>> texts;  // text members read once
  for (const Change* c : changes) {
    // Stays empty when a member is not found. An empty expected or result digest stands for "no
    // such member", so the comparisons below also cover adding and deleting.
    std::optional<base::Digest> now;
    const auto conflict = [&](Reason reason) { out.conflicts.push_back({c->archive, c->target, Why(reason)}); };
    if (c->kind == ChangeKind::Text) {
      const po::TextField* field = FieldOf(c->archive, c->target);
      const auto index = archive.Find(field->field.memberCp1251);
      if (!index) {
        conflict(Reason::ModMemberMissing);
        continue;
      }
      // Keyed by the folded name, so several texts of one member share one read, however its name
      // is spelled.
      auto [it, fresh] = texts.try_emplace(base::FoldCp1251(field->field.memberCp1251));
      if (fresh) {
        auto bytes = MemberBytes(archive, archive.Entry(*index));
        if (!bytes) return bytes.status();
        it->second = std::move(*bytes);
      }
      const auto start = static_cast<std::size_t>(field->field.offset);
      // A field takes length + 2 bytes: offset 100 with length 78 ends at 180, so a member of 179
      // bytes is a conflict. The sign is tested before start is relied on, since a negative offset
      // turns into a huge size.
      if (field->field.offset < 0 || start + field->field.length + 2 > it->second.size()) {
        conflict(Reason::ModFindsOther);
        continue;
      }
      // The digest is of the decoded text, not of the raw field, so stored bytes that decode alike
      // count as the same text.
      now = base::Sha256Of(edt::DecodeField(it->second.data() + start, field->field.length));
    } else if (const auto index = archive.Find(c->target)) {
      auto digest = MemberDigest(archive, archive.Entry(*index));
      if (!digest) return digest.status();
      now = *digest;
    }
    // The result is tested before the expected state, so a change that is already there is counted
    // and not done again. A deleted member, for one, has an empty result, which equals the empty
    // now.
    if (now == c->result) {
      ++out.inPlace;
    } else if (now == c->expected) {
      out.toDo.push_back(c);
    } else if (c->kind == ChangeKind::Added) {
      conflict(Reason::ModNameTaken);
    } else if (!now) {
      conflict(Reason::ModMemberMissing);
    } else {
      conflict(Reason::ModFindsOther);
    }
  }
  return out;
}

// One member of the new form: carried over from the archive, or new bytes.
struct Piece {
  std::string name;
  // The archive's entry, copied whole into the new directory; its data too unless patched.
  std::optional<std::size_t> from;
  bool patched = false;
  std::vector<std::uint8_t> bytes;
  std::int64_t length = 0;
  std::array<std::uint8_t, 16> tail{};  // the end of a new entry
};

using Placements = std::map<const Change*, Placement>;

// The archive's new form: its members in their order with the deleted ones gone, the
// replaced and text-patched ones in their places, the added ones last, or where they stood
// in the original for those that taking a mod off puts back.
base::Result<std::vector<Piece>> NewForm(slf::Archive& archive, const std::vector<const Change*>& toDo,
                                         const Placements& placed) {
  // Whole-member changes and texts are kept apart because one member can take several texts but
  // only one whole change: a second one under the same folded name would displace the first.
  std::map<std::string, const Change*> byMember;
  std::map<std::string, std::vector<const Change*>> textsOf;
  for (const Change* c : toDo) {
    if (c->kind == ChangeKind::Text) {
      textsOf[base::FoldCp1251(FieldOf(c->archive, c->target)->field.memberCp1251)].push_back(c);
    } else {
      byMember[base::FoldCp1251(c->target)] = c;
    }
  }
  std::vector<Piece> pieces;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < archive.EntryCount(); ++i) {
    const slf::EntryView entry = archive.Entry(i);
    const std::string key = base::FoldCp1251(entry.name());
    // Only the first member of a name is the one a change was checked against.
    const bool first = seen.insert(key).second;
    // A later member of the same name gets end() from both maps, so it is carried over as it
    // stands, even when the first one is deleted or replaced.
    const auto change = first ? byMember.find(key) : byMember.end();
    const auto texts = first ? textsOf.find(key) : textsOf.end();
    Piece piece{std::string(entry.name()), i, false, {}, entry.dataLength()};
    if (change != byMember.end()) {
      if (change->second->kind == ChangeKind::Deleted) continue;
      // A replaced member gets a new entry, with the spelling of the change's target. Its tail
      // stays zero unless a placement supplies the original one.
      piece = {change->second->target, std::nullopt, false, change->second->bytes,
               static_cast<std::int64_t>(change->second->bytes.size())};
      if (const auto p = placed.find(change->second); p != placed.end()) piece.tail = p->second.tail;
    } else if (texts != textsOf.end()) {
      auto bytes = MemberBytes(archive, entry);
      if (!bytes) return bytes.status();
      for (const Change* c : texts->second) {
        const po::TextField* field = FieldOf(c->archive, c->target);
        const std::string stored = edt::EncodeField(c->textCp1251, field->field.length);
        std::memcpy(bytes->data() + field->field.offset, stored.data(), stored.size());
      }
      // Texts are written in place: the member keeps its entry, as it does in the game the mod was made on.
      piece = {std::string(entry.name()), i, true, std::move(*bytes), entry.dataLength()};
    } else if (base::Status st = archive.CheckRange(entry); !st) {
      return st;
    }
    pieces.push_back(std::move(piece));
  }
  // Held back until the plain additions have been appended, because inserting by place needs the
  // rest of the list to be there.
  std::vector<std::pair<std::size_t, Piece>> putBack;
  for (const Change* c : toDo) {
    if (c->kind != ChangeKind::Added) continue;
    Piece piece{c->target, std::nullopt, false, c->bytes, static_cast<std::int64_t>(c->bytes.size())};
    if (const auto p = placed.find(c); p != placed.end()) {
      piece.tail = p->second.tail;
      putBack.emplace_back(p->second.place, std::move(piece));
    } else {
      pieces.push_back(std::move(piece));
    }
  }
  // Lowest place first: each lands where it stood once those before it stand there again.
  std::stable_sort(putBack.begin(), putBack.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Say the original was A B C D and the archive now holds A D. Putting B at 1 gives A B D, then C
  // at 2 gives A B C D; with C first the result would be A B D C. A place beyond the end is cut
  // down to the end, so the insertion point stays valid.
  for (auto& [place, piece] : putBack)
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(std::min(place, pieces.size())), std::move(piece));
  return pieces;
}

// Must count the same layout that Write produces: header, data, and one directory entry a piece.
// The sum is kept in 64 bits and checked here, before Write narrows offsets and lengths to 32
// bits.
base::Result<std::int64_t> SizeOf(const fs::path& path, const std::vector<Piece>& pieces) {
  std::int64_t size = slf::kHeaderSize;
  for (const Piece& p : pieces) size += p.length + slf::kEntrySize;
  if (size > slf::kMaxArchiveSize)
    return base::Status::Fail(ErrorKind::TooLarge, Reason::ArchiveTooLarge).In(path).With({size});
  return size;
}

// Lays the file out as header, then the data in the order of pieces, then the directory. Pieces of
// 10 and 20 bytes start at kHeaderSize and kHeaderSize + 10, and the directory at kHeaderSize +
// 30.
base::Status Write(slf::Archive& archive, const std::vector<Piece>& pieces, base::File& out) {
  std::vector<std::uint8_t> header(static_cast<std::size_t>(slf::kHeaderSize));
  // Starts from the old header so that its other fields carry over; both counts must be set, as
  // they repeat the same number.
  slf::SlfHeader h = archive.header();
  h.EntryCount = static_cast<std::int32_t>(pieces.size());
  h.EntryCountCopy = h.EntryCount;
  h.Serialize(header.data());
  if (base::Status st = out.WriteAt(0, header.data(), header.size()); !st) return st;
  std::int64_t position = slf::kHeaderSize;
  std::vector<std::uint8_t> directory;
  for (const Piece& p : pieces) {
    slf::SlfEntry entry = p.from ? archive.Entry(*p.from).Copy()
                                 : slf::SlfEntry::Make(p.name, 0, static_cast<std::int32_t>(p.length));
    if (!p.from) entry.EntryTail = p.tail;
    // Set for both kinds of entry: a copied one still holds the offset from the old file, and a
    // new one was made with 0.
    entry.DataOffset = static_cast<std::int32_t>(position);
    if (p.from && !p.patched) {
      const base::Status st = archive.ReadMember(archive.Entry(*p.from), [&](std::int64_t done, auto chunk) {
        // done is the chunk's offset within the member, so a large member is copied in parts
        // without being held whole.
        return out.WriteAt(position + done, chunk.data(), chunk.size());
      });
      if (!st) return st;
    } else if (base::Status st = out.WriteAt(position, p.bytes.data(), p.bytes.size()); !st) {
      return st;
    }
    position += p.length;
    const std::size_t at = directory.size();
    directory.resize(at + static_cast<std::size_t>(slf::kEntrySize));
    entry.Serialize(directory.data() + at);
  }
  return out.WriteAt(position, directory.data(), directory.size());
}

// The original member or text a change expected, from the kept original, and where the member stood there.
base::Status FromOriginal(slf::Archive& original, const Change& change, Change& reverse, Placement& placement) {
  const bool text = change.kind == ChangeKind::Text;
  const std::string member = text ? FieldOf(change.archive, change.target)->field.memberCp1251 : change.target;
  const auto index = original.Find(member);
  if (!index) return Why(Reason::ModOriginalDiffers).In(original.path()).Member(member);
  // The index counts all entries of the original, later ones of a repeated name included, which is
  // how NewForm counts places too.
  placement = {*index, original.Entry(*index).Copy().EntryTail};
  auto bytes = MemberBytes(original, original.Entry(*index));
  if (!bytes) return bytes.status();
  if (text) {
    const po::TextField* field = FieldOf(change.archive, change.target);
    const auto start = static_cast<std::size_t>(field->field.offset);
    if (field->field.offset < 0 || start + field->field.length + 2 > bytes->size())
      return Why(Reason::ModOriginalDiffers).In(original.path()).Member(member);
    reverse.textCp1251 = edt::DecodeField(bytes->data() + start, field->field.length);
    if (base::Sha256Of(reverse.textCp1251) != change.expected)
      return Why(Reason::ModOriginalDiffers).In(original.path()).Member(member);
  } else {
    if (base::Sha256Of(*bytes) != change.expected)
      return Why(Reason::ModOriginalDiffers).In(original.path()).Member(member);
    reverse.bytes = std::move(*bytes);
  }
  return base::Status::Ok();
}

}  // namespace

// Conflicts do not make this fail: they are gathered from all archives, so the caller can show
// them together. Only an archive that cannot be located, opened or read ends it early.
base::Result<Plan> PlanChanges(const fs::path& gameDir, const std::vector<Change>& changes) {
  Plan plan;
  std::map<fs::path, std::size_t> index;
  for (const Change& c : changes) {
    auto path = LocateArchive(gameDir, c.archive);
    if (!path) return path.status();
    // Keyed by the canonical path, so two spellings of one file share one ArchiveWork, under the
    // name seen first. The value offered is the index a new entry will get: with two archives
    // listed, a third gets 2.
    auto [it, fresh] = index.try_emplace(*path, plan.archives.size());
    if (fresh) plan.archives.push_back({c.archive, *path, {}, {}, 0});
    plan.archives[it->second].changes.push_back(&c);
  }
  for (ArchiveWork& work : plan.archives) {
    auto archive = slf::Archive::Open(work.path, slf::Access::Read);
    if (!archive) return archive.status();
    if (archive->shortFile())
      return base::Status::Fail(ErrorKind::NotFound, Reason::ModArchiveMissing).In(work.path).Member(work.nameCp1251);
    auto examined = Examine(*archive, work.changes);
    if (!examined) return examined.status();
    work.toDo = std::move(examined->toDo);
    work.inPlace = examined->inPlace;
    for (Conflict& c : examined->conflicts) plan.conflicts.push_back(std::move(c));
  }
  return plan;
}

namespace {

Outcome Put(const fs::path& gameDir, const std::vector<Change>& changes, const base::BackupStore* store,
            const Placements& placed) {
  Outcome outcome;
  auto plan = PlanChanges(gameDir, changes);
  if (!plan) {
    outcome.status = plan.status();
    return outcome;
  }
  // Moved into outcome before any pointer to its parts is taken; the callbacks below point into
  // outcome.plan until the commit is over.
  outcome.plan = std::move(*plan);
  if (!outcome.plan.conflicts.empty()) {
    // The status carries only the first conflict; the others remain in the plan.
    outcome.status = outcome.plan.conflicts.front().why;
    return outcome;
  }
  std::vector<slf::NewArchive> archives;
  for (const ArchiveWork& work : outcome.plan.archives) {
    // An archive with nothing to do is neither kept in the store nor rewritten.
    if (work.toDo.empty()) continue;
    if (store) {
      // Must come before the commit, since afterwards the file at this path is no longer the
      // original.
      if (auto kept = slf::KeepOriginal(*store, work.path); !kept) {
        outcome.status = kept.status();
        return outcome;
      }
    }
    auto archive = slf::Archive::Open(work.path, slf::Access::Read);
    if (!archive) {
      outcome.status = archive.status();
      return outcome;
    }
    // These pieces serve only to give the size and to bring out errors before the commit begins;
    // the callback builds its own.
    auto pieces = NewForm(*archive, work.toDo, placed);
    auto size = pieces ? SizeOf(work.path, *pieces) : base::Result<std::int64_t>(pieces.status());
    if (!size) {
      outcome.status = size.status();
      return outcome;
    }
    // The archive is examined again under its writer's lock: what counts is what it holds then.
    const std::vector<const Change*>* all = &work.changes;
    archives.push_back(
        {work.path, *size, false, [all, &placed, path = work.path](slf::Archive* current, base::File& out) {
           if (!current) return base::Status::Fail(ErrorKind::Damaged).In(path);
           auto examined = Examine(*current, *all);
           if (!examined) return examined.status();
           if (!examined->conflicts.empty()) return examined->conflicts.front().why;
           auto pieces = NewForm(*current, examined->toDo, placed);
           if (!pieces) return pieces.status();
           if (auto size = SizeOf(path, *pieces); !size) return size.status();
           return Write(*current, *pieces, out);
         }});
  }
  // Everything is in place already, so no commit is started and done stays empty.
  if (archives.empty()) return outcome;
  slf::CommitResult committed = slf::CommitArchives(archives);
  outcome.status = committed.status;
  outcome.done = std::move(committed.done);
  return outcome;
}

}  // namespace

Outcome PutChanges(const fs::path& gameDir, const std::vector<Change>& changes, const base::BackupStore* store) {
  // Without placements, added members go to the end of the archive and new entries get a zero
  // tail.
  return Put(gameDir, changes, store, {});
}

Outcome PutChanges(const fs::path& gameDir, const Reversal& reversal) {
  Placements placed;
  // Placements are looked up by the address of a change, so Put must be given this very vector.
  // With a copy no address would match, and members put back would land at the end.
  for (const auto& [k, placement] : reversal.placements) placed.emplace(&reversal.changes[k], placement);
  // No store is passed, so nothing is kept on the way back: the archive holds the mod's changes at
  // this point and is not an original.
  return Put(gameDir, reversal.changes, nullptr, placed);
}

base::Result<Reversal> ReverseChanges(const fs::path& gameDir, const Mod& mod, const base::BackupStore& store) {
  Reversal reverse;
  std::map<fs::path, std::optional<slf::Archive>> originals;
  for (const Change& c : mod.changes) {
    auto path = LocateArchive(gameDir, c.archive);
    if (!path) return path.status();
    // Each original is opened at its first change and reused for the later ones of the same
    // archive.
    auto& original = originals[*path];
    if (!original) {
      auto backup = store.Find(*path);
      if (!backup) return backup.status();
      if (!*backup) return base::Status::Fail(ErrorKind::NotFound, Reason::NoBackup).In(*path);
      auto opened = slf::Archive::Open((*backup)->copy, slf::Access::Read);
      if (!opened) return opened.status();
      original.emplace(std::move(*opened));
    }
    Change r;
    r.archive = c.archive;
    r.target = c.target;
    // Swapping the digests turns the change around. A member replaced from A to B now expects B
    // and results in A; one added as B expects B and results in no member, which fits Deleted.
    r.expected = c.result;
    r.result = c.expected;
    switch (c.kind) {
      case ChangeKind::Added:
        r.kind = ChangeKind::Deleted;
        break;
      case ChangeKind::Deleted:
        r.kind = ChangeKind::Added;
        break;
      case ChangeKind::Replaced:
        r.kind = ChangeKind::Replaced;
        break;
      case ChangeKind::Text:
        r.kind = ChangeKind::Text;
        break;
    }
    // Deleting needs no content, so the original is consulted only for members and texts that come
    // back.
    if (r.kind != ChangeKind::Deleted) {
      Placement placement;
      if (base::Status st = FromOriginal(*original, c, r, placement); !st) return st;
      // The size is the index r gets from the push_back below, so this line has to come before it.
      // Texts are written into an entry that stays where it is and need no placement.
      if (r.kind != ChangeKind::Text) reverse.placements.emplace(reverse.changes.size(), placement);
    }
    reverse.changes.push_back(std::move(r));
  }
  return reverse;
}

}  // namespace mod
