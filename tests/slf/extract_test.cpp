// The names a member may take on disk, and the copy of its bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "base/work_file.h"
#include "slf/archive.h"
#include "slf/extract.h"
#include "support/archive_builder.h"
#include "support/faults.h"
#include "support/process.h"

namespace {
namespace fs = std::filesystem;
using faults::Op;
using testsupport::ArchiveBuilder;
using testsupport::Bytes;
using Names = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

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
                      NameCase{"dir/evil.txt", false, Names{"evil.txt"}}, NameCase{"C:x.txt", false, Names{"x.txt"}},
                      NameCase{"..\\..\\evil.txt", false, Names{"evil.txt"}},
                      NameCase{kFolder + "\\" + kFile, false, Names{kFile}},
                      NameCase{"com10.dat", false, Names{"com10.dat"}},
                      NameCase{"console.txt", false, Names{"console.txt"}}, NameCase{"", false, std::nullopt},
                      NameCase{"SUB\\..", false, std::nullopt}, NameCase{"SUB/.", false, std::nullopt},
                      NameCase{"TRAIL\\", false, std::nullopt}, NameCase{"c:", false, std::nullopt},
                      NameCase{"nul", false, std::nullopt}, NameCase{"x\\NUL.txt", false, std::nullopt},
                      NameCase{"Con .log", false, std::nullopt}, NameCase{"aux", false, std::nullopt},
                      NameCase{"prn.tar.gz", false, std::nullopt}, NameCase{"COM1", false, std::nullopt},
                      NameCase{"lpt9.txt", false, std::nullopt}, NameCase{"a<b", false, std::nullopt},
                      NameCase{"a>b", false, std::nullopt}, NameCase{"a\"b", false, std::nullopt},
                      NameCase{"a|b", false, std::nullopt}, NameCase{"a?b", false, std::nullopt},
                      NameCase{"a*b", false, std::nullopt}, NameCase{"tab\there", false, std::nullopt},
                      NameCase{"name.", false, std::nullopt}, NameCase{"name ", false, std::nullopt}));

// The names of the archive code's own files, in any letter case.
INSTANTIATE_TEST_SUITE_P(
    Reserved, OutputNamesTest,
    ::testing::Values(
        NameCase{"game.slf.k2journal", false, std::nullopt}, NameCase{"MODS\\GAME.SLF.K2JOURNAL", false, std::nullopt},
        NameCase{"game.slf.k2Journal.part", false, std::nullopt}, NameCase{"x.k2journalish", false, std::nullopt},
        NameCase{"game.slf.K2TMP-0123456789abcdef", false, std::nullopt}, NameCase{"a.k2tmp-", false, std::nullopt},
        NameCase{"a.k2journal\\b.txt", false, Names{"b.txt"}}, NameCase{"a.k2journal\\b.txt", true, std::nullopt},
        NameCase{"x\\y.k2tmp-1\\b.txt", true, std::nullopt}, NameCase{"k2journal.txt", false, Names{"k2journal.txt"}},
        NameCase{"a.k2tmp.txt", false, Names{"a.k2tmp.txt"}}, NameCase{"a.k2 journal", false, Names{"a.k2 journal"}}));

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
    ASSERT_TRUE(opened.ok()) << opened.status().Describe();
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

