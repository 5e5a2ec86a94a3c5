// k2tool text export and text import on the demo game folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/lock.h"
#include "base/path.h"
#include "base/text.h"
#include "cli/tool_runner.h"
#include "demo/demo.h"
#include "edt/edt.h"
#include "po/po_file.h"
#include "po/translation.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::ReadFile;

// The tool is given relative names such as "game" and "in.po", while the helpers reach the same
// files through dir.path(), so both must mean one folder. The demo game is written anew before
// each test, so a test may change the archive without the next one seeing it.
class TextCommands : public clitest::ToolTest, public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(demo::WriteDemoGame(dir.path() / "game").ok()); }
  fs::path Data() const { return dir.path() / "game" / "Data" / "Binarydata.slf"; }
  // The exported catalogue with msgstr filled in for the contexts given.
  std::string Translate(const std::vector<std::pair<std::string, std::string>>& translations) {
    // A fresh export leaves each msgstr empty, which the replacement below relies on. The check is
    // EXPECT and not ASSERT because a function that returns a value cannot use ASSERT.
    const auto o = Tool({"text", "export", "game", "texts.po"});
    EXPECT_EQ(o.code, 0) << o.err;
    std::string po = clitest::Text(dir.path() / "texts.po");
    for (const auto& [context, text] : translations) {
      // The closing quote and the line end are part of the key, so a context that is only the
      // beginning of a longer one does not match.
      const std::string key = "msgctxt \"" + context + "\"\n";
      const std::size_t at = po.find(key);
      // A context the export does not have becomes a new entry at the end of the file, with an
      // empty msgid. That is how a test offers a text unknown to the game, such as merc/0/bio.
      if (at == std::string::npos) {
        po += "\nmsgctxt \"" + context + "\"\nmsgid \"\"\nmsgstr " + po::Quote(text) + "\n";
        continue;
      }
      // The search starts at the context line, so it finds the msgstr of that same entry. The 9 is
      // the length of msgstr "" (six letters, a space, two quotes). A context may be given once
      // only: a second time its msgstr is already filled, and the search would run on into a later
      // entry.
      const std::size_t str = po.find("msgstr \"\"", at);
      po.replace(str, 9, "msgstr " + po::Quote(text));
    }
    return po;
  }
  std::size_t LineOf(const std::string& po, const std::string& context) {
    const std::string before = po.substr(0, po.find("msgctxt \"" + context + "\""));
    return static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
  }
  void Put(const std::string& bytes) {
    testsupport::WriteFile(dir.path() / "in.po", Bytes(bytes.begin(), bytes.end()));
  }
};

TEST_F(TextCommands, ExportHasEveryFieldWithItsCurrentTextAndPassesMsgfmt) {
  // One text emptied, so that an empty msgid is among the entries.
  const po::TextField* emptied = po::FindTextField("weapon/0/short");
  ASSERT_EQ(Tool({"edt", "write", base::PathToUtf8(Data()), emptied->field.memberCp1251,
                  std::to_string(emptied->field.offset), std::to_string(emptied->field.length), ""})
                .code,
            0);
  const auto o = Tool({"text", "export", "game", "texts.po"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "");
  const po::Parsed parsed = po::Parse(clitest::Text(dir.path() / "texts.po"));
  ASSERT_TRUE(parsed.ok());
  const auto& fields = po::TextFields();
  ASSERT_EQ(parsed.catalogue.entries.size(), fields.size());
  // The catalogue follows the order of the field table, so entry i is compared with field i. The
  // ASSERT on the sizes above keeps the index within both.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const po::Entry& e = parsed.catalogue.entries[i];
    EXPECT_EQ(e.context, fields[i].context);
    EXPECT_EQ(e.translation, "");
    EXPECT_EQ(e.comments, std::vector<std::string>{"не длиннее " + std::to_string(fields[i].limit) + " символов"});
    // The expected msgid is read straight from the archive at the field's own offset, not through
    // the export code. The archive holds Windows-1251 and the catalogue UTF-8, hence the
    // conversion.
    auto read = edt::ReadEdtText(fields[i].field.offset, fields[i].field.length, fields[i].field.memberCp1251, Data());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(e.id, base::Cp1251ToUtf8(read->text)) << e.context;
  }
  // Subtracting the start of the table turns the pointer into an index, which works because
  // FindTextField points into the same array that TextFields returns.
  EXPECT_EQ(parsed.catalogue.entries[static_cast<std::size_t>(emptied - fields.data())].id, "");

#ifndef _WIN32
  // Asked last, so that the checks above have run even where msgfmt is absent and the test ends as
  // skipped.
  if (std::system("command -v msgfmt >/dev/null 2>&1") != 0) GTEST_SKIP() << "msgfmt (gettext) is not installed";
  // An empty text too: its msgid "" is no header, having a context.
  const std::string check = "cd " + clitest::Quote(base::PathToUtf8(dir.path())) +
                            " && msgfmt --check -o /dev/null texts.po";
  EXPECT_EQ(std::system(check.c_str()), 0);
#endif
}

