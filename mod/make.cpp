/*
 * Makes a mod by comparing kept originals with the archives now in the game folder. MakeMod picks
 * the backups that belong to gameDir, and Diff appends each archive's changes to one shared list:
 * deleted members first, then added and altered ones in the current order. For an altered member
 * Diff asks TextChanges for small text changes and falls back on the whole new bytes when it gives
 * nothing. An empty expected digest marks a member that was not there, an empty result one that is
 * gone.
 */
#include "mod/make.h"

#include <cstring>
#include <map>

#include "base/path.h"
#include "base/text.h"
#include "edt/edt.h"
#include "mod/members.h"
#include "slf/archive.h"

namespace mod {
namespace {

namespace fs = std::filesystem;

// The archive's path below the game folder as a mod names it, or nothing when it lies
// elsewhere (or has a name Windows-1251 cannot hold).
std::optional<std::string> GameRelative(const fs::path& canonicalGame, const fs::path& archive) {
  const fs::path relative = archive.lexically_relative(canonicalGame);
  // An archive outside the folder starts with "..", and one on another root gives an empty path;
  // neither can be named by a mod.
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  std::string joined;
  for (const fs::path& part : relative) {
    auto cp1251 = base::Utf8ToCp1251(base::PathToUtf8(part));
    if (!cp1251) return std::nullopt;
    // Parts are joined with backslashes whatever the platform uses: Data/a.slf becomes Data\a.slf.
    joined += (joined.empty() ? "" : "\\") + *cp1251;
  }
  return joined;
}

// The text fields of member, when the bytes differ only inside them and each new text is
// one a translation could carry: the changes they make. Nothing otherwise.
std::optional<std::vector<Change>> TextChanges(const std::string& archive, std::string_view member,
                                               const std::vector<std::uint8_t>& before,
                                               const std::vector<std::uint8_t>& after) {
  // Texts are written in place and cannot change a member's length, so a different size rules them
  // out at once.
  if (before.size() != after.size()) return std::nullopt;
  std::vector<const po::TextField*> fields;
  for (const po::TextField& f : po::TextFields()) {
    // A field that runs past the member's end holds no text of the member's to change.
    const bool inside = f.field.offset >= 0 &&
                        static_cast<std::size_t>(f.field.offset) + f.field.length + 2 <= after.size();
    if (inside && FieldOf(archive, f.context) && base::EqualsIgnoreCaseCp1251(f.field.memberCp1251, member))
      fields.push_back(&f);
  }
  if (fields.empty()) return std::nullopt;
  // Marks the bytes that texts may account for: offset 100 with length 78 covers bytes 100 to 179.
  // One differing byte outside the marks means text changes alone cannot rebuild the member.
  std::vector<bool> inField(after.size(), false);
  for (const po::TextField* f : fields) {
    const auto start = static_cast<std::size_t>(f->field.offset), end = start + f->field.length + 2;
    for (std::size_t i = start; i < end; ++i) inField[i] = true;
  }
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (before[i] != after[i] && !inField[i]) return std::nullopt;
  }
  std::vector<Change> changes;
  for (const po::TextField* f : fields) {
    const auto start = static_cast<std::size_t>(f->field.offset);
    const std::string old = edt::DecodeField(before.data() + start, f->field.length);
    const std::string now = edt::DecodeField(after.data() + start, f->field.length);
    if (old == now) continue;
    // The field's bytes must be what writing the text gives, or the text would not carry them.
    const std::string stored = edt::EncodeField(now, f->field.length);
    // One field that fails gives up the text form for the whole member, even if others passed,
    // because a mix would not reproduce its bytes.
    if (std::memcmp(stored.data(), after.data() + start, stored.size()) != 0 || !TextFits(*f, now)) return std::nullopt;
    Change c;
    c.kind = ChangeKind::Text;
    c.archive = archive;
    c.target = f->context;
    c.expected = base::Sha256Of(old);
    c.result = base::Sha256Of(now);
    c.textCp1251 = now;
    changes.push_back(std::move(c));
  }
  return changes;
}

base::Status Diff(const std::string& archiveName, const fs::path& originalPath, const fs::path& currentPath,
                  std::vector<Change>& changes) {
  auto original = slf::Archive::Open(originalPath, slf::Access::Read);
  if (!original) return original.status();
  auto current = slf::Archive::Open(currentPath, slf::Access::Read);
  if (!current) return current.status();
  // The first member of a name is the one every lookup finds.
  const auto firsts = [](const slf::Archive& a) {
    // try_emplace leaves an existing key alone, so the lowest index of each folded name is kept.
    std::map<std::string, std::size_t> found;
    for (std::size_t i = 0; i < a.EntryCount(); ++i) found.try_emplace(base::FoldCp1251(a.Entry(i).name()), i);
    return found;
  };
  const auto before = firsts(*original), after = firsts(*current);

  for (std::size_t i = 0; i < original->EntryCount(); ++i) {
    const slf::EntryView entry = original->Entry(i);
    const std::string key = base::FoldCp1251(entry.name());
    // With members A, B and a, the key of the third maps to index 0, not 2, so it is skipped as a
    // later duplicate. The same test guards the second loop.
    if (before.at(key) != i || after.contains(key)) continue;
    auto digest = MemberDigest(*original, entry);
    if (!digest) return digest.status();
    changes.push_back({ChangeKind::Deleted, archiveName, std::string(entry.name()), *digest, std::nullopt, {}, {}});
  }
  for (std::size_t i = 0; i < current->EntryCount(); ++i) {
    const slf::EntryView entry = current->Entry(i);
    const std::string key = base::FoldCp1251(entry.name());
    if (after.at(key) != i) continue;
    auto now = MemberBytes(*current, entry);
    if (!now) return now.status();
    const auto was = before.find(key);
    if (was == before.end()) {
      // Elements of a braced list are evaluated left to right, so the digest is taken before the
      // bytes are moved out. Keep that order here and in the Replaced change below.
      changes.push_back({ChangeKind::Added,
                         archiveName,
                         std::string(entry.name()),
                         std::nullopt,
                         base::Sha256Of(*now),
                         std::move(*now),
                         {}});
      continue;
    }
    const slf::EntryView old = original->Entry(was->second);
    // Different lengths already prove a change. With equal lengths the digests decide, so the old
    // bytes are loaded only for members that did change.
    if (old.dataLength() == entry.dataLength()) {
      auto oldDigest = MemberDigest(*original, old);
      if (!oldDigest) return oldDigest.status();
      if (*oldDigest == base::Sha256Of(*now)) continue;
    }
    auto oldBytes = MemberBytes(*original, old);
    if (!oldBytes) return oldBytes.status();
    if (auto texts = TextChanges(archiveName, entry.name(), *oldBytes, *now)) {
      for (Change& c : *texts) changes.push_back(std::move(c));
      continue;
    }
    changes.push_back({ChangeKind::Replaced,
                       archiveName,
                       std::string(entry.name()),
                       base::Sha256Of(*oldBytes),
                       base::Sha256Of(*now),
                       std::move(*now),
                       {}});
  }
  return base::Status::Ok();
}

}  // namespace