TEST_F(Extract, WorkFilesAKilledRunLeftGoUnlessAnotherRunHoldsThem) {
#ifdef _WIN32
  Open(ArchiveBuilder{}.Add("x.bin", {1, 2}).Build());
  const fs::path out = tmp / "out";
  fs::create_directories(out);
  const fs::path left = out / "x.bin.k2tmp-0123456789abcdef";
  const fs::path held = out / "y.bin.k2tmp-fedcba9876543210";
  const fs::path notOurs = out / "x.bin.k2tmp-notdigits";
  for (const fs::path& p : {left, held, notOurs}) testsupport::WriteFile(p, {7});
  std::FILE* other = _wfopen(held.c_str(), L"rb");  // another run is writing it
  ASSERT_NE(other, nullptr);
  const slf::ExtractionResult done = slf::Extract(*archive, {{0}, out});
  std::fclose(other);
  ASSERT_TRUE(done.status.ok()) << done.status.Describe();
  EXPECT_EQ(testsupport::FilesIn(out),
            (std::set<std::string>{"x.bin", held.filename().string(), notOurs.filename().string()}));
#else
  GTEST_SKIP() << "work files have no name here while they are written";
#endif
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

// A plan covers every member or none: one unsafe name anywhere refuses it, and says which.
TEST_F(Extract, APlanNamesEveryMemberOrRefusesAtTheFirstUnsafeOne) {
  Open(ArchiveBuilder{}.Add("A\\B\\x.txt", {1}).Add("y.txt", {2}).Add("C\\..\\z.txt", {3}).Add("lpt1", {4}).Build());
  const auto bare = slf::PlanExtraction(*archive, {0, 1, 2}, false);
  ASSERT_TRUE(bare);
  EXPECT_EQ((*bare)[0].folders, std::vector<fs::path>());
  EXPECT_EQ((*bare)[2].file, fs::path("z.txt"));

  const auto kept = slf::PlanExtraction(*archive, {0, 1}, true);
  ASSERT_TRUE(kept);
  EXPECT_EQ((*kept)[0].folders, (std::vector<fs::path>{"A", "B"}));
  EXPECT_EQ((*kept)[0].file, fs::path("x.txt"));
  EXPECT_EQ((*kept)[1].index, 1u);

  std::size_t unsafe = 99;
  EXPECT_FALSE(slf::PlanExtraction(*archive, {0, 1, 2, 3}, true, &unsafe));
  EXPECT_EQ(unsafe, 2u);
  EXPECT_FALSE(slf::PlanExtraction(*archive, {1, 3}, false, &unsafe));
  EXPECT_EQ(unsafe, 3u);
}

// The folders are made in plan order; the first that cannot be made ends the jobs there.
TEST_F(Extract, PreparedFoldersStopAtTheFirstThatCannotBeMade) {
  Open(ArchiveBuilder{}.Add("A\\x", {1}).Add("F\\y", {2}).Add("z", {3}).Build());
  fs::create_directory(tmp / "out");
  testsupport::WriteFile(tmp / "out" / "F", {0});  // a file where a folder is to be
  const auto plans = slf::PlanExtraction(*archive, {0, 1, 2}, true);
  ASSERT_TRUE(plans);
  base::Status failure;
  const std::vector<slf::ExtractJob> jobs = slf::PrepareFolders(*archive, *plans, tmp / "out", failure);
  EXPECT_FALSE(failure.ok());
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].target, tmp / "out" / "A" / "x");
  EXPECT_TRUE(fs::is_directory(tmp / "out" / "A"));
}


// ---- One extraction --------------------------------------------------------------------

// path relative to root as "dir/name", in UTF-8.
std::string Below(const fs::path& path, const fs::path& root) {
  const std::u8string relative = fs::relative(path, root).generic_u8string();
  return std::string(relative.begin(), relative.end());
}

// Every file below root with its content, by Below.
Files FilesBelow(const fs::path& root) {
  Files files;
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const Bytes bytes = testsupport::ReadFile(e.path());
    files[Below(e.path(), root)] = std::string(bytes.begin(), bytes.end());
  }
  return files;
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

struct SameFileCase {
  const char* what;
  std::vector<std::string> members;  // Windows-1251; member i holds the text "i"
  bool keepFolders;
  std::vector<std::pair<std::size_t, std::size_t>> pairs;  // (earlier, later) that go to one file
  Files files;                                             // what LaterWins leaves below the folder
};

