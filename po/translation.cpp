/*
 * Links the game's text fields with PO catalogues: it lists the fields once, reads and searches
 * their texts, exports them, checks a translated catalogue and writes the accepted texts back. The
 * list from TextFields is the common ground, as texts travel as vectors in its order and a
 * position in it identifies a field. An import goes from the parsed Catalogue through
 * CheckCatalogue, which sorts entries into problems and translations, to ApplyTranslations, which
 * itself checks nothing again. All access to archives goes through ByArchive, so fields in the
 * same file are handled in one call.
 */
#include "po/translation.h"

#include <algorithm>
#include <map>

#include "base/file.h"
#include "base/path.h"
#include "base/replace.h"
#include "base/text.h"
#include "edt/edt.h"
#include "tables/tables.h"

namespace po {
namespace {

// The typing limits are kept apart from the stored field lengths: CheckCatalogue measures a text
// against the limit, but encodes it with the length.
constexpr std::size_t kBioLimit = tables::kBioTypingLimit;
constexpr std::size_t kExtraLimit = tables::kExtraTypingLimit;
constexpr std::size_t kNameLimit = tables::kNameTypingLimit;
constexpr std::size_t kDescLimit = tables::kDescTypingLimit;

// Builds the list in the order that every vector of texts follows; a changed order changes what
// each position means.
std::vector<TextField> MakeTextFields() {
  std::vector<TextField> fields;
  const auto roster = tables::MercRoster();
  for (std::size_t i = 0; i < roster.size(); ++i) {
    const auto merc = tables::DeriveMerc(static_cast<int>(i));
    if (!merc) continue;
    // The number is the roster position, not a running count, so a skipped entry leaves a gap and
    // the contexts after it stay the same.
    const std::string stem = "merc/" + std::to_string(i) + "/";
    fields.push_back(
        {stem + "bio", tables::kMercTextArchive, {merc->textMember, merc->bioOffset, tables::kBioLength}, kBioLimit});
    // Not every mercenary has an extra text, so positions in the list cannot be computed from the
    // roster index.
    if (merc->extraOffset) {
      fields.push_back({stem + "extra",
                        tables::kMercTextArchive,
                        {merc->textMember, *merc->extraOffset, tables::kExtraLength},
                        kExtraLimit});
    }
  }
  const std::string member(tables::kWeaponTextMember);
  for (std::size_t i = 0; i < tables::WeaponCatalogue().size(); ++i) {
    const auto weapon = tables::DeriveWeapon(static_cast<int>(i));
    const std::string stem = "weapon/" + std::to_string(i) + "/";
    fields.push_back({stem + "short",
                      tables::kWeaponTextArchive,
                      {member, weapon->shortNameOffset, tables::kNameLength},
                      kNameLimit});
    fields.push_back(
        {stem + "full", tables::kWeaponTextArchive, {member, weapon->longNameOffset, tables::kNameLength}, kNameLimit});
    fields.push_back(
        {stem + "desc", tables::kWeaponTextArchive, {member, weapon->descOffset, tables::kDescLength}, kDescLimit});
  }
  return fields;
}

// The fields grouped by the file their archive is on this system: the two spellings of the
// text archive name one file wherever names ignore case (and where the game folder's
// lookup finds it whatever the case).
std::map<std::filesystem::path, std::vector<std::size_t>> ByArchive(const std::filesystem::path& gameDir,
                                                                    const std::vector<const TextField*>& fields) {
  // The numbers are positions in the fields passed in, which for ApplyTranslations are positions
  // among the translations, not in TextFields().
  std::map<std::filesystem::path, std::vector<std::size_t>> groups;
  // Remembers the path for each spelling, so that the file system is asked once per spelling and
  // not once per field.
  std::map<std::string_view, std::filesystem::path> resolved;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto [it, fresh] = resolved.try_emplace(fields[i]->archive);
    if (fresh) {
      it->second = base::ResolveGamePath(gameDir, fields[i]->archive);
      std::error_code ec;
      const auto canonical = std::filesystem::weakly_canonical(it->second, ec);
      // Canonical paths let different spellings of one file fall into one group; if that fails,
      // the resolved path serves as the key.
      if (!ec) it->second = canonical;
    }
    groups[it->second].push_back(i);
  }
  return groups;
}

std::string CharacterAt(std::string_view utf8, std::size_t start, std::size_t end) {
  return std::string(utf8.substr(start, end - start));
}

// A control code named so that a message can show it: C0 codes and DEL as their pictures,
// the C1 codes by their number.
std::string Visible(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F) {
    const char code = static_cast<char>(cp);
    return base::Cp1251ToShownUtf8(std::string_view(&code, 1));
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Two hex digits are enough, as only codes up to 0x9F get here: 0x85 gives U+0085.
  return std::string("U+00") + kHex[(cp >> 4) & 0xF] + kHex[cp & 0xF];
}

// A text as a search compares it: letters small, ё as е (Windows-1251 keeps one byte a letter).
std::string SearchForm(std::string_view cp1251) {
  constexpr char kSmallYo = '\xB8';
  constexpr char kSmallYe = '\xE5';
  // Folding comes first, so that a capital Ё is already small when the replacement looks for it.
  // One byte replaces one byte, which keeps positions valid for FindTexts.
  std::string folded = base::FoldCp1251(cp1251);
  std::replace(folded.begin(), folded.end(), kSmallYo, kSmallYe);
  return folded;
}

// CheckCatalogue asks this before converting, so a tab or line break is named as a control
// character and never stored.
bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

// Built on the first call and never changed afterwards, so pointers to its elements stay valid;
// Translation keeps such pointers and CheckCatalogue computes positions from them.
const std::vector<TextField>& TextFields() {
  static const std::vector<TextField> fields = MakeTextFields();
  return fields;
}

// Compares the context exactly, case included; null when no field has it.
const TextField* FindTextField(std::string_view context) {
  for (const TextField& f : TextFields()) {
    if (f.context == context) return &f;
  }
  return nullptr;
}

// The cap is 16 MiB, 16777216 bytes.
base::Result<std::string> ReadTranslationFile(const std::filesystem::path& file) {
  // Far more than a catalogue of the game's texts can take.
  constexpr std::int64_t kMostBytes = std::int64_t{16} << 20;
  return base::ReadFileWhole(file, kMostBytes);
}

base::Result<std::vector<std::string>> ReadGameTexts(const std::filesystem::path& gameDir) {
  const std::vector<TextField>& all = TextFields();
  std::vector<const TextField*> fields;
  // Every field in list order, so the positions ByArchive returns fit all and texts alike.
  for (const TextField& f : all) fields.push_back(&f);
  std::vector<std::string> texts(all.size());
  for (const auto& [archive, indexes] : ByArchive(gameDir, fields)) {
    std::vector<edt::FieldRef> refs;
    for (std::size_t i : indexes) refs.push_back(all[i].field);
    auto read = edt::ReadEdtTexts(archive, refs);
    // One unreadable archive fails the whole call; no partial list is returned.
    if (!read) return read.status();
    // The texts come back in the order of refs, so the k-th belongs to the field at indexes[k].
    for (std::size_t k = 0; k < indexes.size(); ++k) texts[indexes[k]] = std::move((*read)[k]);
  }
  return texts;
}

std::vector<TextHit> FindTexts(std::span<const std::string> textsCp1251, std::string_view whatCp1251) {
  const std::string what = SearchForm(whatCp1251);
  std::vector<TextHit> hits;
  for (std::size_t i = 0; i < textsCp1251.size(); ++i) {
    // The match is found in the folded text but reported for the original, which works because
    // both have the same length. An empty search text matches every field at position 0 with
    // length 0.
    const std::size_t at = SearchForm(textsCp1251[i]).find(what);
    if (at != std::string::npos) hits.push_back({i, at, what.size()});
  }
  return hits;
}

std::string ExportCatalogue(const std::vector<std::string>& textsCp1251,
                            const std::function<std::string(std::size_t limit)>& limitComment) {
  const std::vector<TextField>& all = TextFields();
  std::vector<Outgoing> entries;
  entries.reserve(all.size());
  // Stops at the shorter of the two lists, so a short vector of texts exports only the first
  // fields.
  for (std::size_t i = 0; i < all.size() && i < textsCp1251.size(); ++i) {
    entries.push_back({all[i].context, base::Cp1251ToUtf8(textsCp1251[i]), {limitComment(all[i].limit)}});
  }
  return Write(entries);
}

Checked CheckCatalogue(const Catalogue& catalogue, std::span<const std::string> currentCp1251) {
  Checked checked;
  std::map<std::string_view, bool> seen;
  for (const Entry& entry : catalogue.entries) {
    // Untranslated and doubtful entries are not the import's business at all.
    if (entry.translation.empty() || entry.fuzzy) continue;
    // Line and context are filled in up front, so that whichever check fails reports where the
    // entry is.
    EntryProblem problem;
    problem.line = entry.line;
    problem.context = entry.context;
    const TextField* field = entry.hasContext ? FindTextField(entry.context) : nullptr;
    if (!field) {
      problem.problem = Problem::UnknownContext;
      checked.problems.push_back(problem);
      continue;
    }
    // The parser refuses only a repeated pair of context and msgid; this catches one context under
    // different msgids. The field counts as seen even if its first entry turns out to be bad.
    if (!seen.emplace(field->context, true).second) {
      problem.problem = Problem::RepeatedContext;
      checked.problems.push_back(problem);
      continue;
    }

    // Character by character: the first that cannot be stored is the one named.
    std::string cp1251;
    bool bad = false;
    const std::string& text = entry.translation;
    for (std::size_t i = 0; i < text.size() && !bad;) {
      const std::size_t start = i;
      const auto cp = base::NextCodePoint(text, i);  // the parser let only valid UTF-8 through
      if (!cp) break;
      if (IsControl(*cp)) {
        problem.problem = Problem::ControlCharacter;
        problem.characterUtf8 = Visible(*cp);
        bad = true;
      } else if (const auto code = base::UnicodeToCp1251(*cp)) {
        cp1251 += static_cast<char>(*code);
      } else {
        problem.problem = Problem::NotInCp1251;
        // NextCodePoint has moved i past the character, so start to i spans all its bytes.
        problem.characterUtf8 = CharacterAt(text, start, i);
        bad = true;
      }
    }
    // The field points into the vector of TextFields(), so the difference is its position there.
    const auto index = static_cast<std::size_t>(field - TextFields().data());
    // Comes after the conversion, since it compares Windows-1251 bytes, and before the length
    // check. Without current texts the index test fails and nothing is skipped.
    if (!bad && index < currentCp1251.size() && currentCp1251[index] == cp1251) continue;
    // One byte is one character in Windows-1251, so the size is the character count.
    if (!bad && cp1251.size() > field->limit) {
      problem.problem = Problem::TooLong;
      problem.limit = field->limit;
      problem.count = cp1251.size();
      bad = true;
    }
    if (!bad) {
      // A trial of what the game's file would give back: the text is encoded and decoded in
      // memory, and any difference refuses it.
      const std::string stored = edt::EncodeField(cp1251, field->field.length);
      const std::string back =
          edt::DecodeField(reinterpret_cast<const std::uint8_t*>(stored.data()), field->field.length);
      if (back != cp1251) {
        std::size_t same = 0;
        while (same < back.size() && same < cp1251.size() && back[same] == cp1251[same]) ++same;
        problem.problem = Problem::WouldChange;
        // If "abc" came back as "ab", two characters would agree, the place would be 3 and the
        // character "c".
        problem.limit = same + 1;
        problem.characterUtf8 = base::Cp1251ToUtf8(std::string_view(cp1251).substr(same, 1));
        bad = true;
      }
    }
    if (bad) {
      checked.problems.push_back(std::move(problem));
    } else {
      checked.translations.push_back({field, std::move(cp1251)});
    }
  }
  return checked;
}

// Expects translations that CheckCatalogue let through, each with a field that is not null.
base::Result<std::size_t> ApplyTranslations(const std::filesystem::path& gameDir,
                                            const std::vector<Translation>& translations) {
  std::vector<const TextField*> fields;
  for (const Translation& t : translations) fields.push_back(t.field);
  std::size_t written = 0;
  for (const auto& [archive, indexes] : ByArchive(gameDir, fields)) {
    std::vector<edt::FieldChange> changes;
    // ByArchive was given one field per translation in the same order, so its positions index
    // translations directly.
    for (std::size_t i : indexes) changes.push_back({translations[i].field->field, translations[i].textCp1251});
    auto n = edt::WriteEdtTexts(archive, changes);
    if (!n) return n.status();
    written += *n;
  }
  return written;
}

namespace {

// The groups' keys are unique, so each archive appears once, in path order.
std::vector<std::filesystem::path> ArchivesOf(const std::filesystem::path& gameDir,
                                              const std::vector<const TextField*>& fields) {
  std::vector<std::filesystem::path> archives;
  for (const auto& group : ByArchive(gameDir, fields)) archives.push_back(group.first);
  return archives;
}

}  // namespace

std::vector<std::filesystem::path> TextArchives(const std::filesystem::path& gameDir) {
  std::vector<const TextField*> fields;
  for (const TextField& f : TextFields()) fields.push_back(&f);
  return ArchivesOf(gameDir, fields);
}

// Uses the same grouping as ApplyTranslations, so the paths match those it writes to; the archives
// themselves are not read.
std::vector<std::filesystem::path> ArchivesChanged(const std::filesystem::path& gameDir,
                                                   const std::vector<Translation>& translations) {
  std::vector<const TextField*> fields;
  for (const Translation& t : translations) fields.push_back(t.field);
  return ArchivesOf(gameDir, fields);
}

}  // namespace po
