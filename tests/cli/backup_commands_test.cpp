/*
 * Runs the command-line tool on two small archives in a temporary folder and checks what --backup
 * keeps, what "backup list" prints and what "backup restore" puts back. Each test points
 * K2_BACKUP_DIR at a store inside its own folder, so copies made by one command are seen by the
 * next command of that test only. The usual path is to change an archive with --backup, then list
 * or restore, then compare the archive's bytes with those built in SetUp or read in between. The
 * refusals check that code, message and untouched bytes go together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/tool_runner.h"
#include "support/variable.h"

namespace fs = std::filesystem;

namespace {

using clitest::Outcome;
using testsupport::ArchiveBuilder;
using testsupport::Bytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The first line break must also be the last character, which makes the message exactly one line.
// On empty text find gives npos and size() - 1 wraps to the same value, so it is the prefix check
// above it that catches a silent failure.
void ExpectOneLineFailure(const Outcome& o, const std::string& sentence) {
  EXPECT_EQ(o.code, 1) << o.err;
  EXPECT_EQ(o.err.rfind(sentence + ": ", 0), 0u) << o.err;
  EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
  EXPECT_EQ(o.out, "");
}

class BackupCommands : public clitest::ToolTest, public ::testing::Test {
 protected:
  void SetUp() override {
    a = ArchiveBuilder().Add("one.txt", Bytes{'1'}).Build();
    // Four bytes long, so that the edt write at offset 0 with length 2 in the first test stays
    // inside the member.
    b = ArchiveBuilder().Add("two.txt", Bytes{'2', '2', 0, 0}).Build();
    WriteFile(dir / "a.slf", a);
    WriteFile(dir / "b.slf", b);
    WriteFile(dir / "new.txt", Bytes{'n'});
    store.emplace("K2_BACKUP_DIR", P("store"));
  }
  void TearDown() override { store.reset(); }
  // The file must exist, since fs::canonical throws otherwise. The tool lists archives by their
  // canonical path, so a temporary folder reached through a link would not match as plain text.
  std::string Canonical(const char* name) const { return base::PathToUtf8(fs::canonical(dir / name)); }

  Bytes a, b;
  std::optional<testsupport::Variable> store;  // the backup store of each test's own
};

TEST_F(BackupCommands, OnlyBackupAsksForACopyAndTheFirstOneStays) {
  auto o = Tool({"slf", "add", "a.slf", "new.txt"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_FALSE(fs::exists(dir / "store")) << "a copy was made without --backup";
  // The copy must hold these bytes and not those of SetUp: the add ran without --backup, so the
  // delete below is the first command to keep anything.
  const Bytes afterAdd = ReadFile(dir / "a.slf");

  o = Tool({"slf", "delete", "--backup", "a.slf", "new.txt"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  o = Tool({"slf", "replace", "--backup", "a.slf", "one.txt", "new.txt"});
  ASSERT_EQ(o.code, 0) << o.err;
  o = Tool({"edt", "write", "--backup", "b.slf", "two.txt", "0", "2", "x"});
  ASSERT_EQ(o.code, 0) << o.err;

  o = Tool({"backup", "list"});
  ASSERT_EQ(o.code, 0) << o.err;
  const std::string storeDir = base::PathToUtf8(fs::canonical(dir / "store"));
  // One line per archive: the archive, its copy in the store, the copy's size.
  std::string expected;
  // The copies' names are not known beforehand, so they are taken from the output itself. At each
  // turn expected ends just after the archive's path and tab, and the rest of the output from
  // there begins with the copy's path.
  for (const char* name : {"a.slf", "b.slf"}) {
    const fs::path archive = fs::canonical(dir / name);
    // Comparing with a std::string compares the text; two const char pointers would be compared by
    // address.
    const Bytes kept = name == std::string("a.slf") ? afterAdd : b;
    expected += base::PathToUtf8(archive) + '\t';
    const std::string line = o.out.substr(expected.size());
    const std::string copy = line.substr(0, line.find('\t'));
    EXPECT_EQ(copy.rfind(storeDir, 0), 0u) << copy;
    EXPECT_EQ(ReadFile(base::PathFromUtf8(copy)), kept) << name;
    expected += copy + '\t' + std::to_string(kept.size()) + '\n';
  }
  // Comparing the whole output also rules out a second copy of a.slf from the replace that
  // followed the delete.
  EXPECT_EQ(o.out, expected);

  o = Tool({"backup", "list", "b.slf", "new.txt"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out.rfind(Canonical("b.slf") + '\t', 0), 0u) << o.out;
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1);
}

TEST_F(BackupCommands, RestoreGivesBackEachOriginalOrNoneWhenOneIsMissing) {
  ASSERT_EQ(Tool({"slf", "add", "--backup", "a.slf", "new.txt"}).code, 0);
  // This change comes after the copy was made and has no --backup, so the restore below has to
  // undo both adds at once.
  ASSERT_EQ(Tool({"slf", "add", "a.slf", "new.txt", "--as", "again.txt"}).code, 0);
  const Bytes changed = ReadFile(dir / "a.slf");

  // b.slf has no backup: nothing is restored, a.slf included.
  auto o = Tool({"backup", "restore", "a.slf", "b.slf"});
  ExpectOneLineFailure(o, "Резервной копии архива нет");
  EXPECT_EQ(ReadFile(dir / "a.slf"), changed);

  o = Tool({"backup", "restore", "a.slf"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(ReadFile(dir / "a.slf"), a);
  EXPECT_EQ(Tool({"backup", "list", "a.slf"}).out.empty(), false) << "the backup went with the restore";
}

TEST_F(BackupCommands, RestoreOfSeveralIsAllOrNoneAndMakesADeletedArchiveAgain) {
  ASSERT_EQ(Tool({"slf", "add", "--backup", "a.slf", "new.txt"}).code, 0);
  ASSERT_EQ(Tool({"slf", "add", "--backup", "b.slf", "new.txt"}).code, 0);
  const Bytes changedA = ReadFile(dir / "a.slf"), changedB = ReadFile(dir / "b.slf");

  // b.slf cannot be replaced: a.slf, which comes first, is not either.
  fs::permissions(dir / "b.slf", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  auto o = Tool({"backup", "restore", "a.slf", "b.slf"});
  // The write permission comes back before the checks, because the second restore below has to
  // succeed on the same file.
  fs::permissions(dir / "b.slf", fs::perms::owner_write, fs::perm_options::add);
  ExpectOneLineFailure(o, "Невозможно восстановить оригинал архива");
  EXPECT_EQ(ReadFile(dir / "a.slf"), changedA);
  EXPECT_EQ(ReadFile(dir / "b.slf"), changedB);

  fs::remove(dir / "a.slf");
  o = Tool({"backup", "restore", "a.slf", "b.slf"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(ReadFile(dir / "a.slf"), a);
  EXPECT_EQ(ReadFile(dir / "b.slf"), b);
}

TEST_F(BackupCommands, ACopyThatCannotBeMadeStopsTheChange) {
  WriteFile(dir / "file", Bytes{'x'});
  // Hides the fixture's store for this test. Being a local, it is gone before TearDown resets the
  // outer one, so the two settings are undone in reverse order.
  const testsupport::Variable inAFile("K2_BACKUP_DIR", P("file"));  // a store that would lie inside a file
  auto o = Tool({"slf", "add", "--backup", "a.slf", "new.txt"});
  ExpectOneLineFailure(o, "Невозможно сохранить резервную копию архива");
  EXPECT_EQ(ReadFile(dir / "a.slf"), a);
  // Nor is such a store taken for an empty one.
  EXPECT_EQ(Tool({"backup", "list"}).code, 1);
  EXPECT_EQ(Tool({"backup", "restore", "a.slf"}).code, 1);
  o = Tool({"slf", "add", "a.slf", "new.txt"});
  EXPECT_EQ(o.code, 0) << "without --backup the store is not looked at: " << o.err;
}

TEST_F(BackupCommands, ATranslationKeepsTheTextArchivesOriginalOnlyWhenAsked) {
  ASSERT_EQ(Tool({"demo", "game"}).code, 0);
  const fs::path data = dir / "game" / "Data" / "Binarydata.slf";
  const Bytes original = ReadFile(data);
  ASSERT_EQ(Tool({"text", "export", "game", "t.po"}).code, 0);
  std::string po = clitest::Text(dir / "t.po");
  const std::string bio = "msgctxt \"merc/1/bio\"";
  // Finds the first empty translation after the biography's context. If the context is absent the
  // inner find gives npos, and a search from npos gives npos too, so one assertion covers both.
  // The 9 replaced below is the length of msgstr "" with its quotes.
  const std::size_t at = po.find("msgstr \"\"", po.find(bio));
  ASSERT_NE(at, std::string::npos);
  po.replace(at, 9, "msgstr \"Перевод\"");
  WriteFile(dir / "t.po", Bytes(po.begin(), po.end()));

  auto o = Tool({"text", "import", "--backup", "game", "t.po"});
  ASSERT_EQ(o.code, 0) << o.err;
  // Without a real change here the restore at the end would prove nothing.
  ASSERT_NE(ReadFile(data), original);
  o = Tool({"backup", "list"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out.rfind(base::PathToUtf8(fs::canonical(data)) + '\t', 0), 0u) << o.out;
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << o.out;
  ASSERT_EQ(Tool({"backup", "restore", P("game/Data/Binarydata.slf")}).code, 0);
  EXPECT_EQ(ReadFile(data), original);
}

TEST_F(BackupCommands, UsageIsCheckedAsForEveryCommand) {
  // Code 2 is for a wrong command line; commands that were understood but failed give 1 in the
  // tests above.
  EXPECT_EQ(Tool({"backup"}).code, 2);
  EXPECT_EQ(Tool({"backup", "restore"}).code, 2);
  EXPECT_EQ(Tool({"slf", "list", "--backup", "a.slf"}).code, 2) << "a reading command offers no backup";
}

}  // namespace