// "Папка.txt" and "ПАПКА.TXT" in Windows-1251.
const std::string kSmallCyrillic = "\xCF\xE0\xEF\xEA\xE0.txt";
const std::string kCapitalCyrillic = "\xCF\xC0\xCF\xCA\xC0.TXT";

// Members that go to one file are found before anything is written: the same bare name,
// or the same name in another letter case, which Windows holds as one file (and which is
// one file, spelled as the earlier member has it, on every system).
TEST_F(Extract, MembersThatGoToOneFileAreFoundBeforeWriting) {
  const std::string cyr = base::Cp1251ToUtf8(kSmallCyrillic);
  const SameFileCase cases[] = {
      {"the same bare name",
       {"FOLDER\\a.txt", "b.dat", "OTHER\\a.txt"},
       false,
       {{0, 2}},
       {{"a.txt", "2"}, {"b.dat", "1"}}},
      {"three of one bare name", {"a", "X\\a", "Y\\a"}, false, {{0, 1}, {1, 2}}, {{"a", "2"}}},
      {"the same name in another case", {"a.txt", "A.TXT"}, false, {{0, 1}}, {{"a.txt", "1"}}},
      {"Cyrillic letters in another case", {kSmallCyrillic, kCapitalCyrillic}, false, {{0, 1}}, {{cyr, "1"}}},
      {"folders kept: no two alike",
       {"FOLDER\\a.txt", "OTHER\\a.txt", "a.txt"},
       true,
       {},
       {{"FOLDER/a.txt", "0"}, {"OTHER/a.txt", "1"}, {"a.txt", "2"}}},
      {"folders kept: a folder in another case is one folder",
       {"Dir\\x", "DIR\\y", "dir\\X"},
       true,
       {{0, 2}},
       {{"Dir/x", "2"}, {"Dir/y", "1"}}},
  };
  for (const SameFileCase& c : cases) {
    ArchiveBuilder builder;
    for (std::size_t i = 0; i < c.members.size(); ++i) builder.Add(c.members[i], Text(std::to_string(i)));
    archive.reset();  // Windows replaces no file that is open
    Open(builder.Build());
    if (HasFatalFailure()) return;
    std::vector<std::size_t> members(c.members.size());
    std::iota(members.begin(), members.end(), std::size_t{0});
    for (slf::SameFileRule rule : {slf::SameFileRule::LaterWins, slf::SameFileRule::RefuseRun}) {
      const bool refused = rule == slf::SameFileRule::RefuseRun && !c.pairs.empty();
      SCOPED_TRACE(std::string(c.what) + (rule == slf::SameFileRule::LaterWins ? ", later wins" : ", refused"));
      const fs::path out = tmp / "out";
      fs::remove_all(out);

      const slf::ExtractionResult done =
          slf::Extract(*archive, {members, out, c.keepFolders, slf::UnsafeNameRule::RefuseRun, rule});

      std::vector<std::pair<std::size_t, std::size_t>> pairs;
      for (const slf::SameFile& p : done.sameFile) {
        pairs.emplace_back(p.earlier, p.later);
        EXPECT_TRUE(c.files.contains(Below(p.file, out))) << Below(p.file, out);
      }
      EXPECT_EQ(pairs, c.pairs);
      EXPECT_EQ(done.status.ok(), !refused) << done.status.Describe();
      if (refused) {
        EXPECT_EQ(done.status.reason(), base::Reason::SameFileAsEarlier);
        EXPECT_EQ(done.status.member(), c.members[c.pairs.front().second]);
      }
      EXPECT_EQ(done.refusal,
                refused ? slf::ExtractionResult::Refusal::SameFile : slf::ExtractionResult::Refusal::None);
      EXPECT_EQ(FilesBelow(out), refused ? Files() : c.files);
      std::set<std::string> written;
      for (const fs::path& f : done.written) written.insert(Below(f, out));
      EXPECT_EQ(done.written.size(), refused ? 0u : c.files.size());
      for (const std::string& f : written) EXPECT_TRUE(c.files.contains(f)) << f;
    }
  }
}

