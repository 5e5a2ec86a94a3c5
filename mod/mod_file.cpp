/*
 * Turns a Mod into the bytes of an SLF archive and back, and holds the checks that decide whether
 * such bytes are accepted. Parse works from the outside in: header and directory ranges first,
 * then the list line by line through ParseChange, then clashes between changes, then the carried
 * bytes against their digests. Serialize lays out header, list, carried bytes and directory, and
 * runs Parse on the outcome before returning it. Both sides rely on the same words, field order
 * and member order, so a change to one must be made in the other.
 */
#include "mod/mod_file.h"

#include <charconv>
#include <map>
#include <set>

#include "base/path.h"
#include "base/replace.h"
#include "base/text.h"
#include "po/po_file.h"
#include "po/translation.h"
#include "slf/extract.h"
#include "slf/format.h"

namespace mod {
namespace {

using base::ErrorKind;
using base::Reason;

constexpr std::string_view kMagic = "k2mod";
// Fills the digest field that a kind has no use for: the expected one of an add, the result of a
// delete.
constexpr std::string_view kNone = "-";

base::Status Refused(Reason reason, std::size_t line = 0) {
  base::Status st = base::Status::Fail(ErrorKind::Damaged, reason);
  if (line > 0) st.With({static_cast<std::int64_t>(line)});
  return st;
}

// Empty parts are kept, so n separators give n + 1 parts and an empty line gives one empty part.
// The views point into the caller's text and must not outlive it.
std::vector<std::string_view> Split(std::string_view line, char by) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == by) {
      parts.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string DigestField(const std::optional<base::Digest>& digest) {
  return digest ? base::DigestToHex(*digest) : std::string(kNone);
}

bool CarriesBytes(ChangeKind kind) { return kind == ChangeKind::Added || kind == ChangeKind::Replaced; }

std::optional<ChangeKind> KindOf(std::string_view word) {
  for (ChangeKind kind : {ChangeKind::Added, ChangeKind::Replaced, ChangeKind::Deleted, ChangeKind::Text}) {
    if (word == KindWord(kind)) return kind;
  }
  return std::nullopt;
}

// One line of the list as a change, its new bytes still to come.
base::Result<Change> ParseChange(std::string_view line, std::size_t number) {
  const std::vector<std::string_view> fields = Split(line, '\t');
  const auto kind = fields.empty() ? std::nullopt : KindOf(fields[0]);
  // A text line has a sixth field, the text itself. A tab inside that text would make a seventh,
  // so such a line is refused here.
  if (!kind || fields.size() != (*kind == ChangeKind::Text ? 6u : 5u)) return Refused(Reason::ModBadLine, number);
  Change change;
  change.kind = *kind;
  change.archive = std::string(fields[1]);
  change.target = std::string(fields[2]);
  const bool expects = *kind != ChangeKind::Added, puts = *kind != ChangeKind::Deleted;
  if (expects) change.expected = base::DigestFromHex(fields[3]);
  if (puts) change.result = base::DigestFromHex(fields[4]);
  // A needed digest must have been read, and an unneeded one must be exactly "-": an add with a
  // digest in the expected field is refused, and so is a delete with "-" there.
  if ((expects != change.expected.has_value()) || (!expects && fields[3] != kNone) ||
      (puts != change.result.has_value()) || (!puts && fields[4] != kNone))
    return Refused(Reason::ModBadLine, number);
  if (!IsSafeArchivePath(change.archive)) return Refused(Reason::ModUnsafeArchive, number);
  if (*kind == ChangeKind::Text) {
    change.textCp1251 = std::string(fields[5]);
    const po::TextField* field = FieldOf(change.archive, change.target);
    if (!field || !TextFits(*field, change.textCp1251)) return Refused(Reason::ModTextRefused, number);
    // A text has no member of its own after the list, so its digest is checked here; those of
    // added and replaced members wait until Parse reaches their bytes.
    if (base::Sha256Of(change.textCp1251) != *change.result) return Refused(Reason::ModBytesDoNotMatch, number);
  } else if (!slf::OutputNames(change.target, true)) {
    return Refused(Reason::ModUnsafeMember, number);
  }
  return change;
}

// Folded, so names differing only in case count as one member. An archive path taken from a list
// line holds no line break, so the first one in the key marks where the path ends.
std::string MemberKey(std::string_view archive, std::string_view member) {
  return base::FoldCp1251(archive) + '\n' + base::FoldCp1251(member);
}

}  // namespace

const po::TextField* FieldOf(std::string_view archiveCp1251, std::string_view context) {
  const po::TextField* field = po::FindTextField(context);
  if (!field) return nullptr;
  // Leading separators are dropped because a change names its archive without them: "\Data\A.slf"
  // in the field matches "data\a.slf" in a change.
  std::string_view archive = field->archive;
  while (!archive.empty() && (archive.front() == '\\' || archive.front() == '/')) archive.remove_prefix(1);
  return base::EqualsIgnoreCaseCp1251(archive, archiveCp1251) ? field : nullptr;
}

// The same rules as a translation's.
bool TextFits(const po::TextField& field, const std::string& textCp1251) {
  // Runs the text through CheckCatalogue as a catalogue of one entry. Comparing the outcome with
  // the input also refuses a text that is accepted but comes back altered.
  po::Catalogue catalogue;
  po::Entry entry;
  entry.line = 1;
  entry.context = field.context;
  entry.hasContext = true;
  entry.translation = base::Cp1251ToUtf8(textCp1251);
  catalogue.entries.push_back(std::move(entry));
  const po::Checked checked = po::CheckCatalogue(catalogue);
  return checked.problems.empty() && checked.translations.size() == 1 &&
         checked.translations[0].textCp1251 == textCp1251;
}

// These words are part of the file format, and KindOf reads them back by exact match; changing one
// makes existing mod files unreadable.
std::string_view KindWord(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::Added:
      return "added";
    case ChangeKind::Replaced:
      return "replaced";
    case ChangeKind::Deleted:
      return "deleted";
    case ChangeKind::Text:
      return "text";
  }
  return {};
}

