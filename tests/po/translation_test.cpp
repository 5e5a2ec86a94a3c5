// The game's texts as a translation catalogue: the checks of each entry, and the change
// that writes them, all together or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/lock.h"
#include "base/text.h"
#include "edt/edt.h"
#include "edt/fields.h"
#include "po/translation.h"
#include "support/archive_builder.h"
#include "support/faults.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

po::Entry Translated(std::string context, std::string translation, std::size_t line = 7) {
  po::Entry e;
  e.line = line;
  e.context = std::move(context);
  e.hasContext = true;
  e.translation = std::move(translation);
  return e;
}

TEST(TextFields, EveryContextIsUniqueAndNamesAFieldInsideItsRecord) {
  const auto& fields = po::TextFields();
  ASSERT_FALSE(fields.empty());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Comparing addresses proves uniqueness: if two rows shared a context, the lookup could return
    // only one of them, and the other row would fail here.
    EXPECT_EQ(po::FindTextField(fields[i].context), &fields[i]) << fields[i].context;
    // A text the limit allows always ends inside the range a read covers.
    EXPECT_LT(fields[i].limit, fields[i].field.length / 2) << fields[i].context;
  }
  EXPECT_NE(po::FindTextField("merc/1/bio"), nullptr);
  EXPECT_NE(po::FindTextField("weapon/0/desc"), nullptr);
  EXPECT_EQ(po::FindTextField("merc/0/bio"), nullptr);  // a group row has no texts
}

TEST(CheckCatalogue, EachKindOfBadEntryIsReportedWithItsLineAndContext) {
  struct Case {
    const char* name;
    po::Entry entry;
    po::Problem problem;
    std::string character;
  };
  // The short name allows 74 characters, so 75 is the smallest length that fails. Control
  // characters are reported in a visible form: a line break as its picture symbol, and the bytes
  // C2 85, which are U+0085, by number. "Моя" converts to Windows-1251 without trouble, but its
  // last letter would not survive being stored and read back, so it is refused as well.
  const std::vector<Case> cases = {
      {"unknown context", Translated("merc/999/bio", "x"), po::Problem::UnknownContext, ""},
      {"too long", Translated("weapon/0/short", std::string(75, 'a')), po::Problem::TooLong, ""},
      {"not in Windows-1251", Translated("weapon/0/short", "Zoe ☂"), po::Problem::NotInCp1251, "☂"},
      {"line break", Translated("weapon/0/full", "two\nlines"), po::Problem::ControlCharacter, "␊"},
      {"C1 control", Translated("weapon/0/full", "a\xC2\x85"), po::Problem::ControlCharacter, "U+0085"},
      {"a final я is lost", Translated("weapon/0/desc", "Моя"), po::Problem::WouldChange, "я"},
  };
  for (const Case& c : cases) {
    // Each case has a catalogue of its own, so exactly one problem is expected and no translation
    // may be let through beside it.
    po::Catalogue catalogue;
    catalogue.entries.push_back(c.entry);
    const po::Checked checked = po::CheckCatalogue(catalogue);
    ASSERT_EQ(checked.problems.size(), 1u) << c.name;
    EXPECT_TRUE(checked.translations.empty()) << c.name;
    EXPECT_EQ(checked.problems[0].problem, c.problem) << c.name;
    EXPECT_EQ(checked.problems[0].line, 7u) << c.name;
    EXPECT_EQ(checked.problems[0].context, c.entry.context) << c.name;
    EXPECT_EQ(checked.problems[0].characterUtf8, c.character) << c.name;
  }
}