// The rule for an unsafe name: the whole run refused, or the members before it written.
TEST_F(Extract, AnUnsafeNameRefusesTheRunOrStopsItThere) {
  Open(ArchiveBuilder{}.Add("first", Text("1")).Add("SUB\\..", Text("2")).Add("last", Text("3")).Build());
  for (slf::UnsafeNameRule rule : {slf::UnsafeNameRule::RefuseRun, slf::UnsafeNameRule::StopThere}) {
    const bool stops = rule == slf::UnsafeNameRule::StopThere;
    SCOPED_TRACE(stops ? "stop there" : "refuse the run");
    const fs::path out = tmp / (stops ? "stop" : "refuse");
    const slf::ExtractionResult done = slf::Extract(*archive, {{0, 1, 2}, out, false, rule});
    EXPECT_EQ(done.status.reason(), base::Reason::UnsafeName);
    EXPECT_EQ(done.status.member(), "SUB\\..");
    EXPECT_EQ(done.refusal, slf::ExtractionResult::Refusal::UnsafeName);
    EXPECT_EQ(done.unsafe, 1u);
    EXPECT_EQ(FilesBelow(out), (stops ? Files{{"first", "1"}} : Files()));
    EXPECT_EQ(done.written, stops ? std::vector<fs::path>{out / "first"} : std::vector<fs::path>());
  }
}

// A member outside the archive, or an index outside its directory, writes nothing at all,
// whatever the rules.
TEST_F(Extract, AMemberOutsideTheArchiveWritesNothing) {
  Bytes bytes = ArchiveBuilder{}.Add("good", {1}).Add("bad", {2, 3}).Build();
  testsupport::PutI32(bytes, bytes.size() - 280 + 260, 1 << 20);  // the last entry's length
  Open(bytes);
  for (const std::vector<std::size_t>& members : {std::vector<std::size_t>{0, 1}, {0, 2}}) {
    const slf::ExtractionResult done = slf::Extract(
        *archive, {members, tmp / "out", false, slf::UnsafeNameRule::StopThere, slf::SameFileRule::LaterWins});
    EXPECT_EQ(done.status.kind(), base::ErrorKind::OutOfRange);
    EXPECT_TRUE(done.written.empty());
    EXPECT_FALSE(fs::exists(tmp / "out"));
  }
}

// The folder is made when missing; a stop keeps what was placed, counts each file once, and
// lists only the replacements that happened.
TEST_F(Extract, AStopTellsOnlyWhatIsOnDisk) {
  Open(ArchiveBuilder{}.Add("A\\x", Text("0")).Add("y", Text("1")).Add("B\\x", Text("2")).Add("z", Text("3")).Build());
  const fs::path out = tmp / "new" / "deeper";
  std::size_t told = 0;
  const slf::ExtractionResult done = slf::Extract(*archive, {{0, 1, 2, 3, 0}, out}, [&](std::size_t d, std::size_t) {
    told = d;
    return d < 4;
  });
  EXPECT_TRUE(done.cancelled);
  EXPECT_EQ(done.status.kind(), base::ErrorKind::Cancelled);
  EXPECT_EQ(told, 4u);
  EXPECT_EQ(done.written, (std::vector<fs::path>{out / "x", out / "y", out / "z"}));
  ASSERT_EQ(done.sameFile.size(), 1u);  // member 0 again was not placed
  EXPECT_EQ(done.sameFile[0].earlier, 0u);
  EXPECT_EQ(done.sameFile[0].later, 2u);
  EXPECT_EQ(done.sameFile[0].file, out / "x");
  EXPECT_EQ(FilesBelow(out), (Files{{"x", "2"}, {"y", "1"}, {"z", "3"}}));
}

// ---- Many members at once -------------------------------------------------------------

