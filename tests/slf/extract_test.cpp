// The names a member may take on disk, and the copy of its bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/file.h"
#include "slf/archive.h"
#include "slf/extract.h"
#include "support/archive_builder.h"
#include "support/faults.h"

namespace {
namespace fs = std::filesystem;
using faults::Op;
using testsupport::ArchiveBuilder;
using testsupport::Bytes;
using Names = std::vector<std::string>;

struct NameCase {
  std::string member;  // Windows-1251
  bool keepFolders;
  std::optional<Names> expected;  // nothing: refused
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.member << "\" keepFolders=" << c.keepFolders; }

class OutputNamesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputNamesTest, GivesSafeNamesOrNothing) {
  EXPECT_EQ(slf::OutputNames(GetParam().member, GetParam().keepFolders), GetParam().expected);
}

// "Папка\Файл.txt" in Windows-1251.
const std::string kFolder = "\xCF\xE0\xEF\xEA\xE0";
const std::string kFile = "\xD4\xE0\xE9\xEB.txt";

INSTANTIATE_TEST_SUITE_P(
    Bare, OutputNamesTest,
    ::testing::Values(NameCase{"plain.sti", false, Names{"plain.sti"}},
                      NameCase{"BIGFACES\\02.sti", false, Names{"02.sti"}},
                      NameCase{"dir/evil.txt", false, Names{"evil.txt"}},
                      NameCase{"C:x.txt", false, Names{"x.txt"}},
                      NameCase{"..\\..\\evil.txt", false, Names{"evil.txt"}},
                      NameCase{kFolder + "\\" + kFile, false, Names{kFile}},
                      NameCase{"com10.dat", false, Names{"com10.dat"}},
                      NameCase{"console.txt", false, Names{"console.txt"}},
                      NameCase{"", false, std::nullopt}, NameCase{"SUB\\..", false, std::nullopt},
                      NameCase{"SUB/.", false, std::nullopt}, NameCase{"TRAIL\\", false, std::nullopt},
                      NameCase{"c:", false, std::nullopt}, NameCase{"nul", false, std::nullopt},
                      NameCase{"x\\NUL.txt", false, std::nullopt}, NameCase{"Con .log", false, std::nullopt},
                      NameCase{"aux", false, std::nullopt}, NameCase{"prn.tar.gz", false, std::nullopt},
                      NameCase{"COM1", false, std::nullopt}, NameCase{"lpt9.txt", false, std::nullopt},
                      NameCase{"a<b", false, std::nullopt}, NameCase{"a>b", false, std::nullopt},
                      NameCase{"a\"b", false, std::nullopt}, NameCase{"a|b", false, std::nullopt},
                      NameCase{"a?b", false, std::nullopt}, NameCase{"a*b", false, std::nullopt},
                      NameCase{"tab\there", false, std::nullopt}, NameCase{"name.", false, std::nullopt},
                      NameCase{"name ", false, std::nullopt}));

// The names of the archive code's own files, in any letter case.
INSTANTIATE_TEST_SUITE_P(
    Reserved, OutputNamesTest,
    ::testing::Values(NameCase{"game.slf.k2journal", false, std::nullopt},
                      NameCase{"MODS\\GAME.SLF.K2JOURNAL", false, std::nullopt},
                      NameCase{"game.slf.k2Journal.part", false, std::nullopt},
                      NameCase{"x.k2journalish", false, std::nullopt},
                      NameCase{"game.slf.K2TMP-0123456789abcdef", false, std::nullopt},
                      NameCase{"a.k2tmp-", false, std::nullopt},
                      NameCase{"a.k2journal\\b.txt", false, Names{"b.txt"}},
                      NameCase{"a.k2journal\\b.txt", true, std::nullopt},
                      NameCase{"x\\y.k2tmp-1\\b.txt", true, std::nullopt},
                      NameCase{"k2journal.txt", false, Names{"k2journal.txt"}},
                      NameCase{"a.k2tmp.txt", false, Names{"a.k2tmp.txt"}},
                      NameCase{"a.k2 journal", false, Names{"a.k2 journal"}}));

