// k2tool mod make, info, apply, revert and list on demo game folders: a mod made of one
// game's changes puts exactly those on another, refuses what clashes, and comes off again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "base/sha256.h"
#include "cli/tool_runner.h"
#include "demo/demo.h"
#include "po/translation.h"
#include "support/variable.h"

namespace fs = std::filesystem;

namespace {

using clitest::Outcome;
using testsupport::ArchiveBuilder;
using testsupport::Bytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The archives that the tests compare. The clash test also keeps its earlier bytes in this order
// and matches them by index.
const std::vector<std::string> kArchives = {"Data/Binarydata.slf", "Data/Faces.slf", "Data/Bigitems.slf"};

// Sets up three equal demo games under one folder: in most tests "game" is changed to make a mod,
// "fresh" receives it and "pristine" stays as the measure of the untouched state. All three share
// one backup store, set before any command runs.
class ModCommands : public clitest::ToolTest, public ::testing::Test {
 protected:
  std::optional<testsupport::Variable> store;  // the backup store of each test's own
  void SetUp() override {
    store.emplace("K2_BACKUP_DIR", P("store"));
    for (const char* game : {"game", "fresh", "pristine"}) ASSERT_TRUE(demo::WriteDemoGame(dir.path() / game).ok());
  }
  void TearDown() override { store.reset(); }