TEST_F(TextCommands, ImportWritesTheChangedTextsAndLeavesEveryOtherByte) {
  const Bytes before = ReadFile(Data());
  const std::string bio = "Рысь — переведённая биография, с «кавычками» и \"прямыми\" тоже.";
  const std::string desc = "Новое описание оружия.";
  Put(Translate({{"merc/1/bio", bio}, {"weapon/2/desc", desc}}));
  auto o = Tool({"text", "import", "game", "in.po"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out + o.err, "");

  // The same layout: outside the two written ranges every byte is as it was.
  Bytes after = ReadFile(Data());
  // The copying below uses the same offsets in both byte arrays, so the test must stop here if the
  // sizes differ.
  ASSERT_EQ(after.size(), before.size());
  for (const char* context : {"merc/1/bio", "weapon/2/desc"}) {
    const po::TextField* f = po::FindTextField(context);
    auto read = edt::ReadEdtText(f->field.offset, f->field.length, f->field.memberCp1251, Data());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(base::Cp1251ToUtf8(read->text), context == std::string("merc/1/bio") ? bio : desc);
    // The old bytes are put back over each written range, so that a difference left in the whole
    // comparison lies outside both. The range is length + 2 because a stored field has one 16-bit
    // unit more than its length: a 156-byte field takes 158 bytes.
    const auto at = static_cast<std::size_t>(read->position.absolute);
    std::copy(before.begin() + at, before.begin() + at + f->field.length + 2, after.begin() + at);
  }
  EXPECT_EQ(after, before);

  // Imported again, nothing is left to change and the archive is not rewritten.
  const auto identity = base::IdentityOf(Data());
  o = Tool({"text", "import", "game", "in.po"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(*base::IdentityOf(Data()), *identity);
}

// Six translations go in, and only the first is acceptable. The unchanged archive at the end shows
// that the good one was held back as well, and the exact stderr shows that checking goes on after
// the first bad entry.
TEST_F(TextCommands, ImportRefusesTheWholeFileForAnyBadEntryAndNamesEach) {
  const Bytes before = ReadFile(Data());
  // The bad entries each break a different rule: 75 characters against a limit of 74, a sign
  // Windows-1251 lacks, a line break, a final я, and an unknown context. The я has code 0xFF,
  // which is stored plus one as zero, and a zero at the end of a text reads as its end.
  const std::string po = Translate({{"merc/1/bio", "хороший перевод"},
                                    {"weapon/0/short", std::string(75, 'x')},
                                    {"weapon/0/full", "Zoe ☂"},
                                    {"weapon/1/full", "две\nстроки"},
                                    {"weapon/1/desc", "Моя"},
                                    {"merc/0/bio", "группа"}});
  Put(po);
  const auto o = Tool({"text", "import", "game", "in.po"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "");
  const std::string expected =
      "in.po:" + std::to_string(LineOf(po, "weapon/0/short")) +
      ": weapon/0/short: длиннее 74 символов (в переводе 75)\n" +
      "in.po:" + std::to_string(LineOf(po, "weapon/0/full")) +
      ": weapon/0/full: символ «☂» нельзя сохранить в кодировке Windows-1251\n" +
      "in.po:" + std::to_string(LineOf(po, "weapon/1/full")) +
      ": weapon/1/full: управляющий символ «␊» (перевод строки, табуляция и т. п.) в тексте недопустим\n" +
      "in.po:" + std::to_string(LineOf(po, "weapon/1/desc")) +
      ": weapon/1/desc: символ «я» (3-й по счёту) и всё, что за ним, игра не прочитает\n" +
      "in.po:" + std::to_string(LineOf(po, "merc/0/bio")) + ": merc/0/bio: в игре нет такого текста\n";
  EXPECT_EQ(o.err, expected);
  EXPECT_EQ(ReadFile(Data()), before);
}

TEST_F(TextCommands, ImportRefusesAFileThatIsNoCatalogueAndAMissingGame) {
  const Bytes before = ReadFile(Data());
  // The catalogue is sound up to the added plural line, so that line alone causes the refusal, and
  // the good translation before it is not written either.
  Put(Translate({{"merc/1/bio", "перевод"}}) + "msgid_plural \"x\"\n");
  auto o = Tool({"text", "import", "game", "in.po"});
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("in.po:"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("Невозможно прочитать файл перевода: формы множественного числа"), std::string::npos) << o.err;
  EXPECT_EQ(ReadFile(Data()), before);

  o = Tool({"text", "import", "game", "absent.po"});
  EXPECT_EQ(o.code, 1);
  // rfind with position 0 asks only whether the message starts with these words; the reason that
  // follows is left open.
  EXPECT_EQ(o.err.rfind("Невозможно прочитать файл перевода: ", 0), 0u) << o.err;

  // Replaces the refused catalogue with a good one, so that the missing game folder is all that
  // can fail next.
  Put(Translate({{"merc/1/bio", "перевод"}}));
  o = Tool({"text", "import", "nowhere", "in.po"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err.rfind("Невозможно получить описания: ", 0), 0u) << o.err;
  o = Tool({"text", "export", "nowhere", "out.po"});
  EXPECT_EQ(o.code, 1);
  EXPECT_FALSE(fs::exists(dir.path() / "out.po"));
  // A missing argument is bad usage and gives 2, unlike the failures above, which give 1.
  EXPECT_EQ(Tool({"text", "import", "game"}).code, 2);
}

// An output whose folder is missing is told as that folder missing, not as a file not found;
// one whose path runs through a plain file names the file, for a file written and for a
// folder extracted into alike.
TEST_F(TextCommands, AnOutputWhoseFolderIsNotThereNamesTheFolder) {
  testsupport::WriteFile(dir.path() / "plain", {1});
  // The message names the first part of the path that stands in the way, "nosuch" or "plain", and
  // not the whole output path.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"text", "export", "game", "nosuch/t.po"}, "Невозможно сохранить файл!: nosuch: такой папки нет\n"},
      {{"text", "export", "game", "plain/t.po"}, "Невозможно сохранить файл!: plain: это не папка\n"},
      {{"slf", "extract", "game/Data/Faces.slf", "-C", "plain/out"},
       "Невозможно сохранить файл!: plain: это не папка\n"},
  };
  for (const auto& [args, line] : cases) {
    const auto o = Tool(args);
    EXPECT_EQ(o.code, 1) << args.back();
    EXPECT_EQ(o.err, line);
    EXPECT_EQ(o.out, "");
  }
  EXPECT_FALSE(fs::exists(dir.path() / "nosuch"));
}

TEST_F(TextCommands, FindShowsEveryTextHoldingTheWordsWhateverTheirCaseAndYo) {
  // Writes through the tool's own edt command. An ASSERT in here leaves only the lambda, and the
  // test itself goes on.
  const auto put = [&](const std::string& context, const std::string& textUtf8) {
    const po::TextField* f = po::FindTextField(context);
    ASSERT_NE(f, nullptr) << context;
    const auto o = Tool({"edt", "write", base::PathToUtf8(Data()), f->field.memberCp1251,
                         std::to_string(f->field.offset), std::to_string(f->field.length), textUtf8});
    ASSERT_EQ(o.code, 0) << o.err;
  };
  // Given out of table order, to see the table's order come back.
  put("weapon/2/desc", "Зелёная ёлочка\tв лесу");
  put("merc/1/bio", "Старая ЕЛОЧКА у дома");
  // One query in mixed case has to match both ёлочка and ЕЛОЧКА, so letter case and the difference
  // between ё and е must both be ignored.
  const auto found = Tool({"text", "find", "game", "ЁЛочк"});
  ASSERT_EQ(found.code, 0) << found.err;
  EXPECT_EQ(found.err, "");
  // A tab separates the context from the text, so the tab inside the second text is shown as ␉ and
  // each line keeps two columns.
  EXPECT_EQ(found.out, "merc/1/bio\tСтарая ЕЛОЧКА у дома\nweapon/2/desc\tЗелёная ёлочка␉в лесу\n");

  // Finding nothing gives status 1 with empty stdout, so a script can tell it from a match by the
  // status alone.
  const auto none = Tool({"text", "find", "game", "Такого текста в игре нет"});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(std::count(none.err.begin(), none.err.end(), '\n'), 1) << none.err;
}

}  // namespace