INSTANTIATE_TEST_SUITE_P(
    KeepFolders, OutputNamesTest,
    ::testing::Values(NameCase{"plain.sti", true, Names{"plain.sti"}},
                      NameCase{"BIGFACES\\02.sti", true, Names{"BIGFACES", "02.sti"}},
                      NameCase{"a/b:c\\d.txt", true, Names{"a", "b", "c", "d.txt"}},
                      NameCase{kFolder + "\\" + kFile, true, Names{kFolder, kFile}},
                      NameCase{"..\\..\\evil", true, std::nullopt}, NameCase{"sub/../../evil", true, std::nullopt},
                      NameCase{"\\evil", true, std::nullopt}, NameCase{"a\\\\b", true, std::nullopt},
                      NameCase{"x\\nul\\y.txt", true, std::nullopt}, NameCase{"dir.\\y.txt", true, std::nullopt},
                      NameCase{"BIGFACES\\", true, std::nullopt}));

Bytes Pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return b;
}

class Extract : public ::testing::Test {
 protected:
  void TearDown() override { faults::Reset(); }

  // Writes the archive and opens it with its directory read.
  void Open(const Bytes& bytes) {
    testsupport::WriteFile(tmp / "a.slf", bytes);
    auto opened = slf::Archive::Open(tmp / "a.slf");
    ASSERT_TRUE(opened.ok()) << opened.status().detail();
    archive.emplace(std::move(*opened));
  }

  testsupport::TempDir tmp;
  std::optional<slf::Archive> archive;
};

TEST_F(Extract, AMemberLargerThanOneChunkIsCopiedExactlyInBoundedReads) {
  const Bytes big = Pattern(2 * slf::kCopyChunk + 17);
  Open(ArchiveBuilder{}.Add("small", {1, 2}).Add("big", big).Build());
  faults::Reset();

  ASSERT_TRUE(slf::ExtractMember(*archive, archive->Entry(1), tmp / "big").ok());

  EXPECT_EQ(testsupport::ReadFile(tmp / "big"), big);
  EXPECT_EQ(faults::Count(Op::Read), 3);
}

TEST_F(Extract, AnEmptyMemberGivesAnEmptyFile) {
  Open(ArchiveBuilder{}.Add("empty", {}).Build());
  ASSERT_TRUE(slf::ExtractMember(*archive, archive->Entry(0), tmp / "empty").ok());
  EXPECT_TRUE(fs::exists(tmp / "empty"));
  EXPECT_EQ(fs::file_size(tmp / "empty"), 0u);
}

TEST_F(Extract, ARangeOutsideTheFileIsRefusedBeforeAnythingIsWritten) {
  Bytes bytes = ArchiveBuilder{}.Add("m", {1, 2, 3}).Build();
  testsupport::PutI32(bytes, bytes.size() - 280 + 260, 1 << 20);  // the entry's length
  Open(bytes);

  base::File out;
  ASSERT_TRUE(out.Open(tmp / "copy", "wb").ok());
  EXPECT_EQ(slf::CopyMember(*archive, archive->Entry(0), out).kind(), base::ErrorKind::OutOfRange);
  ASSERT_TRUE(out.Close().ok());
  EXPECT_EQ(fs::file_size(tmp / "copy"), 0u);

  EXPECT_EQ(slf::ExtractMember(*archive, archive->Entry(0), tmp / "m").kind(), base::ErrorKind::OutOfRange);
  EXPECT_FALSE(fs::exists(tmp / "m"));
}

// A failed write leaves a file already there as it was, and no half file where there was none.
TEST_F(Extract, AFailedWriteLeavesTheTargetAsItWas) {
  Open(ArchiveBuilder{}.Add("big", Pattern(slf::kCopyChunk + 1)).Build());
  for (bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "existing file" : "new file");
    const fs::path target = tmp / "out.bin";
    fs::remove(target);
    if (existed) testsupport::WriteFile(target, {9, 9});
    faults::Reset();
    faults::FailAt(Op::Write, 2);

    EXPECT_FALSE(slf::ExtractMember(*archive, archive->Entry(0), target).ok());

    faults::Reset();
    if (existed) {
      EXPECT_EQ(testsupport::ReadFile(target), (Bytes{9, 9}));
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), existed ? 2 : 1)
        << "a work file was left behind";
  }
}