class ExtractMany : public Extract {
 protected:
  // Four members, the first larger than a chunk, each written to its own file of out/.
  void SetUp() override {
    Open(ArchiveBuilder{}.Add("m0", big).Add("D\\m1", {1}).Add("m2", {2, 2}).Add("m3", {3, 3, 3}).Build());
    fs::create_directory(out);
    for (std::size_t i = 0; i < 4; ++i) jobs.push_back({archive->Entry(i), out / ("f" + std::to_string(i))});
  }
  Bytes Content(std::size_t job) const { return job == 0 ? big : Bytes(job, static_cast<std::uint8_t>(job)); }
  // The files of the first placed jobs, whole, and nothing else in out/ but what stood
  // there before (others).
  void ExpectFirstPlaced(std::size_t placed, const std::set<std::string>& others = {}) {
    std::set<std::string> expected = others;
    for (std::size_t i = 0; i < placed; ++i) {
      expected.insert("f" + std::to_string(i));
      EXPECT_EQ(testsupport::ReadFile(jobs[i].target), Content(i)) << "job " << i;
    }
    EXPECT_EQ(testsupport::FilesIn(out), expected);
  }

  const Bytes big = Pattern(slf::kCopyChunk + 5);
  fs::path out = tmp / "out";
  std::vector<slf::ExtractJob> jobs;
};