  // Needs at least two arguments, as the message prints the first two. A failed assertion here
  // leaves only this helper, so the test that called it goes on to its next line.
  void Ok(const std::vector<std::string>& args) {
    const Outcome o = Tool(args);
    ASSERT_EQ(o.code, 0) << args[0] << ' ' << args[1] << ": " << o.err;
  }
  std::string Archive(const std::string& game, const std::string& name) { return P(game + "/" + name); }
  // Turns a context such as "merc/1/bio" into the member, offset and length where that text is
  // stored and writes it with "edt write". The backup is on by default because "mod make" finds
  // changes by comparing with the kept original.
  void WriteText(const std::string& game, const std::string& context, const std::string& textUtf8, bool backup = true) {
    const po::TextField* f = po::FindTextField(context);
    ASSERT_NE(f, nullptr);
    std::vector<std::string> args = {"edt",
                                     "write",
                                     Archive(game, "Data/Binarydata.slf"),
                                     f->field.memberCp1251,
                                     std::to_string(f->field.offset),
                                     std::to_string(f->field.length),
                                     textUtf8};
    if (backup) args.push_back("--backup");
    Ok(args);
  }
  // The context must be one that FindTextField knows. The result ends in the line break that "edt
  // read" prints after the text.
  std::string ReadText(const std::string& game, const std::string& context) {
    const po::TextField* f = po::FindTextField(context);
    const Outcome o = Tool({"edt", "read", Archive(game, "Data/Binarydata.slf"), f->field.memberCp1251,
                            std::to_string(f->field.offset), std::to_string(f->field.length)});
    EXPECT_EQ(o.code, 0) << o.err;
    return o.out;
  }
  // The changes of the example: a replaced portrait, two biographies, one added member.
  void ChangeGame() {
    WriteFile(dir.path() / "portrait.sti", Bytes{'S', 'T', 'I', 1, 2, 3});
    WriteFile(dir.path() / "readme.txt", Bytes{'m', 'o', 'd'});
    // Faces.slf is changed twice with --backup; the copy stays the one from before the first
    // change, so both changes end up in the mod.
    Ok({"slf", "replace", Archive("game", "Data/Faces.slf"), "BIGFACES\\02.sti", P("portrait.sti"), "--backup"});
    Ok({"slf", "add", Archive("game", "Data/Faces.slf"), P("readme.txt"), "--backup"});
    WriteText("game", "merc/1/bio", "Новый рассказ о Рыси");
    WriteText("game", "merc/42/bio", "Другой рассказ");
  }
  // Compares whole files, so the order of members, their offsets and the directory have to agree,
  // not just the members' contents.
  void ExpectSameArchives(const std::string& a, const std::string& b) {
    for (const std::string& name : kArchives)
      EXPECT_EQ(ReadFile(dir.path() / a / name), ReadFile(dir.path() / b / name)) << a << " " << b << " " << name;
  }
};

TEST_F(ModCommands, MadeModPutsTheSameChangesOnAnotherGameAndTwiceChangesNothing) {
  ChangeGame();
  Ok({"mod", "make", "game", "a.k2mod", "--title", "Портреты", "--author", "Автор"});
  const Outcome info = Tool({"mod", "info", "a.k2mod"});
  ASSERT_EQ(info.code, 0) << info.err;
  // The changes come in order of archive name and not in the order they were made: ChangeGame
  // touched Faces.slf first, yet Binarydata.slf leads.
  EXPECT_EQ(info.out,
            "Портреты\nАвтор\n1\n"
            "Data\\Binarydata.slf\tmerc/1/bio\ttext\n"
            "Data\\Binarydata.slf\tmerc/42/bio\ttext\n"
            "Data\\Faces.slf\tBIGFACES\\02.sti\treplaced\n"
            "Data\\Faces.slf\treadme.txt\tadded\n");
  // Changes only: far smaller than the archives it changes.
  EXPECT_LT(fs::file_size(dir.path() / "a.k2mod"), fs::file_size(dir.path() / "game/Data/Binarydata.slf") / 10);

  const Outcome dry = Tool({"mod", "apply", "fresh", "a.k2mod", "--dry-run"});
  EXPECT_EQ(dry.code, 0) << dry.err;
  // A dry run prints the same change lines as "mod info" without its three heading lines. The
  // first "Data" in that output starts the first change, since the title and author here do not
  // contain it.
  EXPECT_EQ(dry.out, info.out.substr(info.out.find("Data")));
  ExpectSameArchives("fresh", "pristine");

  Ok({"mod", "apply", "fresh", "a.k2mod"});
  ExpectSameArchives("fresh", "game");
  Ok({"mod", "apply", "fresh", "a.k2mod"});
  ExpectSameArchives("fresh", "game");
  const Outcome again = Tool({"mod", "apply", "fresh", "a.k2mod", "--dry-run"});
  EXPECT_EQ(again.code, 0);
  // Everything is already in place, so a dry run has no change left to announce.
  EXPECT_EQ(again.out, "");

  const Outcome list = Tool({"mod", "list", "fresh"});
  EXPECT_EQ(list.code, 0);
  EXPECT_EQ(list.out, "Портреты\tАвтор\t" + P("a.k2mod") + "\n");
  // The list belongs to a game folder: "pristine" shares the backup store with "fresh" but has no
  // mod applied.
  EXPECT_EQ(Tool({"mod", "list", "pristine"}).out, "");
}

TEST_F(ModCommands, TwoModsOfDifferentTextsOfOneMemberBothGoOn) {
  WriteText("game", "merc/1/bio", "Первый мод");
  Ok({"mod", "make", "game", "one.k2mod"});
  // Here "pristine" serves as the second mod's source, so that each mod knows only its own text
  // and neither was made on top of the other.
  WriteText("pristine", "merc/2/bio", "Второй мод");
  Ok({"mod", "make", "pristine", "two.k2mod", "--title", "Два"});
  Ok({"mod", "apply", "fresh", "one.k2mod"});
  Ok({"mod", "apply", "fresh", "two.k2mod"});
  EXPECT_EQ(ReadText("fresh", "merc/1/bio"), "Первый мод\n");
  EXPECT_EQ(ReadText("fresh", "merc/2/bio"), "Второй мод\n");
  // The mod applied last is listed first. The first mod was made without title and author, which
  // leaves its first two columns empty.
  EXPECT_EQ(Tool({"mod", "list", "fresh"}).out, "Два\t\t" + P("two.k2mod") + "\n\t\t" + P("one.k2mod") + "\n");
}

TEST_F(ModCommands, EachChangeThatClashesIsOneLineAndNothingIsWritten) {
  ChangeGame();
  // The option stands between the archive and the member to show that --backup takes no value:
  // "Gun20.sti" is still read as the member's name.
  Ok({"slf", "delete", Archive("game", "Data/Bigitems.slf"), "--backup", "Gun20.sti"});
  Ok({"mod", "make", "game", "a.k2mod"});
  // The other game holds something else at every place the mod changes.
  WriteFile(dir.path() / "other.sti", Bytes{'o'});
  Ok({"slf", "replace", Archive("fresh", "Data/Faces.slf"), "BIGFACES\\02.sti", P("other.sti")});
  Ok({"slf", "add", Archive("fresh", "Data/Faces.slf"), P("other.sti"), "--as", "readme.txt"});
  Ok({"slf", "replace", Archive("fresh", "Data/Bigitems.slf"), "Gun20.sti", P("other.sti")});
  // Written without a backup, so these foreign changes leave no original of "fresh" in the store.
  WriteText("fresh", "merc/1/bio", "Чужой рассказ", false);
  // After this merc/42/bio is told as a missing file while merc/1/bio is still a mismatch: the two
  // texts stand in different members.
  Ok({"slf", "delete", Archive("fresh", "Data/Binarydata.slf"), "Mercbios.edt"});
  const std::vector<Bytes> before = {ReadFile(dir.path() / "fresh" / kArchives[0]),
                                     ReadFile(dir.path() / "fresh" / kArchives[1]),
                                     ReadFile(dir.path() / "fresh" / kArchives[2])};
  // All five clashes are reported together, the four changes of ChangeGame and the deleted gun
  // picture, each with the reason that fits its kind of change. Stopping at the first clash would
  // give one line only.
  const std::string lines =
      "Data\\Bigitems.slf: Gun20.sti: в игре не то, что мод ожидает\n"
      "Data\\Binarydata.slf: merc/1/bio: в игре не то, что мод ожидает\n"
      "Data\\Binarydata.slf: merc/42/bio: такого файла в архиве нет\n"
      "Data\\Faces.slf: BIGFACES\\02.sti: в игре не то, что мод ожидает\n"
      "Data\\Faces.slf: readme.txt: файл с таким именем уже есть\n";
  // The dry run and the real run must refuse with the same lines and the same code, and neither
  // may change an archive.
  for (bool dryRun : {true, false}) {
    std::vector<std::string> args = {"mod", "apply", "fresh", "a.k2mod"};
    if (dryRun) args.push_back("--dry-run");
    const Outcome o = Tool(args);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, lines);
    for (std::size_t i = 0; i < kArchives.size(); ++i)
      EXPECT_EQ(ReadFile(dir.path() / "fresh" / kArchives[i]), before[i]);
  }
  EXPECT_EQ(Tool({"mod", "list", "fresh"}).out, "");
}