TEST(CheckCatalogue, KeepsGoodEntriesAndSkipsEmptyFuzzyAndUnchangedOnes) {
  po::Catalogue catalogue;
  catalogue.entries.push_back(Translated("weapon/0/short", std::string(74, 'a')));  // the limit exactly
  catalogue.entries.push_back(Translated("weapon/0/full", ""));
  po::Entry fuzzy = Translated("weapon/0/desc", "maybe");
  // A fuzzy entry is an unconfirmed guess, so it is skipped even though its text would fit.
  fuzzy.fuzzy = true;
  catalogue.entries.push_back(fuzzy);
  // Longer than its limit, but the game holds it already: no change, so no refusal.
  catalogue.entries.push_back(Translated("weapon/1/short", std::string(78, 'b')));
  catalogue.entries.push_back(Translated("merc/1/bio", "Моя повесть"));

  std::vector<std::string> current(po::TextFields().size());
  // The current texts stand in the same order as TextFields, so the distance of the found field
  // from the first one is its index. The other texts stay empty, and any non-empty translation for
  // them counts as a change.
  current[static_cast<std::size_t>(po::FindTextField("weapon/1/short") - po::TextFields().data())] =
      std::string(78, 'b');
  const po::Checked checked = po::CheckCatalogue(catalogue, current);
  EXPECT_TRUE(checked.problems.empty()) << (checked.problems.empty() ? "" : checked.problems[0].context);
  // Of the five entries two remain, the 74-character name and the biography. The empty, the fuzzy
  // and the unchanged one are dropped without a problem.
  ASSERT_EQ(checked.translations.size(), 2u);
  EXPECT_EQ(checked.translations[0].field->context, "weapon/0/short");
  // The accepted text is already converted to Windows-1251. The letter "я" is allowed here because
  // it is not the last one of the text.
  EXPECT_EQ(checked.translations[1].textCp1251, *base::Utf8ToCp1251("Моя повесть"));

  // Two entries for one field (different msgids) cannot both be meant.
  catalogue.entries.push_back(Translated("weapon/0/short", "again", 40));
  const po::Checked twice = po::CheckCatalogue(catalogue, current);
  ASSERT_EQ(twice.problems.size(), 1u);
  EXPECT_EQ(twice.problems[0].problem, po::Problem::RepeatedContext);
  EXPECT_EQ(twice.problems[0].line, 40u);
}

TEST(CheckCatalogue, EntriesThatTheImportSkipsAreSkippedBeforeAnyCheck) {
  po::Catalogue catalogue;
  catalogue.entries.push_back(Translated("merc/999/bio", ""));
  po::Entry fuzzy = Translated("no/such/field", "maybe");
  fuzzy.fuzzy = true;
  catalogue.entries.push_back(fuzzy);
  po::Entry noContext = Translated("", "");
  noContext.hasContext = false;
  catalogue.entries.push_back(noContext);
  catalogue.entries.push_back(Translated("merc/1/bio", "Повесть"));
  catalogue.entries.push_back(Translated("merc/1/bio", "", 40));  // a second, empty, entry for the same field
  // Four of the five entries would fail if they were checked: two name no field, one has no
  // context and one repeats a field. Being empty or fuzzy, they must be dropped first, and an
  // empty entry must not count as a second use of its field.
  const po::Checked checked = po::CheckCatalogue(catalogue, std::vector<std::string>(po::TextFields().size()));
  EXPECT_TRUE(checked.problems.empty()) << (checked.problems.empty() ? "" : checked.problems[0].context);
  EXPECT_EQ(checked.translations.size(), 1u);
}

// The archive holds a member of 1000 zero bytes, in which every field reads as empty, between two
// members filled with other values, so a write that strays outside it shows up.
class WriteEdtTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFile(archive(), testsupport::ArchiveBuilder{}
                                          .Add("first.bin", Bytes(100, 0x55))
                                          .Add("Texts.edt", Bytes(1000, 0))
                                          .Add("after.bin", Bytes(16, 0xAA))
                                          .Build());
    before_ = testsupport::ReadFile(archive());
  }
  fs::path archive() const { return dir_.path() / "data.slf"; }
  // The name is spelled in another case than the stored "Texts.edt", so each change also relies on
  // a lookup that ignores case. The text must be convertible to Windows-1251, because the result
  // is used without a check.
  static edt::FieldChange Change(std::int32_t offset, const std::string& utf8) {
    return {{"texts.EDT", offset, 156}, *base::Utf8ToCp1251(utf8)};
  }
  static constexpr std::size_t kMemberStart = 532 + 100;
  testsupport::TempDir dir_;
  Bytes before_;
};

