/*
 * Runs k2tool as a separate process and checks its exit code, output and the bytes it leaves on
 * disk. The `edt` tests share a fixture that builds a small archive in a fresh folder; most write
 * a text into one member and read it back through a second run, so the two commands must agree
 * through the file alone. The table tests need no archive and compare chosen rows of the `merc`
 * and `weapon` listings with exact tab-separated lines.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "base/text.h"
#include "cli/tool_runner.h"
#include "edt/edt.h"

namespace {

using testsupport::ArchiveBuilder;
using testsupport::Bytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The result is dereferenced unchecked, so `utf8` must be text that CP1251 can represent.
std::string Cp(const std::string& utf8) { return *base::Utf8ToCp1251(utf8); }

class EdtCommands : public clitest::ToolTest, public ::testing::Test {
 protected:
  // The text member is not the first one, so that an offset from the archive's start and
  // one from the member's start differ; a member behind it shows any write that spills.
  void SetUp() override {
    // GoogleTest makes a new fixture object, and so a new folder, for each test, so one test's
    // writes never reach another. The member holds two zeroed records of 1120 bytes.
    WriteFile(dir / "data.slf", ArchiveBuilder{}
                                    .Add("first.bin", Bytes(100, 0x55))
                                    .Add("Aimbios.edt", Bytes(2 * 1120, 0))
                                    .Add("after.bin", Bytes(16, 0xAA))
                                    .Build());
  }
  // Where the member's data begins: 532 bytes come before the first member's data, then the 100
  // bytes of first.bin, giving 632.
  static constexpr std::size_t kMemberStart = 532 + 100;
};

TEST_F(EdtCommands, WriteThenReadAtAnOffsetInsideTheMember) {
  const std::string text = "Синяя куртка, ружья и я сам — всё на месте.";
  // The name's case differs from the stored "Aimbios.edt" on purpose: lookup must ignore case.
  auto o = Tool({"edt", "write", "data.slf", "aimbios.EDT", "1120", "768", text});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "");
  const Bytes archive = ReadFile(dir / "data.slf");
  const std::string stored = edt::EncodeField(Cp(text), 768);
  // A field of length 768 takes 770 bytes on disk, here archive bytes 1752 up to 2522. Comparing
  // them raw catches an offset error that write and read might share.
  EXPECT_EQ(std::string(archive.begin() + kMemberStart + 1120, archive.begin() + kMemberStart + 1120 + 770), stored);

  o = Tool({"edt", "read", "data.slf", "Aimbios.edt", "1120", "768"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, text + "\n");
}

TEST_F(EdtCommands, ALengthThatFillsTheMemberToItsLastByteIsAllowed) {
  // 1120 + 800 + 290 would pass the member's end; 1120 + 1118 + 2 reaches it exactly.
  ASSERT_EQ(Tool({"edt", "write", "data.slf", "Aimbios.edt", "2238", "0", ""}).code, 0);
  // Length 2 needs 2238 + 2 + 2 = 2242 bytes in a member of 2240, so the write must be refused.
  EXPECT_EQ(Tool({"edt", "write", "data.slf", "Aimbios.edt", "2238", "2", ""}).code, 1);
  const Bytes archive = ReadFile(dir / "data.slf");
  // This is the first byte of after.bin, still intact after both the accepted and the refused
  // write.
  EXPECT_EQ(archive[kMemberStart + 2240], 0xAA);
}

TEST_F(EdtCommands, ATextMayBeginWithAHyphenAfterTheEndOfOptions) {
  ASSERT_EQ(Tool({"edt", "write", "data.slf", "Aimbios.edt", "0", "156", "--", "-минус"}).code, 0);
  EXPECT_EQ(Tool({"edt", "read", "data.slf", "Aimbios.edt", "0", "156"}).out, "-минус\n");
}

TEST_F(EdtCommands, ATooLongTextIsCutAsTheEditorCutsIt) {
  ASSERT_EQ(Tool({"edt", "write", "data.slf", "Aimbios.edt", "0", "4", "абвгд"}).code, 0);
  // Three characters reach the field (length / 2 + 1); a read of 4 bytes shows two.
  EXPECT_EQ(Tool({"edt", "read", "data.slf", "Aimbios.edt", "0", "4"}).out, "аб\n");
  // Six bytes cover three two-byte characters, which proves the third was stored though the
  // shorter read hid it.
  EXPECT_EQ(Tool({"edt", "read", "data.slf", "Aimbios.edt", "0", "6"}).out, "абв\n");
}

// A leading zero is not octal: 01120 is the record at 1120, and 0768 is no error.
TEST_F(EdtCommands, NumbersWithLeadingZerosAreDecimal) {
  ASSERT_EQ(Tool({"edt", "write", "data.slf", "Aimbios.edt", "1120", "768", "вторая запись"}).code, 0);
  const auto o = Tool({"edt", "read", "data.slf", "Aimbios.edt", "01120", "0768"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "вторая запись\n");
}

TEST_F(EdtCommands, AHugeLengthReadsWhatTheFileHolds) {
  ASSERT_EQ(Tool({"edt", "write", "data.slf", "Aimbios.edt", "0", "156", "текст"}).code, 0);
  // Unlike a write, a read running past the member's end succeeds, and the zeros after the text
  // add nothing to the output.
  EXPECT_EQ(Tool({"edt", "read", "data.slf", "Aimbios.edt", "0", "2000000000"}).out, "текст\n");
}

TEST_F(EdtCommands, ReadingFromAMissingArchiveOrMemberFails) {
  // Only the first element spells out its type; the list's element type is deduced from it, and
  // the second braces convert to it.
  for (const auto& args : {std::vector<std::string>{"edt", "read", "none.slf", "Aimbios.edt", "0", "768"},
                           {"edt", "read", "data.slf", "Mercbios.edt", "0", "768"}}) {
    const auto o = Tool(args);
    EXPECT_EQ(o.code, 1);
    // `rfind` with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(o.err.rfind("Невозможно получить описания: ", 0), 0u) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

TEST(Tables, MercListHasEveryRowWithItsMembersAndOffsets) {
  clitest::ToolTest t;
  const auto o = t.Tool({"merc", "list"});
  ASSERT_EQ(o.code, 0) << o.err;
  std::vector<std::string> lines;
  std::istringstream in(o.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Rows 0 to 53, counting group rows such as AIM and MERC, which hold just a number and a name.
  ASSERT_EQ(lines.size(), 54u);
  EXPECT_EQ(lines[0], "0\tAIM");
  // The row number is not the record number: row 1 uses record 2, so its offsets are 2 * 1120 =
  // 2240 and 2240 + 800 = 3040.
  EXPECT_EQ(lines[1], "1\tРысь\tAimbios.edt\t2240\t3040\tBIGFACES\\02.sti\t02.sti\t65FACE\\02.sti\t33FACE\\02.sti");
  // A dash stands in the second offset's column when the row has none.
  EXPECT_EQ(lines[29], "29\tБарри\tAimbios.edt\t0\t-\tBIGFACES\\00.sti\t00.sti\t65FACE\\00.sti\t33FACE\\00.sti");
  EXPECT_EQ(lines[41], "41\tMERC");
  EXPECT_EQ(lines[53],
            "53\tБычок\tMercbios.edt\t13440\t14240\tBIGFACES\\59.sti\t59.sti\t65FACE\\59.sti\t33FACE\\59.sti");
}

TEST(Tables, WeaponListHasEveryRowWithItsPictureAndOffsets) {
  clitest::ToolTest t;
  const auto o = t.Tool({"weapon", "list"});
  ASSERT_EQ(o.code, 0) << o.err;
  std::vector<std::string> lines;
  std::istringstream in(o.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 50u);
  // The fourth column gives the record, and the offsets follow from it: 20 * 800 = 16000, then 160
  // and 320 bytes further.
  EXPECT_EQ(lines[0], "0\tAUG\tGun20.sti\t20\t16000\t16160\t16320");
  EXPECT_EQ(lines[2], "2\tCalico M900\tGun57.sti\t67\t53600\t53760\t53920");
  EXPECT_EQ(lines[21], "21\tАвтомаг III\tGun46.sti\t56\t44800\t44960\t45120");
  EXPECT_EQ(lines[30], "30\tГлок 17\tGun01.sti\t1\t800\t960\t1120");
}

}  // namespace