TEST_F(ModCommands, RevertPutsTheOriginalsBackAlsoAfterAnApplyThatStoppedMidway) {
  ChangeGame();
  Ok({"mod", "make", "game", "a.k2mod"});
  Ok({"mod", "apply", "fresh", "a.k2mod"});
  // As if the apply had stopped after its first rename: one archive changed, the other not.
  Ok({"backup", "restore", Archive("fresh", "Data/Faces.slf")});
  // Faces.slf is original again while Binarydata.slf already has the mod's texts. The apply has to
  // accept both states and finish the half that is missing.
  Ok({"mod", "apply", "fresh", "a.k2mod"});
  ExpectSameArchives("fresh", "game");
  // Brings back the same mixed state for the revert, which finds Faces.slf already original and
  // has only Binarydata.slf to put back.
  Ok({"backup", "restore", Archive("fresh", "Data/Faces.slf")});
  Ok({"mod", "revert", "fresh", "a.k2mod"});
  ExpectSameArchives("fresh", "pristine");
  EXPECT_EQ(Tool({"mod", "list", "fresh"}).out, "");
  // Taken off twice: nothing is the mod's any more, nothing changes.
  Ok({"mod", "revert", "fresh", "a.k2mod"});
  ExpectSameArchives("fresh", "pristine");

  // Without an original there is nothing to put back: refused, naming the archive.
  const testsupport::Variable emptyStore("K2_BACKUP_DIR", P("empty-store"));
  // With the store switched to an empty folder and --no-backup given, the archives change without
  // an original being kept, which is the state the revert must refuse.
  Ok({"mod", "apply", "fresh", "a.k2mod", "--no-backup"});
  const Outcome o = Tool({"mod", "revert", "fresh", "a.k2mod"});
  EXPECT_EQ(o.code, 1);
  // Both changed archives lack an original, yet the refusal is a single line about the first of
  // them, and neither archive is changed.
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_NE(o.err.find("Binarydata.slf"), std::string::npos) << o.err;
  ExpectSameArchives("fresh", "game");
}