bool IsSafeArchivePath(std::string_view pathCp1251) {
  constexpr std::string_view kExtension = ".slf";
  // The length test comes first so that the subtraction cannot wrap; it also refuses a bare
  // ".slf", which has no name before the extension.
  if (pathCp1251.size() <= kExtension.size() ||
      base::FoldCp1251(pathCp1251.substr(pathCp1251.size() - kExtension.size())) != kExtension)
    return false;
  // Extraction takes a colon for a drive's separator; in an archive's path it is a stream or a drive.
  return pathCp1251.find(':') == std::string_view::npos && slf::OutputNames(pathCp1251, true).has_value();
}

base::Result<Mod> Parse(std::span<const std::uint8_t> bytes) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (size < slf::kHeaderSize) return Refused(Reason::ShorterThanHeader);
  const slf::SlfHeader header = slf::SlfHeader::Parse(bytes.data());
  if (header.EntryCount < 0) return Refused(Reason::NegativeEntryCount).With({header.EntryCount});
  // Computed in 64 bits, since a large entry count times the entry size would overflow 32. The
  // directory is the last dirSize bytes of the file.
  const std::int64_t dirSize = std::int64_t{header.EntryCount} * slf::kEntrySize;
  if (dirSize > size - slf::kHeaderSize) return Refused(Reason::EntriesDoNotFit).With({header.EntryCount, size});
  std::vector<slf::SlfEntry> entries;
  for (std::int32_t i = 0; i < header.EntryCount; ++i) {
    entries.push_back(slf::SlfEntry::Parse(bytes.data() + (size - dirSize) + std::int64_t{i} * slf::kEntrySize));
    const slf::SlfEntry& e = entries.back();
    // Widened before adding: an offset and a length both near 2^31 would otherwise overflow and
    // could pass the test.
    if (e.DataOffset < 0 || e.DataLength < 0 || std::int64_t{e.DataOffset} + e.DataLength > size)
      return Refused(Reason::MemberOutside).With({e.DataOffset, e.DataLength, size});
  }
  const auto memberBytes = [&](const slf::SlfEntry& e) {
    return bytes.subspan(static_cast<std::size_t>(e.DataOffset), static_cast<std::size_t>(e.DataLength));
  };
  if (entries.empty() || entries[0].NameText() != kManifestName) return Refused(Reason::ModNotAMod);
  const std::span<const std::uint8_t> listBytes = memberBytes(entries[0]);
  const std::string_view list(reinterpret_cast<const char*>(listBytes.data()), listBytes.size());

  // "a\nb\n" splits into "a", "b" and an empty part; that empty part shows the final line break is
  // there and is then removed.
  std::vector<std::string_view> lines = Split(list, '\n');
  // Every line ends in a line break: a list without its last one was cut short.
  if (lines.empty() || !lines.back().empty()) return Refused(Reason::ModBadLine, lines.size());
  lines.pop_back();
  Mod mod;
  const std::vector<std::string_view> first = lines.empty() ? std::vector<std::string_view>{} : Split(lines[0], '\t');
  if (first.size() != 2 || first[0] != kMagic) return Refused(Reason::ModNotAMod);
  // The number must fill its field: "1x" stops before the end and is refused, as is "0".
  const auto [end, ec] = std::from_chars(first[1].data(), first[1].data() + first[1].size(), mod.version);
  if (ec != std::errc() || end != first[1].data() + first[1].size() || mod.version < 1)
    return Refused(Reason::ModBadLine, 1);
  // Tested before the title and the changes, so the lines of a newer format are not judged by this
  // one's rules.
  if (mod.version > kFormatVersion) return Refused(Reason::ModNewerVersion).With({mod.version, kFormatVersion});
  const auto named = [&](std::size_t index, std::string_view key, std::string& value) {
    if (index >= lines.size()) return false;
    const std::vector<std::string_view> parts = Split(lines[index], '\t');
    if (parts.size() != 2 || parts[0] != key) return false;
    value = std::string(parts[1]);
    return true;
  };
  if (!named(1, "title", mod.titleCp1251)) return Refused(Reason::ModBadLine, 2);
  if (!named(2, "author", mod.authorCp1251)) return Refused(Reason::ModBadLine, 3);

  std::set<std::string> members, texts;
  std::map<std::string, std::size_t> changedMembers;  // replaced or deleted: a text inside them clashes
  std::vector<std::size_t> lineOf;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    auto change = ParseChange(lines[i], i + 1);
    if (!change) return change.status();
    const bool text = change->kind == ChangeKind::Text;
    // A text's context keeps its case, while member names are folded. Texts and members are kept
    // in separate sets, so each is checked for repeats among its own sort.
    const std::string key = text ? base::FoldCp1251(change->archive) + '\t' + change->target
                                 : MemberKey(change->archive, change->target);
    if (!(text ? texts : members).insert(key).second) return Refused(Reason::ModRepeatedChange, i + 1);
    if (change->kind == ChangeKind::Replaced || change->kind == ChangeKind::Deleted) changedMembers[key] = i + 1;
    lineOf.push_back(i + 1);
    mod.changes.push_back(std::move(*change));
  }
  // A separate pass, because a text may be listed before the line that replaces or deletes its
  // member.
  for (std::size_t k = 0; k < mod.changes.size(); ++k) {
    const Change& c = mod.changes[k];
    if (c.kind != ChangeKind::Text) continue;
    // Not null: ParseChange has already refused a text whose archive and context name no field.
    const po::TextField* field = FieldOf(c.archive, c.target);
    if (changedMembers.contains(MemberKey(c.archive, field->field.memberCp1251)))
      return Refused(Reason::ModTextInChangedMember, lineOf[k]);
  }

  // The new bytes, one member each, in the list's order, and nothing else.
  std::size_t next = 1;
  for (std::size_t k = 0; k < mod.changes.size(); ++k) {
    Change& c = mod.changes[k];
    if (!CarriesBytes(c.kind)) continue;
    if (next >= entries.size()) return Refused(Reason::ModBytesDoNotMatch, lineOf[k]);
    const std::span<const std::uint8_t> data = memberBytes(entries[next++]);
    if (base::Sha256Of(data) != *c.result) return Refused(Reason::ModBytesDoNotMatch, lineOf[k]);
    c.bytes.assign(data.begin(), data.end());
  }
  if (next != entries.size()) return Refused(Reason::ModBytesDoNotMatch, lines.size());
  return mod;
}