// Backups of other game folders in the same store are passed over. A failure in any archive ends
// the whole, so no partly filled mod is returned.
base::Result<Mod> MakeMod(const fs::path& gameDir, const base::BackupStore& store, std::string titleCp1251,
                          std::string authorCp1251) {
  auto game = base::CanonicalArchivePath(gameDir);
  if (!game) return game.status();
  auto backups = store.List();
  if (!backups) return backups.status();
  Mod mod;
  mod.titleCp1251 = std::move(titleCp1251);
  mod.authorCp1251 = std::move(authorCp1251);
  bool anyOriginal = false;
  for (const base::Backup& backup : *backups) {
    const auto name = GameRelative(*game, backup.archive);
    if (!name || !IsSafeArchivePath(*name)) continue;
    std::error_code ec;
    // An archive no longer in the game has nothing to compare with and adds no changes, not even
    // deletions.
    if (!fs::is_regular_file(backup.archive, ec)) continue;
    // Set before the comparison, to tell a folder without usable originals from one whose archives
    // match theirs.
    anyOriginal = true;
    if (base::Status st = Diff(*name, backup.copy, backup.archive, mod.changes); !st) return st;
  }
  if (!anyOriginal) return base::Status::Fail(base::ErrorKind::NotFound, base::Reason::ModNoOriginals).In(gameDir);
  if (mod.changes.empty())
    return base::Status::Fail(base::ErrorKind::NotFound, base::Reason::ModNothingChanged).In(gameDir);
  return mod;
}

}  // namespace mod