// Directory entries end in bytes of the game's own that every rewrite carries over.
TEST_F(ModCommands, ApplyAndRevertKeepEachEntryAndPutADeletedMemberBackWhereItStood) {
  // All three games get the same marks, so that the comparisons below stay fair and a lost or
  // misplaced mark shows up as a difference.
  for (const char* game : {"game", "fresh", "pristine"}) {
    for (const char* name : {"Data/Faces.slf", "Data/Binarydata.slf"}) {
      Bytes bytes = ReadFile(dir.path() / game / name);
      // The number of entries is stored at offset 512, and the directory is the last part of the
      // file with 280 bytes for each entry, so its start is counted back from the end.
      const std::int32_t count = testsupport::GetI32(bytes, 512);
      const std::size_t directory = bytes.size() - static_cast<std::size_t>(count) * 280;
      // Fills the last 16 bytes of each entry, 264 to 279. The value runs from 0xA0 to 0xA6 and
      // starts again at the eighth entry, so neighbouring entries differ and a swap of two
      // neighbours is visible.
      for (std::int32_t i = 0; i < count; ++i)
        std::fill_n(bytes.begin() + directory + i * 280 + 264, 16, static_cast<std::uint8_t>(0xA0 + i % 7));
      WriteFile(dir.path() / game / name, bytes);
    }
  }
  WriteFile(dir.path() / "portrait.sti", Bytes{'S', 'T', 'I', 1, 2, 3});
  Ok({"slf", "replace", Archive("game", "Data/Faces.slf"), "BIGFACES\\02.sti", P("portrait.sti"), "--backup"});
  // The revert has to put this member back at its old place in the directory, because the last
  // check compares "fresh" with "pristine" byte for byte.
  Ok({"slf", "delete", Archive("game", "Data/Faces.slf"), "--backup", "65FACE\\37.sti"});
  WriteText("game", "merc/1/bio", "Новый рассказ о Рыси");
  Ok({"mod", "make", "game", "a.k2mod"});
  Ok({"mod", "apply", "fresh", "a.k2mod"});
  ExpectSameArchives("fresh", "game");
  Ok({"mod", "revert", "fresh", "a.k2mod"});
  ExpectSameArchives("fresh", "pristine");
}

TEST_F(ModCommands, MakeRefusesAGameWithoutOriginalsOrWithoutChanges) {
  // A refusal is code 1, one line, and no mod file left behind, not even a partly written one.
  const auto refused = [&](const char* game) {
    const Outcome o = Tool({"mod", "make", game, "a.k2mod"});
    EXPECT_EQ(o.code, 1) << game;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_FALSE(fs::exists(dir.path() / "a.k2mod"));
  };
  // Nothing in "game" was changed yet, so the store holds no original to compare it with.
  refused("game");
  // Changed and changed back: an original, but nothing to share.
  std::string text = ReadText("fresh", "merc/1/bio");
  // Takes off the line break added by "edt read", so that exactly the old text is written back.
  text.pop_back();
  // This write makes the backup and the next one restores the old text without a new backup: an
  // original exists, but the comparison finds no change.
  WriteText("fresh", "merc/1/bio", "Новый");
  WriteText("fresh", "merc/1/bio", text, false);
  refused("fresh");
}

