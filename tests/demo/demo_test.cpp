/*
 * Checks the generated demo game by reading it back with the project's own archive, text and image
 * readers. The game is written once before the first test into a folder that all tests of the
 * fixture share; tests that need to write make a temporary folder of their own. The first tests
 * settle which files appear, that their bytes repeat from run to run, and what happens when a
 * folder cannot be made. The later ones go through the mercenary and weapon tables and demand that
 * each text and picture named there can be read in the expected form.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "base/path.h"
#include "base/text.h"
#include "demo/demo.h"
#include "edt/edt.h"
#include "slf/archive.h"
#include "sti/decoder.h"
#include "support/archive_builder.h"
#include "tables/tables.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;

// The complete list of files, as relative paths with forward slashes. It is compared as a set, so
// the order here is free.
const char* const kFiles[] = {"Data/Binarydata.slf", "Data/Faces.slf", "Data/Bigitems.slf", "Animation.sti"};

// One demo folder for the whole suite: the checks below only read it.
class Demo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Held by a static pointer because GoogleTest makes a new fixture object for each test, and an
    // ordinary member would not last from one to the next.
    root = new testsupport::TempDir;
    const base::Status st = demo::WriteDemoGame(Game());
    ASSERT_TRUE(st.ok()) << st.Describe();
  }
  static void TearDownTestSuite() {
    delete root;
    root = nullptr;
  }
  static fs::path Game() { return root->path() / "game"; }
  static fs::path Data(const char* archive) { return Game() / "Data" / archive; }

  // Returns the text in Windows-1251, as stored, so callers convert their search words to that
  // code and not the result. A failed read is reported here and gives an empty string, which lets
  // the caller go on to further fields.
  static std::string Read(const std::string& member, std::int32_t offset, std::size_t length) {
    auto r = edt::ReadEdtText(offset, length, member, Data("Binarydata.slf"));
    EXPECT_TRUE(r.ok()) << member << " " << offset << ": " << r.status().Describe();
    return r.ok() ? r->text : std::string();
  }

  static inline testsupport::TempDir* root = nullptr;
};

// The files it builds are the files it writes, the same bytes on every run (a second run
// over an existing folder included), and nothing else: no work file is left beside them.
TEST_F(Demo, WritesWhatItBuildsTheSameOnEveryRun) {
  const auto files = demo::BuildDemoGame();
  ASSERT_TRUE(files.ok()) << files.status().Describe();
  testsupport::TempDir other;
  ASSERT_TRUE(demo::WriteDemoGame(other / "again").ok());
  // Repeated on purpose: this run finds the files of the first one in place and must end with the
  // same bytes.
  ASSERT_TRUE(demo::WriteDemoGame(other / "again").ok());
  std::set<std::string> built;
  for (const demo::DemoFile& f : *files) {
    built.insert(f.relativePath);
    EXPECT_FALSE(f.bytes.empty()) << f.relativePath;
    EXPECT_EQ(ReadFile(Game() / f.relativePath), f.bytes) << f.relativePath;
    EXPECT_EQ(ReadFile(other / "again" / f.relativePath), f.bytes) << f.relativePath;
  }
  EXPECT_EQ(built, std::set<std::string>(std::begin(kFiles), std::end(kFiles)));
  std::set<std::string> written;
  // Walks the folder itself, since comparing only the files that were expected would not notice an
  // extra one. generic_string gives forward slashes on Windows too, as the list above has them.
  for (const auto& e : fs::recursive_directory_iterator(other / "again")) {
    if (!e.is_directory()) written.insert(e.path().lexically_relative(other / "again").generic_string());
  }
  EXPECT_EQ(written, built);
}

TEST_F(Demo, AFileWhereAFolderBelongsIsTold) {
  testsupport::TempDir other;
  // A plain file takes the name of the game folder, so the Data folder below it cannot be made.
  // The error must name that folder, and the file in the way must keep its three bytes.
  testsupport::WriteFile(other / "game", {1, 2, 3});
  const base::Status st = demo::WriteDemoGame(other / "game");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.kind(), base::ErrorKind::OpenFailed);
  EXPECT_EQ(st.file(), base::PathToUtf8(other / "game" / "Data")) << st.Describe();
  EXPECT_EQ(ReadFile(other / "game"), (testsupport::Bytes{1, 2, 3}));
}

TEST_F(Demo, TheDataArchiveHoldsTheThreeTextMembers) {
  const auto archive = slf::Archive::Open(Data("Binarydata.slf"));
  ASSERT_TRUE(archive.ok()) << archive.status().Describe();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < archive->EntryCount(); ++i) names.emplace_back(archive->Entry(i).name());
  // Compared as a list, so the order of the members in the archive counts as well as their names.
  EXPECT_EQ(names, (std::vector<std::string>{"Aimbios.edt", "Mercbios.edt", "Itmdsc25.edt"}));
  // At a table's offset, as the mercenary page reads "Рысь".
  EXPECT_EQ(Read("Aimbios.edt", 2240, 768).rfind(*base::Utf8ToCp1251("Рысь"), 0), 0u);
}

// Every field that the tables name holds its own text; some fill their field, and the
// letter я appears where the stored form treats it specially.
TEST_F(Demo, EveryFieldTheTablesNameHoldsADistinctText) {
  // One set serves biographies, extra texts, names and descriptions, so a text repeated between
  // two kinds of field fails just as one repeated within a kind.
  std::set<std::string> seen;
  std::size_t longestBio = 0, longestName = 0, longestDesc = 0;
  bool pairBeforeSpace = false, ya = false;
  // Applied to each text that is read: it checks the text, raises the longest length seen for its
  // kind, and remembers whether я turned up. In Windows-1251 the letters А to я are the codes 0xC0
  // to 0xFF.
  auto note = [&](const std::string& text, std::size_t& longest) {
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(seen.insert(text).second) << base::Cp1251ToUtf8(text);
    // Russian placeholders: a Cyrillic letter in every one, Latin captions included.
    EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xC0; }))
        << base::Cp1251ToUtf8(text);
    longest = std::max(longest, text.size());
    ya = ya || text.find('\xFF') != std::string::npos;
    // Two я are stored as two zero units, which would normally read as the end of the text; only
    // what follows, here a space, makes them letters.
    pairBeforeSpace = pairBeforeSpace || text.find("\xFF\xFF ") != std::string::npos;
  };
  // Despite the name this is the longest length among the extra texts, not their number.
  std::size_t extras = 0;
  for (int i = 0; i < static_cast<int>(tables::MercRoster().size()); ++i) {
    const auto d = tables::DeriveMerc(i);
    // Some roster rows may have no mercenary data to derive, and those are passed over.
    if (!d) continue;
    const std::string bio = Read(d->textMember, d->bioOffset, tables::kBioLength);
    EXPECT_NE(bio.find(*base::Utf8ToCp1251(tables::MercRoster()[i].captionUtf8)), std::string::npos);
    note(bio, longestBio);
    if (d->extraOffset) note(Read(d->textMember, *d->extraOffset, tables::kExtraLength), extras);
  }
  for (int p = 0; p < static_cast<int>(tables::WeaponCatalogue().size()); ++p) {
    const auto d = tables::DeriveWeapon(p);
    // Short and long names share one maximum, so a single name of either kind that fills its field
    // is enough for the check below.
    note(Read(std::string(tables::kWeaponTextMember), d->shortNameOffset, tables::kNameLength), longestName);
    note(Read(std::string(tables::kWeaponTextMember), d->longNameOffset, tables::kNameLength), longestName);
    note(Read(std::string(tables::kWeaponTextMember), d->descOffset, tables::kDescLength), longestDesc);
  }
  // Field lengths are in bytes and a character takes two, so a field of 768 bytes is full at 384
  // characters. Equality shows both that some text reaches the limit and that none reads longer.
  EXPECT_EQ(longestBio, tables::kBioLength / 2);
  EXPECT_EQ(extras, tables::kExtraLength / 2);
  EXPECT_EQ(longestName, tables::kNameLength / 2);
  EXPECT_EQ(longestDesc, tables::kDescLength / 2);
  // Both must have occurred somewhere, or the demo game would no longer exercise the special
  // reading of я.
  EXPECT_TRUE(ya);
  EXPECT_TRUE(pairBeforeSpace);
}

TEST_F(Demo, EveryMercenaryHasFourPortraitsAtThePageSizes) {
  // Width and height in the order of faceMembers, so the two lists must be kept in step.
  const std::array<std::pair<int, int>, 4> sizes = {{{89, 81}, {41, 33}, {33, 25}, {17, 17}}};
  for (int i = 0; i < static_cast<int>(tables::MercRoster().size()); ++i) {
    const auto d = tables::DeriveMerc(i);
    if (!d) continue;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto image = sti::LoadImage({Data("Faces.slf"), d->faceMembers[k]}, 1);
      ASSERT_TRUE(image.ok()) << d->faceMembers[k] << ": " << image.status().Describe();
      EXPECT_EQ(image->outcome, sti::Outcome::Decoded);
      EXPECT_EQ(std::pair(image->frame.width, image->frame.height), sizes[k]) << d->faceMembers[k];
    }
  }
}

TEST_F(Demo, EveryWeaponHasItsPicture) {
  for (const tables::WeaponRow& row : tables::WeaponCatalogue()) {
    const auto image = sti::LoadImage({Data("Bigitems.slf"), std::string(row.picture)}, 1);
    ASSERT_TRUE(image.ok()) << row.picture << ": " << image.status().Describe();
    EXPECT_EQ(std::pair(image->frame.width, image->frame.height), std::pair(113, 37)) << row.picture;
  }
}

// Frames are numbered from 1, and the loop's upper end is the same 5 that each loaded frame must
// report as the count.
TEST_F(Demo, TheAnimationHasSeveralFramesOneLargerThanTheConverterShows) {
  bool larger = false;
  for (int frame = 1; frame <= 5; ++frame) {
    // Without a member name the path is read as an image file of its own, not as an archive.
    const auto image = sti::LoadImage({Game() / "Animation.sti", std::nullopt}, frame);
    ASSERT_TRUE(image.ok()) << image.status().Describe();
    EXPECT_EQ(image->frameCount, 5);
    EXPECT_EQ(image->flags, 41);
    // One and the same frame must exceed both measures; a wide frame and a separate tall one would
    // not do.
    larger = larger || (image->frame.width > 414 && image->frame.height > 305);
  }
  EXPECT_TRUE(larger);
}

}  // namespace