TEST_F(WriteEdtTextsTest, PatchesOnlyTheChangedFieldsInANewFileOfTheSameLayout) {
  ASSERT_TRUE(edt::WriteEdtTexts(archive(), std::vector{Change(0, "Нож")}).ok());
  // The state after the first write is the base for the comparison below, so only the second field
  // may differ from it.
  const Bytes once = testsupport::ReadFile(archive());
  const auto identity = base::IdentityOf(archive());

  auto n = edt::WriteEdtTexts(archive(), std::vector{Change(0, "Нож"), Change(320, "Кинжал")});
  ASSERT_TRUE(n.ok()) << n.status().Describe();
  EXPECT_EQ(*n, 1u);                                   // the knife was there already
  EXPECT_NE(*base::IdentityOf(archive()), *identity);  // renamed into place, not written over

  Bytes expected = once;
  const std::string stored = edt::EncodeField(*base::Utf8ToCp1251("Кинжал"), 156);
  // The field lies at 632 + 320 = 952 in the file. All the bytes that EncodeField returns are laid
  // over the copy, zeros after the text included, and the rest must match.
  std::copy(stored.begin(), stored.end(), expected.begin() + kMemberStart + 320);
  EXPECT_EQ(testsupport::ReadFile(archive()), expected);

  auto texts = edt::ReadEdtTexts(archive(), std::vector<edt::FieldRef>{{"Texts.edt", 0, 156}, {"Texts.edt", 320, 156}});
  ASSERT_TRUE(texts.ok());
  // The texts come back in the order of the references given, not by name or offset.
  EXPECT_EQ(base::Cp1251ToUtf8((*texts)[0]), "Нож");
  EXPECT_EQ(base::Cp1251ToUtf8((*texts)[1]), "Кинжал");
}

TEST_F(WriteEdtTextsTest, NothingToChangeLeavesTheFileItself) {
  const auto identity = base::IdentityOf(archive());
  // The field is all zero, so an empty text is what it holds already.
  auto n = edt::WriteEdtTexts(archive(), std::vector{Change(0, "")});
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, 0u);
  // The content would be equal even after a needless rewrite, so the file's identity is compared
  // to show that no new file took its place.
  EXPECT_EQ(*base::IdentityOf(archive()), *identity);
}

TEST_F(WriteEdtTextsTest, ARefusalOrAFailureAnywhereLeavesTheArchiveAsItWas) {
  // The second field's written range (844 + 158) passes the member's end (1000).
  auto outside = edt::WriteEdtTexts(archive(), std::vector{Change(0, "Нож"), Change(844, "x")});
  // The field fits a read exactly, 844 + 156 = 1000, but a write would end at 1002. The change
  // before it is valid and must not be written either.
  EXPECT_EQ(outside.status().kind(), base::ErrorKind::OutOfRange);
  edt::FieldChange absent = Change(0, "x");
  absent.field.memberCp1251 = "none.edt";
  auto missing = edt::WriteEdtTexts(archive(), std::vector{Change(0, "Нож"), absent});
  EXPECT_EQ(missing.status().kind(), base::ErrorKind::NotFound);
  EXPECT_EQ(testsupport::ReadFile(archive()), before_);

  // The faults cover writing the new file, syncing it and renaming it into place. Each is cleared
  // before the archive is read back.
  for (faults::Op op : {faults::Op::Write, faults::Op::Sync, faults::Op::Rename}) {
    faults::FailAt(op, 1);
    auto failed = edt::WriteEdtTexts(archive(), std::vector{Change(0, "Нож")});
    faults::Reset();
    EXPECT_FALSE(failed.ok()) << static_cast<int>(op);
    EXPECT_EQ(testsupport::ReadFile(archive()), before_) << static_cast<int>(op);
    // A failure must also remove the half-made new file, so only the archive may be left in the
    // directory.
    EXPECT_EQ(testsupport::FilesIn(dir_.path()), std::set<std::string>{"data.slf"}) << static_cast<int>(op);
  }
}

#ifndef _WIN32
TEST_F(WriteEdtTextsTest, AReadOnlyArchiveIsRefused) {
  // Only the file loses its write permission; its directory stays writable, and there a rename
  // over the archive would still succeed. The refusal must therefore come from looking at the
  // file's own permissions.
  fs::permissions(archive(), fs::perms::owner_write, fs::perm_options::remove);
  auto n = edt::WriteEdtTexts(archive(), std::vector{Change(0, "Нож")});
  fs::permissions(archive(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(n.status().kind(), base::ErrorKind::ReadOnly);
  EXPECT_EQ(testsupport::ReadFile(archive()), before_);
}
#endif

}  // namespace