TEST_F(ModCommands, AHostileModIsRefusedWithOneLineAndNothingWritten) {
  // Packs a hand-written change list as k2mod.txt, the only member of an otherwise well-formed
  // archive, so that the list alone decides how the mod is received.
  const auto put = [&](const std::string& name, const std::string& list) {
    WriteFile(dir.path() / name, ArchiveBuilder().Add("k2mod.txt", Bytes(list.begin(), list.end())).Build());
  };
  const std::string digest = base::DigestToHex(base::Sha256Of(std::string_view("x")));
  const std::string head = "k2mod\t1\ntitle\t\nauthor\t\n";
  // Climbs out of "fresh" into its neighbour "pristine", an archive that really exists, so a tool
  // that followed the path would find something to change.
  put("up.k2mod", head + "deleted\t..\\pristine\\Data\\Faces.slf\t02.sti\t" + digest + "\t-\n");
  // This path stays inside the game folder but leads to a file of four letters of text, written
  // below, and not to an archive.
  put("readme.k2mod", head + "deleted\tReadme.slf\t02.sti\t" + digest + "\t-\n");
  put("missing.k2mod", head + "deleted\tData\\Nothing.slf\t02.sti\t" + digest + "\t-\n");
  WriteFile(dir.path() / "fresh/Readme.slf", Bytes{'t', 'e', 'x', 't'});
  // Long enough for a whole 532-byte header, whose entry count at offset 512 then reads
  // 0x41414141, far more entries than 700 bytes can hold.
  WriteFile(dir.path() / "damaged.k2mod", Bytes(700, 0x41));
  std::vector<std::string> mods = {"up.k2mod", "readme.k2mod", "missing.k2mod", "damaged.k2mod"};
#ifndef _WIN32
  // A link inside the game folder to an archive outside it.
  fs::create_symlink(dir.path() / "pristine/Data/Faces.slf", dir.path() / "fresh/Data/Linked.slf");
  put("link.k2mod", head + "deleted\tData\\Linked.slf\t02.sti\t" + digest + "\t-\n");
  mods.push_back("link.k2mod");
#endif
  for (const std::string& m : mods) {
    // Revert reads the same list as apply and has to refuse the same paths.
    for (const char* command : {"apply", "revert"}) {
      const Outcome o = Tool({"mod", command, "fresh", m});
      EXPECT_EQ(o.code, 1) << m;
      EXPECT_EQ(o.out, "");
      EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << m << ": " << o.err;
    }
    // The reader refuses these two itself; the others only the game folder refuses.
    EXPECT_EQ(Tool({"mod", "info", m}).code, m == "damaged.k2mod" || m == "up.k2mod" ? 1 : 0) << m;
  }
  // "pristine" is also where the climbing path and the link lead, so this comparison would show a
  // write to either side.
  ExpectSameArchives("fresh", "pristine");
  EXPECT_EQ(ReadFile(dir.path() / "fresh/Readme.slf"), (Bytes{'t', 'e', 'x', 't'}));
}

#ifndef _WIN32
// Only the game folder tells an archive that leads out of it; the line says so in words.
TEST_F(ModCommands, AnArchiveLinkedFromOutsideIsNamedInTheRefusal) {
  fs::create_symlink(dir.path() / "pristine/Data/Faces.slf", dir.path() / "fresh/Data/Linked.slf");
  const std::string digest = base::DigestToHex(base::Sha256Of(std::string_view("x")));
  const std::string list = "k2mod\t1\ntitle\t\nauthor\t\ndeleted\tData\\Linked.slf\t02.sti\t" + digest + "\t-\n";
  WriteFile(dir.path() / "link.k2mod", ArchiveBuilder().Add("k2mod.txt", Bytes(list.begin(), list.end())).Build());
  const Outcome o = Tool({"mod", "apply", "fresh", "link.k2mod"});
  EXPECT_EQ(o.code, 1);
  // The line gives both the path in the game folder, as the folder was typed, and the archive's
  // name as the mod spells it.
  EXPECT_EQ(o.err, std::string("Невозможно установить мод: fresh/Data/Linked.slf") +
                       ": «Data\\Linked.slf»: архив ведёт за пределы папки игры\n");
}
#endif

}  // namespace
