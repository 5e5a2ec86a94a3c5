#pragma once
// The game's texts as a translation catalogue: every text field of the mercenary and
// weapon tables, named by a context ("merc/<tree index>/bio", "merc/<tree index>/extra",
// "weapon/<position>/short", "weapon/<position>/full", "weapon/<position>/desc"), read out
// as a PO file and written back from one, all or nothing.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "edt/fields.h"
#include "po/po_file.h"

namespace po {

struct TextField {
  std::string context;
  std::string_view archive;  // game-relative, as the pages spell it
  edt::FieldRef field;
  std::size_t limit = 0;  // the characters the window's control lets one type
};

// Every text field, mercenaries first (tree order, biography before extra text), then the
// weapons in catalogue order (short name, full name, description).
const std::vector<TextField>& TextFields();
const TextField* FindTextField(std::string_view context);

// The bytes of a translation file, refused (TooLarge) beyond what any catalogue of these
// texts could need.
base::Result<std::string> ReadTranslationFile(const std::filesystem::path& file);

// The current text of every field of TextFields(), in its order (Windows-1251).
base::Result<std::vector<std::string>> ReadGameTexts(const std::filesystem::path& gameDir);

// Where a text holds what was looked for: the field's index in TextFields() and the byte
// range of the first match in its text.
struct TextHit {
  std::size_t field = 0;
  std::size_t position = 0;
  std::size_t length = 0;
};
// Every text that contains whatCp1251, without regard to case and with ё taken for е (as a
// reader types them), in the order of TextFields(); one hit per field, its first.
std::vector<TextHit> FindTexts(std::span<const std::string> textsCp1251, std::string_view whatCp1251);

// The PO file of those texts: the current text as msgid, an empty msgstr, and a comment
// that limitComment makes from the field's typing limit.
std::string ExportCatalogue(const std::vector<std::string>& textsCp1251,
                            const std::function<std::string(std::size_t limit)>& limitComment);

// What may be wrong with one entry of a translation.
enum class Problem {
  UnknownContext,    // no field has this msgctxt
  RepeatedContext,   // an earlier entry already names this field
  TooLong,           // more characters than the field's limit
  NotInCp1251,       // a character that the game's texts cannot hold
  ControlCharacter,  // a line break, a tab or another control code
  WouldChange,       // the field would not read back as this text
};

struct EntryProblem {
  std::size_t line = 0;
  std::string context;
  Problem problem = Problem::UnknownContext;
  std::size_t limit = 0;      // TooLong: the limit; WouldChange: the 1-based place of the first lost character
  std::size_t count = 0;      // TooLong: the characters the text has
  std::string characterUtf8;  // NotInCp1251, ControlCharacter, WouldChange: the character
};

struct Translation {
  const TextField* field = nullptr;
  std::string textCp1251;
};

struct Checked {
  std::vector<EntryProblem> problems;
  std::vector<Translation> translations;  // every entry with a non-empty, confirmed msgstr
};

// Checks every entry of the catalogue; entries with an empty msgstr or marked fuzzy are no
// translation and are left out. With the fields' current texts (in the order of
// TextFields()), a translation that equals its field's current text is no change and is
// left out as well, so that a text the game already holds is never refused for its length.
Checked CheckCatalogue(const Catalogue& catalogue, std::span<const std::string> currentCp1251 = {});

// Writes every translation whose field does not already hold it: one change per archive
// (the mercenaries' and the weapons' texts normally lie in the same one), nothing written
// to an archive that has no change. Gives the number of fields written.
base::Result<std::size_t> ApplyTranslations(const std::filesystem::path& gameDir,
                                            const std::vector<Translation>& translations);
// The archives that hold the game's texts, each once: the files an export reads.
std::vector<std::filesystem::path> TextArchives(const std::filesystem::path& gameDir);
// The archives that ApplyTranslations would change, each once: for keeping their originals first.
std::vector<std::filesystem::path> ArchivesChanged(const std::filesystem::path& gameDir,
                                                   const std::vector<Translation>& translations);

}  // namespace po