base::Result<std::vector<std::uint8_t>> Serialize(const Mod& mod) {
  std::string list = std::string(kMagic) + '\t' + std::to_string(mod.version) + '\n';
  // Nothing is escaped: a tab or line break in a title or author breaks the line's two fields, and
  // reading back at the end then fails.
  list += "title\t" + mod.titleCp1251 + '\n';
  list += "author\t" + mod.authorCp1251 + '\n';
  std::vector<const Change*> carried;
  for (const Change& c : mod.changes) {
    list += std::string(KindWord(c.kind)) + '\t' + c.archive + '\t' + c.target + '\t' + DigestField(c.expected) + '\t' +
            DigestField(c.result);
    if (c.kind == ChangeKind::Text) list += '\t' + c.textCp1251;
    list += '\n';
    if (CarriesBytes(c.kind)) carried.push_back(&c);
  }

  // The size is added up before the output is allocated. The limit of 2^30 also keeps the offsets,
  // lengths and entry count below within 32 bits.
  std::int64_t total = slf::kHeaderSize + static_cast<std::int64_t>(list.size());
  for (const Change* c : carried) total += static_cast<std::int64_t>(c->bytes.size());
  const auto count = static_cast<std::int64_t>(carried.size() + 1);
  total += count * slf::kEntrySize;
  if (total > kMostModBytes) return base::Status::Fail(ErrorKind::TooLarge, Reason::FileTooLarge).With({kMostModBytes});

  // The header's room comes first, so that out.size() is the file offset of whatever is appended
  // next.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(slf::kHeaderSize));
  slf::SlfHeader header;
  header.EntryCount = static_cast<std::int32_t>(count);
  header.EntryCountCopy = header.EntryCount;
  std::copy(kMagic.begin(), kMagic.end(), header.CatalogText.begin());
  header.Serialize(out.data());
  std::vector<slf::SlfEntry> entries;
  const auto put = [&](std::string_view name, std::span<const std::uint8_t> data) {
    // The entry is made before the data is appended, while out.size() is still the member's
    // offset.
    entries.push_back(
        slf::SlfEntry::Make(name, static_cast<std::int32_t>(out.size()), static_cast<std::int32_t>(data.size())));
    out.insert(out.end(), data.begin(), data.end());
  };
  put(kManifestName, std::span(reinterpret_cast<const std::uint8_t*>(list.data()), list.size()));
  for (std::size_t i = 0; i < carried.size(); ++i) put(std::to_string(i + 1), carried[i]->bytes);
  for (const slf::SlfEntry& e : entries) {
    const std::size_t at = out.size();
    // The resize may move the buffer, so the pointer to write at is taken only afterwards.
    out.resize(at + static_cast<std::size_t>(slf::kEntrySize));
    e.Serialize(out.data() + at);
  }
  // What is written must read back: a mod that its own reader refuses is never made.
  if (auto back = Parse(out); !back) return base::Status(back.status()).As(ErrorKind::InvalidArgument);
  return out;
}

base::Result<Mod> ReadModFile(const std::filesystem::path& file, base::Digest* digest) {
  auto bytes = base::ReadFileWhole(file, kMostModBytes);
  if (!bytes) return bytes.status();
  // Set before parsing, so the caller has the digest even of a file that is then refused; when the
  // read fails it is left untouched.
  if (digest) *digest = base::Sha256Of(*bytes);
  auto parsed = Parse(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (!parsed) return base::Status(parsed.status()).In(file);
  return parsed;
}

base::Status WriteModFile(const std::filesystem::path& file, const Mod& mod) {
  // Serialized and checked in full before the file is written, so a refused mod leaves a file
  // already there as it was.
  auto bytes = Serialize(mod);
  if (!bytes) return base::Status(bytes.status()).In(file);
  return base::WriteFileWhole(file, *bytes);
}

}  // namespace mod