// Every file operation of an extraction, failed in turn: the target is left as it was, or
// whole and new, and never a work file beside it.
TEST_F(Extract, EachFailingFileOperationLeavesTheTargetAsItWasOrWhole) {
  const Bytes big = Pattern(slf::kCopyChunk + 1);
  Open(ArchiveBuilder{}.Add("big", big).Build());
  for (bool existed : {true, false}) {
    const fs::path target = tmp / "out.bin";
    auto setUp = [&] {
      fs::remove(target);
      if (existed) testsupport::WriteFile(target, {9, 9});
    };
    setUp();
    faults::Reset();
    ASSERT_TRUE(slf::ExtractMember(*archive, archive->Entry(0), target).ok());
    long counts[static_cast<int>(Op::Any)];
    for (int k = 0; k < static_cast<int>(Op::Any); ++k) counts[k] = faults::Count(static_cast<Op>(k));
    for (int k = 0; k < static_cast<int>(Op::Any); ++k) {
      for (long n = 1; n <= counts[k]; ++n) {
        SCOPED_TRACE(std::string(existed ? "existing file" : "new file") + ", failing operation kind " +
                     std::to_string(k) + " #" + std::to_string(n));
        setUp();
        faults::FailAt(static_cast<Op>(k), n);
        const base::Status st = slf::ExtractMember(*archive, archive->Entry(0), target);
        faults::Reset();
        // A flush of the folder, or the close of a file already in place, comes too late to
        // take anything back; every other failure fails the extraction.
        if (static_cast<Op>(k) != Op::Sync && static_cast<Op>(k) != Op::Close) {
          EXPECT_FALSE(st.ok());
        }
        if (st.ok()) {
          EXPECT_EQ(testsupport::ReadFile(target), big);
        } else if (existed) {
          EXPECT_EQ(testsupport::ReadFile(target), (Bytes{9, 9}));
        } else {
          EXPECT_FALSE(fs::exists(target));
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()),
                  st.ok() || existed ? 2 : 1)
            << "a work file was left behind";
      }
    }
  }
}

TEST_F(Extract, AnExistingFileIsReplacedButALinkOrAFolderIsNot) {
  Open(ArchiveBuilder{}.Add("m", {4, 5}).Build());
  testsupport::WriteFile(tmp / "old", {1, 1, 1});
  ASSERT_TRUE(slf::ExtractMember(*archive, archive->Entry(0), tmp / "old").ok());
  EXPECT_EQ(testsupport::ReadFile(tmp / "old"), (Bytes{4, 5}));

  testsupport::WriteFile(tmp / "outside", {7});
  if (!testsupport::MakeSymlink(tmp / "outside", tmp / "link")) GTEST_SKIP() << "no symbolic links here";
  fs::create_directory(tmp / "folder");
  EXPECT_FALSE(slf::ExtractMember(*archive, archive->Entry(0), tmp / "link").ok());
  EXPECT_FALSE(slf::ExtractMember(*archive, archive->Entry(0), tmp / "folder").ok());
  EXPECT_EQ(testsupport::ReadFile(tmp / "outside"), (Bytes{7}));
  EXPECT_TRUE(fs::is_empty(tmp / "folder"));
}

TEST(MakeFolders, CreatesEachLevelButNeverGoesThroughALinkOrAFile) {
  testsupport::TempDir tmp;
  fs::path folder;
  ASSERT_TRUE(slf::MakeFolders(tmp.path(), {"a", "b"}, folder).ok());
  EXPECT_EQ(folder, tmp.path() / "a" / "b");
  EXPECT_TRUE(fs::is_directory(folder));
  ASSERT_TRUE(slf::MakeFolders(tmp.path(), {"a", "b"}, folder).ok());  // already there

  testsupport::TempDir elsewhere;
  if (!testsupport::MakeSymlink(elsewhere.path(), tmp / "link", true)) GTEST_SKIP() << "no symbolic links here";
  testsupport::WriteFile(tmp / "file", {1});
  EXPECT_FALSE(slf::MakeFolders(tmp.path(), {"link", "c"}, folder).ok());
  EXPECT_FALSE(slf::MakeFolders(tmp.path(), {"file", "c"}, folder).ok());
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

}  // namespace