TEST_F(ExtractMany, PlacesEveryJobAndTheLaterOfTwoForOneFileStays) {
  testsupport::WriteFile(out / "f2", {9, 9, 9, 9});  // an existing file is replaced
  jobs.push_back({archive->Entry(1), out / "f2"});
  std::vector<std::size_t> reports;
  const slf::ExtractOutcome done = slf::ExtractMembers(*archive, jobs, [&](std::size_t d, std::size_t total) {
    EXPECT_EQ(total, 5u);
    reports.push_back(d);
    return true;
  });
  ASSERT_TRUE(done.status.ok()) << done.status.Describe();
  EXPECT_EQ(done.placed, 5u);
  EXPECT_FALSE(done.cancelled);
  EXPECT_EQ(reports, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(testsupport::ReadFile(out / "f2"), (Bytes{1}));
  EXPECT_EQ(testsupport::FilesIn(out), (std::set<std::string>{"f0", "f1", "f2", "f3"}));
  EXPECT_EQ(testsupport::ReadFile(out / "f0"), big);
  EXPECT_EQ(testsupport::ReadFile(out / "f3"), Content(3));
}

// A few files are flushed each on its own, never waiting for the rest of the file system:
// one flush per file and one for their folder. Many go as one flush of the file system,
// where it can.
TEST_F(ExtractMany, AFewFilesAreFlushedEachAndManyAtOnce) {
  faults::Reset();
  ASSERT_TRUE(slf::ExtractMembers(*archive, jobs).status.ok());
  EXPECT_EQ(faults::Count(Op::Sync), static_cast<long>(jobs.size()) + 1);
#ifdef __linux__
  std::vector<slf::ExtractJob> many;
  for (std::size_t i = 0; i < base::kFlushEachBelow; ++i)
    many.push_back({archive->Entry(1), out / ("m" + std::to_string(i))});
  faults::Reset();
  ASSERT_TRUE(slf::ExtractMembers(*archive, many).status.ok());
  EXPECT_EQ(faults::Count(Op::Sync), 2);
#endif
}

// Folders an extraction makes are flushed in the folders that hold them, so that a power cut
// cannot lose them with the files below: the file, its folder, and the holders of the four
// folders made (the top folder, "new" and "deeper" given, "A" and "B" from the name).
TEST_F(Extract, TheFoldersItMakesAreFlushedWhereTheyStand) {
  Open(ArchiveBuilder{}.Add("A\\B\\x", {7}).Build());
  const fs::path out = tmp / "new" / "deeper";
  faults::Reset();
  ASSERT_TRUE(slf::Extract(*archive, {{0}, out, true}).status.ok());
  EXPECT_EQ(testsupport::ReadFile(out / "A" / "B" / "x"), (Bytes{7}));
  EXPECT_EQ(faults::Count(Op::Sync), 2 + 4);
  // Into folders that are there already: the file and its folder alone.
  faults::Reset();
  ASSERT_TRUE(slf::Extract(*archive, {{0}, out, true}).status.ok());
  EXPECT_EQ(faults::Count(Op::Sync), 2);
}

// A failure or a stop at job k keeps the jobs before it, placed and whole, and leaves
// nothing of the others.
TEST_F(ExtractMany, AFailureOrAStopAtJobKKeepsTheJobsBeforeItAndNothingElse) {
  std::uint8_t outside[slf::kEntrySize];
  slf::SlfEntry::Make("far", 1 << 30, 10).Serialize(outside);
  struct Case {
    const char* what;
    std::size_t k;
    base::ErrorKind kind;
    std::function<void(std::vector<slf::ExtractJob>&, std::size_t k)> arrange;
    long stopAfter = -1;  // progress says stop once this many jobs are done
    bool plain = false;   // the system flushes no file system as a whole
  };
  const auto nothing = [](std::vector<slf::ExtractJob>&, std::size_t) {};
  const Case cases[] = {
      {"a range outside the archive", 0, base::ErrorKind::OutOfRange,
       [&](std::vector<slf::ExtractJob>& j, std::size_t k) { j[k].entry = slf::EntryView(outside); }},
      {"a range outside the archive", 2, base::ErrorKind::OutOfRange,
       [&](std::vector<slf::ExtractJob>& j, std::size_t k) { j[k].entry = slf::EntryView(outside); }},
      {"a folder at the target", 3, base::ErrorKind::InvalidArgument,
       [](std::vector<slf::ExtractJob>& j, std::size_t k) { fs::create_directory(j[k].target); }},
      {"a failed write", 1, base::ErrorKind::DiskFull,
       [](std::vector<slf::ExtractJob>&, std::size_t) { faults::FailAt(Op::Write, 3); }},  // m0 takes two
      // Flushed one by one, the failing file is known.
      {"a failed flush", 2, base::ErrorKind::SyncFailed,
       [](std::vector<slf::ExtractJob>&, std::size_t k) { faults::FailAt(Op::Sync, static_cast<long>(k) + 1); }, -1,
       true},
      {"a failed rename", 3, base::ErrorKind::RenameFailed,
       [](std::vector<slf::ExtractJob>&, std::size_t k) { faults::FailAt(Op::Rename, static_cast<long>(k) + 1); }},
      {"a stop", 1, base::ErrorKind::Cancelled, nothing, 1},
      {"a stop after the last", 4, base::ErrorKind::Cancelled, nothing, 4},
  };
  const std::vector<slf::ExtractJob> all = jobs;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " at job " + std::to_string(c.k));
    fs::remove_all(out);
    fs::create_directory(out);
    jobs = all;
    std::optional<faults::PlainWrites> plain;
    if (c.plain) plain.emplace();
    faults::Reset();
    c.arrange(jobs, c.k);
    const slf::ExtractOutcome done = slf::ExtractMembers(
        *archive, jobs, [&](std::size_t d, std::size_t) { return static_cast<long>(d) != c.stopAfter; });
    faults::Reset();
    EXPECT_EQ(done.status.kind(), c.kind) << done.status.Describe();
    EXPECT_EQ(done.cancelled, c.kind == base::ErrorKind::Cancelled);
    EXPECT_EQ(done.placed, c.k);
    std::set<std::string> others;
    if (c.kind == base::ErrorKind::InvalidArgument) others.insert("f" + std::to_string(c.k));
    ExpectFirstPlaced(c.k, others);
  }
}

// Every file operation of a batch, failed in turn, with unnamed work files flushed
// together and with named ones flushed one by one:
// the outcome counts the files placed, which are the first ones and whole; a file that
// stood there is replaced or left as it was; no work file stays.
TEST_F(ExtractMany, EachFailingFileOperationKeepsAPrefixOfTheJobsWhole) {
  for (bool named : {false, true}) {
    std::optional<faults::NamedWorkFiles> namedFiles;
    std::optional<faults::PlainWrites> plain;
    if (named) namedFiles.emplace(), plain.emplace();
    auto setUp = [&] {
      fs::remove_all(out);
      fs::create_directory(out);
      testsupport::WriteFile(jobs[1].target, {7, 7});
    };
    setUp();
    faults::Reset();
    ASSERT_TRUE(slf::ExtractMembers(*archive, jobs).status.ok());
    long counts[static_cast<int>(Op::Any)];
    for (int k = 0; k < static_cast<int>(Op::Any); ++k) counts[k] = faults::Count(static_cast<Op>(k));
    for (int k = 0; k < static_cast<int>(Op::Any); ++k) {
      for (long n = 1; n <= counts[k]; ++n) {
        SCOPED_TRACE(std::string(named ? "named" : "unnamed") + " work files, failing operation kind " +
                     std::to_string(k) + " #" + std::to_string(n));
        setUp();
        faults::FailAt(static_cast<Op>(k), n);
        const slf::ExtractOutcome done = slf::ExtractMembers(*archive, jobs);
        faults::Reset();
        // Flushing a folder, or closing a file already in place, comes too late to take
        // anything back; every other failure stops the batch.
        if (static_cast<Op>(k) != Op::Sync && static_cast<Op>(k) != Op::Close) {
          EXPECT_FALSE(done.status.ok());
        }
        EXPECT_EQ(done.placed == jobs.size(), done.status.ok());
        if (done.placed < 2) {
          EXPECT_EQ(testsupport::ReadFile(jobs[1].target), (Bytes{7, 7}));
          ExpectFirstPlaced(done.placed, {"f1"});
        } else {
          ExpectFirstPlaced(done.placed);
        }
      }
    }
  }
}

// The jobs of ExtractMany for the archive at ARCHIVE into OUT, run by a child that dies
// just before its operation #N.
K2_CHILD_ROLE(extract_many_dying) {
  auto archive = slf::Archive::Open(base::PathFromUtf8(args.at(0)));
  if (!archive) return 2;
  const fs::path out = base::PathFromUtf8(args.at(1));
  std::vector<slf::ExtractJob> jobs;
  for (std::size_t i = 0; i < 4; ++i) jobs.push_back({archive->Entry(i), out / ("f" + std::to_string(i))});
  faults::CrashAt(Op::Any, std::stol(args.at(2)), 86);
  return slf::ExtractMembers(*archive, jobs).status.ok() ? 0 : 1;
}

// A process killed at any point of a batch leaves the first files whole and nothing else:
// the work files have no name until they are placed. (Where the system offers no unnamed
// files, the named work file that was being written stays too.)
TEST_F(ExtractMany, AKillAnywhereLeavesOnlyWholeFiles) {
  for (long n = 1; n < 1000; ++n) {
    SCOPED_TRACE("killed before operation #" + std::to_string(n));
    fs::remove_all(out);
    fs::create_directory(out);
    const int status = testsupport::Process::StartRole("extract_many_dying", {base::PathToUtf8(archive->path()),
                                                                              base::PathToUtf8(out), std::to_string(n)})
                           .Wait();
    ASSERT_NE(status, -1) << "the child did not finish";
#ifndef __linux__
    for (const std::string& name : testsupport::FilesIn(out)) {
      if (base::IsWorkFileOf(out / name, out / name.substr(0, name.find('.')))) fs::remove(out / name);
    }
#endif
    std::size_t present = 0;
    while (present < jobs.size() && fs::exists(jobs[present].target)) ++present;
    ExpectFirstPlaced(present);
    if (status != 86) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(present, jobs.size());
      return;
    }
  }
  FAIL() << "the extraction never finished";
}

}  // namespace
