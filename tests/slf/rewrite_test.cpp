/*
 * Drives the calls that change an SLF archive on disk (delete, replace, add, batch add, create)
 * and compares the outcome byte for byte with an archive assembled in memory by the test helpers.
 * The usual path is to write Sample() or a similar archive into a temporary folder, run one call,
 * then check both the file's bytes and the folder's listing, so that leftover work files and
 * journals show up too. The faults counters are shared state: an undisturbed run counts the file
 * operations, then a sweep fails them one by one, with Reset() between runs. The crash tests
 * instead kill a child process at its nth operation and reopen the archive in the parent. The
 * Journal tests plant an unfinished add, by hand or by a dying child, and check when opening rolls
 * it back and when the journal is left alone.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/lock.h"
#include "base/path.h"
#include "slf/archive.h"
#include "slf/extract.h"
#include "slf/journal.h"
#include "slf/rewrite.h"
#include "support/archive_builder.h"
#include "support/faults.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using base::ErrorKind;
using faults::Op;
using testsupport::ArchiveBuilder;
using testsupport::Bytes;
using testsupport::Added;
using testsupport::FilesIn;
using testsupport::Repacked;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The values wrap at 256: Iota(300) runs from 1 to 255, then 0, then 1 to 44. Another start value
// gives content of the same length that differs at each byte.
Bytes Iota(std::size_t n, std::uint8_t from = 1) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(from + i);
  return b;
}

// Five members with tails, a gap before the first and a count copy unlike the count;
// two names differ only in letter case, and one pair in Cyrillic letters.
ArchiveBuilder Sample() {
  ArchiveBuilder b;
  b.gapBefore = 7;
  // Members 0 and 2 are one name once letter case is ignored, so a delete or replace by that name
  // has to hit both. "empty" stands for a member of length zero.
  b.Add("BIGFACES\\02.sti", {1, 2, 3})
      .Add("readme.txt", {4, 5})
      .Add("bigfaces\\02.STI", {6})
      .Add("empty", {})
      .Add("\xC0\xC1.edt", {7, 8, 9, 10});  // "АБ.edt"
  // The members get different tails, 0xA0 for the first up to 0xA4 for the fifth, so a rebuild
  // that mixed up or lost a tail would not match the expected bytes.
  for (std::size_t i = 0; i < b.members.size(); ++i) b.members[i].tail = Bytes(16, static_cast<std::uint8_t>(0xA0 + i));
  return b;
}

// Each test gets a fixture object of its own and with it its own folder. dir has to stay declared
// first, because archive and file are initialised from it in declaration order. Neither file
// exists until a test writes it.
class Rewrite : public ::testing::Test {
 protected:
  // Runs even after a failed ASSERT has left the test early, so a planned failure cannot reach
  // into the next test of the same process.
  void TearDown() override { faults::Reset(); }
  testsupport::TempDir dir;
  fs::path archive = dir / "game.slf";
  fs::path file = dir / "input.bin";
};

// A batch of n members named NEW\0, NEW\1, ... that all take their bytes from file.
base::Status AddBatch(const fs::path& archive, const fs::path& file, int n) {
  std::vector<slf::NewMember> members;
  for (int i = 0; i < n; ++i) members.push_back({"NEW\\" + std::to_string(i), file});
  return slf::AddFilesToSlf(archive, members, {}, {.refuseDuplicates = true});
}

// ---- Layout -------------------------------------------------------------------------

TEST_F(Rewrite, DeleteDropsEveryMatchIgnoringCaseAndRepacks) {
  struct Case {
    std::vector<std::string> names;
    // Indexes into Sample()'s members. The expected archive is built from just these, so the order
    // of the survivors is checked as well.
    std::vector<std::size_t> kept;
  };
  // In the fourth case README.TXT and readme.txt hit the same member 1, so three names drop two
  // members. In the last, four names drop all five, because BIGFACES\02.sti hits members 0 and 2.
  const Case cases[] = {
      {{"bigfaces\\02.sti"}, {1, 3, 4}},
      {{}, {0, 1, 2, 3, 4}},  // an empty list repacks
      {{"missing"}, {0, 1, 2, 3, 4}},
      {{"\xE0\xE1.EDT", "README.TXT", "readme.txt"}, {0, 2, 3}},  // "аб.EDT"
      {{"empty", "readme.txt", "BIGFACES\\02.sti", "\xC0\xC1.edt"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names));
    const ArchiveBuilder old = Sample();
    WriteFile(archive, old.Build());
    ArchiveBuilder expected = old;
    expected.members.clear();
    for (std::size_t i : c.kept) expected.members.push_back(old.members[i]);

    // Starts at a value no case expects, so a call that leaves it unset fails the check even where
    // 0 is the right answer.
    std::size_t dropped = 99;
    ASSERT_TRUE(slf::DeleteFromSlf(archive, c.names, {}, &dropped).ok());
    EXPECT_EQ(ReadFile(archive), Repacked(expected));
    EXPECT_EQ(dropped, old.members.size() - c.kept.size());
    EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"game.slf"});
  }
  // 532 bytes are the bare header: no data, no directory entries and no gap are left.
  EXPECT_EQ(fs::file_size(archive), 532u);  // the last case deleted everything
}

TEST_F(Rewrite, ReplaceTakesTheFileUnderTheCallersSpellingWithZeroTail) {
  for (const Bytes& content : {Iota(300), Bytes{}}) {
    SCOPED_TRACE(content.size());
    const ArchiveBuilder old = Sample();
    WriteFile(archive, old.Build());
    WriteFile(file, content);
    ArchiveBuilder expected = old;
    // Members 0 and 2 both take the new content, the caller's spelling and sixteen zero bytes in
    // place of their tails. Members 1, 3 and 4 stay as they were, tails included.
    for (std::size_t i : {0u, 2u}) expected.members[i] = {"BigFaces\\02.sti", content, Bytes(16, 0)};

    std::size_t replaced = 0;
    ASSERT_TRUE(slf::ReplaceInSlf("BigFaces\\02.sti", file, archive, {}, &replaced).ok());
    EXPECT_EQ(ReadFile(archive), Repacked(expected));
    EXPECT_EQ(replaced, 2u);
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"game.slf", "input.bin"}));
  }
}

// The content given in memory writes the very archive the same content in a file writes,
// with the same progress reports, chunk for chunk.
TEST_F(Rewrite, ReplaceFromMemoryWritesWhatReplaceFromAFileWrites) {
  // 3 MiB and 5 bytes do not fit one chunk and leave a short rest, so the two lists of reports are
  // compared step by step and not only at their end.
  for (const Bytes& content : {Iota(300), Bytes{}, Iota((std::size_t{3} << 20) + 5, 9)}) {
    SCOPED_TRACE(content.size());
    WriteFile(file, content);
    std::vector<std::pair<std::int64_t, std::int64_t>> fromFile, fromMemory;
    std::size_t replacedFromFile = 0, replacedFromMemory = 0;
    WriteFile(archive, Sample().Build());
    // The comma expression records the report and then yields true, which tells the writer to go
    // on.
    ASSERT_TRUE(slf::ReplaceInSlf(
                    "BigFaces\\02.sti", file, archive,
                    [&](std::int64_t done, std::int64_t total) { return fromFile.emplace_back(done, total), true; },
                    &replacedFromFile)
                    .ok());
    const Bytes expected = ReadFile(archive);
    // The archive is put back first, so that both variants start from the same bytes.
    WriteFile(archive, Sample().Build());
    ASSERT_TRUE(slf::ReplaceInSlf(
                    "BigFaces\\02.sti", slf::MemberContent(std::span<const std::uint8_t>(content)), archive,
                    [&](std::int64_t done, std::int64_t total) { return fromMemory.emplace_back(done, total), true; },
                    &replacedFromMemory)
                    .ok());
    EXPECT_EQ(ReadFile(archive), expected);
    EXPECT_EQ(fromMemory, fromFile);
    EXPECT_EQ(replacedFromMemory, replacedFromFile);
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"game.slf", "input.bin"}));
  }
}

TEST_F(Rewrite, ReplaceOfAMissingNameRepacksWithoutReadingTheFile) {
  // A name too long for any entry's Name field is just another name that is not there.
  for (const std::string& name : {std::string("nothere.sti"), std::string(256, 'n') + ".sti"}) {
    SCOPED_TRACE(name.size());
    const ArchiveBuilder old = Sample();
    WriteFile(archive, old.Build());
    std::size_t replaced = 99;
    // The source path names no file, so success shows that the source is not needed when no member
    // matches. The archive is still rewritten: it must equal Repacked(old), not the old bytes, and
    // the count must be set to 0.
    base::Status st = slf::ReplaceInSlf(name, dir / "no such file", archive, {}, &replaced);
    ASSERT_TRUE(st.ok()) << st.Describe();
    EXPECT_EQ(ReadFile(archive), Repacked(old));
    EXPECT_EQ(replaced, 0u);
  }
}

TEST_F(Rewrite, AddPutsTheMemberWhereTheDirectoryWas) {
  struct Case {
    std::string name;
    Bytes data;
  };
  const Case cases[] = {
      {"NEW\\file.sti", Iota(300)},
      {"zero.bin", {}},              // grows by one entry only
      {std::string(255, 'n'), {5}},  // the longest name still fits with its terminator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    const Bytes old = Sample().Build();
    WriteFile(archive, old);
    WriteFile(file, c.data);
    const base::Status r = slf::AddFileToSlf(archive, c.name, file);
    ASSERT_TRUE(r.ok()) << r.Describe();
    const Bytes now = ReadFile(archive);
    EXPECT_EQ(now, Added(old, c.name, c.data));
    // The growth is the data plus one 280-byte entry: 580 for the 300 bytes, 280 for the empty
    // member, 285 for the single byte under the long name. An add does not close the gap before
    // the first member, or the sum would not come out.
    EXPECT_EQ(now.size(), old.size() + c.data.size() + 280);
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"game.slf", "input.bin"}));
  }
}

TEST_F(Rewrite, AddToAnEmptyArchive) {
  const Bytes old = ArchiveBuilder{}.Build();
  // With no members there is no old directory to overwrite, so the new member starts where the old
  // file ended.
  WriteFile(archive, old);
  WriteFile(file, {1, 2});
  ASSERT_TRUE(slf::AddFileToSlf(archive, "a", file).ok());
  EXPECT_EQ(ReadFile(archive), Added(old, "a", {1, 2}));
}

// Members that lie back to back before and after the rebuild go across in one copy, so
// that the copies count the gaps, not the members; what is written stays the same.
TEST_F(Rewrite, ARebuildCopiesEachRunOfBackToBackMembersAtOnce) {
  ArchiveBuilder many;
  // Lengths run from 100 to 139 and the contents start at different values, so a run copied from a
  // wrong offset shows in the comparison.
  for (int i = 0; i < 40; ++i) many.Add("m" + std::to_string(i), Iota(100 + i, static_cast<std::uint8_t>(i)));
  // The first two entries swapped in the directory: their bytes lie in the other order.
  ArchiveBuilder swapped = many;
  std::swap(swapped.members[0], swapped.members[1]);
  // Only the two directory entries change places, each with its offset and length; the data of m0
  // still lies before that of m1. The builder named swapped lists the members as that directory
  // does, which is the order a rebuild writes.
  Bytes swappedBytes = many.Build();
  // Offset of the first of the 40 entries. This local hides the fixture's folder of the same name
  // for the rest of the test.
  const std::size_t dir = swappedBytes.size() - 40 * 280;
  std::swap_ranges(swappedBytes.begin() + dir, swappedBytes.begin() + dir + 280, swappedBytes.begin() + dir + 280);
  // Takes the builder by value, so that many stays whole for the other cases.
  auto without = [](ArchiveBuilder b, std::size_t i) {
    b.members.erase(b.members.begin() + static_cast<std::ptrdiff_t>(i));
    return b;
  };
  ArchiveBuilder replaced = many;
  replaced.members[20] = {"m20", Iota(7), Bytes(16, 0)};
  struct Case {
    const char* what;
    Bytes old;
    std::function<base::Status()> run;
    Bytes expected;
    long copies;
  };
  // copies counts the runs that adjoin in the old file and in the new. Without m20 there are two,
  // m0 to m19 and m21 to m39; without m0 there is one. A replaced m20 comes from the input and
  // splits the archive's data in two. The swapped pair gives m1, then m0, then m2 to m39, so
  // three.
  const Case cases[] = {
      {"repack", many.Build(), [&] { return slf::DeleteFromSlf(archive, {}); }, Repacked(many), 1},
      {"delete in the middle", many.Build(), [&] { return slf::DeleteFromSlf(archive, {"m20"}); },
       Repacked(without(many, 20)), 2},
      {"delete the first", many.Build(), [&] { return slf::DeleteFromSlf(archive, {"m0"}); },
       Repacked(without(many, 0)), 1},
      {"replace in the middle", many.Build(), [&] { return slf::ReplaceInSlf("m20", file, archive); },
       Repacked(replaced), 2},
      {"out of order", swappedBytes, [&] { return slf::DeleteFromSlf(archive, {}); }, Repacked(swapped), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(archive, c.old);
    WriteFile(file, Iota(7));
    // Counting starts after the inputs are written, so that the number of copies below belongs to
    // the rebuild alone.
    faults::Reset();
    ASSERT_TRUE(c.run().ok());
    EXPECT_EQ(ReadFile(archive), c.expected);
#ifdef __linux__  // elsewhere the copies go through a buffer, uncounted
    EXPECT_EQ(faults::Count(Op::Copy), c.copies);
#endif
  }
}

TEST_F(Rewrite, ProgressRunsUpToTheNewSize) {
  ArchiveBuilder big;
  big.Add("a", Iota(3 << 20)).Add("b", Iota(100));
  WriteFile(archive, big.Build());
  std::vector<std::int64_t> done;
  std::int64_t total = 0;
  auto record = [&](std::int64_t d, std::int64_t t) {
    done.push_back(d);
    total = t;
    return true;
  };
  ASSERT_TRUE(slf::DeleteFromSlf(archive, {"b"}, record).ok());
  ASSERT_GT(done.size(), 3u);  // a large member reports as it goes, not only at its end
  // Two equal reports in a row would pass; a step back would not.
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_EQ(done.back(), total);
  // The total is the size of the finished file, directory included. With b gone that is 532 + 3
  // MiB + 280 bytes.
  EXPECT_EQ(total, static_cast<std::int64_t>(fs::file_size(archive)));
}

// Stopping at any progress report, the last one included, leaves the archive byte for
// byte as it was and nothing beside it, and says Cancelled.
TEST_F(Rewrite, AStopAtAnyProgressLeavesTheArchiveAsItWas) {
  ArchiveBuilder old;
  old.Add("a", Iota(2 << 20)).Add("b", Iota(100));
  const Bytes oldBytes = old.Build();
  struct Writer {
    const char* name;
    std::function<base::Status(const fs::path& archive, const fs::path& file, const slf::Progress& progress)> run;
  };
  const Writer writers[] = {
      {"delete",
       [](const fs::path& a, const fs::path&, const slf::Progress& p) { return slf::DeleteFromSlf(a, {"b"}, p); }},
      {"replace",
       [](const fs::path& a, const fs::path& f, const slf::Progress& p) { return slf::ReplaceInSlf("a", f, a, p); }},
      {"replace from memory",
       [](const fs::path& a, const fs::path& f, const slf::Progress& p) {
         // content has to outlive the call, since a span only refers to the bytes and does not
         // hold them.
         const Bytes content = ReadFile(f);
         return slf::ReplaceInSlf("a", slf::MemberContent(std::span<const std::uint8_t>(content)), a, p);
       }},
      {"add",
       [](const fs::path& a, const fs::path& f, const slf::Progress& p) { return slf::AddFileToSlf(a, "new", f, p); }},
  };
  for (const Writer& w : writers) {
    WriteFile(archive, oldBytes);
    WriteFile(file, Iota(3 << 20, 9));
    int reports = 0;
    // A first run to the end counts the reports, so that the loop below can stop at each of them.
    ASSERT_TRUE(w.run(archive, file, [&](std::int64_t, std::int64_t) { return ++reports, true; }).ok()) << w.name;
    for (int stopAt = 1; stopAt <= reports; ++stopAt) {
      SCOPED_TRACE(std::string(w.name) + ", stopped at report " + std::to_string(stopAt));
      WriteFile(archive, oldBytes);
      int seen = 0;
      // With stopAt 3 the callback answers true, true, false. A fourth report would raise seen to
      // 4 and fail the check below.
      const base::Status st = w.run(archive, file, [&](std::int64_t, std::int64_t) { return ++seen < stopAt; });
      EXPECT_EQ(st.kind(), ErrorKind::Cancelled);
      EXPECT_EQ(seen, stopAt) << "the operation went on reporting after the stop";
      EXPECT_EQ(ReadFile(archive), oldBytes);
      EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"game.slf", "input.bin"}));
    }
  }
}

// A rebuild and an add of more than one write-back step: the system's copy and its
// write-back change no byte of the result, and each of them failing, at any of its
// calls, leaves the archive as it was and nothing beside it.
TEST_F(Rewrite, ALargeRewriteIsTheSameWithoutTheSystemsCopyAndWriteBackAndSurvivesTheirFailures) {
  ArchiveBuilder old;
  // b lies between two large members, so a delete of b makes c move up against a and both large
  // ones have to be copied.
  old.Add("a", Iota(std::size_t{12} << 20)).Add("b", Iota(100)).Add("c", Iota(std::size_t{1} << 20, 7));
  const Bytes oldBytes = old.Build();
  const Bytes input = Iota(std::size_t{9} << 20, 3);
  struct Writer {
    const char* name;
    std::function<base::Status()> run;
    Bytes expected;
  };
  ArchiveBuilder deleted = old;
  deleted.members.erase(deleted.members.begin() + 1);
  const Writer writers[] = {
      {"delete", [&] { return slf::DeleteFromSlf(archive, {"b"}); }, Repacked(deleted)},
      {"add", [&] { return slf::AddFileToSlf(archive, "new", file); }, Added(oldBytes, "new", input)},
  };
  for (const Writer& w : writers) {
    for (bool plain : {false, true}) {
      SCOPED_TRACE(std::string(w.name) + (plain ? ", plain writes" : ", the system's copy and write-back"));
      // The object lives for this one pass and is built only when plain is set, so the first pass
      // runs with the system's copy and write-back and the second without them.
      std::optional<faults::PlainWrites> plainWrites;
      if (plain) plainWrites.emplace();
      WriteFile(archive, oldBytes);
      WriteFile(file, input);
      faults::Reset();
      ASSERT_TRUE(w.run().ok());
      EXPECT_EQ(ReadFile(archive), w.expected);
      // The plain pass only compares the result. The failures belong to the pass that uses the
      // system's calls.
      if (plain) continue;
      // Both counts come from the run that succeeded and are kept in variables, because the sweep
      // below resets the counters.
      const long steps = faults::Count(Op::WriteBack);
      const long copies = faults::Count(Op::Copy);
#ifdef __linux__
      EXPECT_GT(steps, 0);  // elsewhere the system offers no write-back to ask for
#endif
      // A count of 0 leaves its inner loop without a round, so a system lacking one of the calls
      // skips that part. The input file is only read, so just the archive has to be restored
      // before each failure.
      for (const auto& [op, count] : {std::pair{Op::WriteBack, steps}, std::pair{Op::Copy, copies}}) {
        for (long n = 1; n <= count; ++n) {
          SCOPED_TRACE((op == Op::Copy ? "copy #" : "write-back #") + std::to_string(n) + " fails");
          WriteFile(archive, oldBytes);
          faults::FailAt(op, n);
          EXPECT_FALSE(w.run().ok());
          faults::Reset();
          EXPECT_EQ(ReadFile(archive), oldBytes);
          EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"game.slf", "input.bin"}));
        }
      }
    }
  }
}

// ---- Many files in one add ------------------------------------------------------------

TEST_F(Rewrite, ABatchAddLaysOutItsMembersAsAddsOneByOneWould) {
  const ArchiveBuilder old = Sample();
  const Bytes oldBytes = old.Build();
  // Larger than a copy chunk in the middle, so that the gathered small ones go around it.
  const Bytes contents[] = {Iota(10, 1), Iota((std::size_t{3} << 20) + 5, 2), Bytes{}, Iota(700, 3)};
  std::vector<slf::NewMember> members;
  Bytes expected = oldBytes;
  for (std::size_t i = 0; i < std::size(contents); ++i) {
    const fs::path source = dir / ("in" + std::to_string(i));
    WriteFile(source, contents[i]);
    members.push_back({"SUB\\in" + std::to_string(i), source});
    // Each round takes the archive so far as the old one, so the batch has to equal four single
    // adds in this order: 10 bytes, 3 MiB and 5 bytes, an empty member and 700 bytes.
    expected = Added(expected, members.back().nameCp1251, contents[i]);
  }
  WriteFile(archive, oldBytes);
  base::Status st = slf::AddFilesToSlf(archive, members);
  ASSERT_TRUE(st.ok()) << st.Describe();
  EXPECT_EQ(ReadFile(archive), expected);

  // No members: nothing is touched, not even a journal written.
  faults::Reset();
  EXPECT_TRUE(slf::AddFilesToSlf(archive, {}).ok());
  EXPECT_EQ(faults::Count(Op::Write), 0);
  EXPECT_EQ(ReadFile(archive), expected);
}

TEST_F(Rewrite, ABatchAddFlushesAsOftenAsASingleAdd) {
  long flushes[2] = {};
  for (int n : {1, 3}) {
    WriteFile(archive, Sample().Build());
    WriteFile(file, Iota(5, 40));
    // Reset() comes after the setup, so that both counts cover the add alone and can be compared.
    faults::Reset();
    ASSERT_TRUE(AddBatch(archive, file, n).ok());
    flushes[n == 1 ? 0 : 1] = faults::Count(Op::Sync);
  }
  EXPECT_EQ(flushes[0], 4);  // the journal, its folder, the archive, its folder
  // The members of a batch share one journal and one flush of the archive, so three of them cost
  // the same 4 flushes as one.
  EXPECT_EQ(flushes[1], flushes[0]);
}

TEST_F(Rewrite, ABatchAddRefusesAnyOfItsNamesWithNothingWritten) {
  const Bytes oldBytes = Sample().Build();
  WriteFile(file, Iota(5, 40));
  const fs::path missing = dir / "no such file";
  struct Case {
    const char* what;
    std::vector<slf::NewMember> members;
    bool refuseDuplicates;
    ErrorKind kind;
    // Index within members of the one that is refused, counted from 0.
    std::size_t culprit;
  };
  // A valid member stands before the refused one in each case, so a batch that wrote as it went
  // would already have changed the archive. Of two equal names the later one is reported: "АБ" at
  // index 2 passes, "аб" at index 3 does not.
  const Case cases[] = {
      {"in the archive in other letters", {{"a", file}, {"README.TXT", file}}, true, ErrorKind::AlreadyThere, 1},
      {"twice in the batch",
       {{"a", file}, {"b", file}, {"\xC0\xC1", file}, {"\xE0\xE1", file}},
       true,
       ErrorKind::AlreadyThere,
       3},  // "АБ", "аб"
      {"too long in the middle",
       {{"a", file}, {std::string(256, 'n'), file}, {"c", file}},
       false,
       ErrorKind::NameTooLong,
       1},
      {"a source missing in the middle",
       {{"a", file}, {"b", missing}, {"c", file}},
       false,
       ErrorKind::SourceUnreadable,
       1},
      {"a folder in the middle", {{"a", file}, {"b", dir.path()}}, false, ErrorKind::SourceUnreadable, 1},
      {"the archive itself", {{"a", file}, {"b", archive}}, false, ErrorKind::InvalidArgument, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(archive, oldBytes);
    std::size_t culprit = 99;
    base::Status st =
        slf::AddFilesToSlf(archive, c.members, {}, {.refuseDuplicates = c.refuseDuplicates, .culprit = &culprit});
    EXPECT_EQ(st.kind(), c.kind) << st.Describe();
    EXPECT_EQ(culprit, c.culprit);
    EXPECT_EQ(ReadFile(archive), oldBytes);
    // The listing also shows that no journal was left beside the archive.
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"game.slf", "input.bin"}));
  }
  // Without the option, a name already there is added again, as a single add does.
  WriteFile(archive, oldBytes);
  ASSERT_TRUE(slf::AddFilesToSlf(archive, std::vector<slf::NewMember>{{"README.TXT", file}}).ok());
  EXPECT_EQ(ReadFile(archive), Added(oldBytes, "README.TXT", Iota(5, 40)));
}

TEST_F(Rewrite, ASourceThatChangesItsSizeMeanwhileRollsTheBatchBack) {
  const Bytes oldBytes = Sample().Build();
  const fs::path big = dir / "big";
  // The source has 5 bytes when the add starts, so 3 stands for one cut short and 9 for one that
  // has grown. Growth has to be noticed too, although the 5 bytes could still be read.
  for (const Bytes& later : {Iota(3), Iota(9)}) {
    SCOPED_TRACE(later.size());
    WriteFile(archive, oldBytes);
    WriteFile(big, Iota(std::size_t{3} << 20));
    WriteFile(file, Iota(5, 40));
    // Once the first member is being written, the second one shrinks or grows.
    auto meddle = [&](std::int64_t, std::int64_t) {
      WriteFile(file, later);
      return true;
    };
    std::size_t culprit = 99;
    const std::vector<slf::NewMember> members{{"big", big}, {"small", file}};
    base::Status st = slf::AddFilesToSlf(archive, members, meddle, {.culprit = &culprit});
    EXPECT_EQ(st.kind(), ErrorKind::SourceUnreadable) << st.Describe();
    // The refusal points at the member whose source changed, not at the one being written when it
    // happened.
    EXPECT_EQ(culprit, 1u);
    // The first member goes out again as well, though only the second is at fault.
    EXPECT_EQ(ReadFile(archive), oldBytes);
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"game.slf", "input.bin", "big"}));
  }
}

TEST_F(Rewrite, CreateMakesANewArchiveOnlyWhereThereIsNone) {
  WriteFile(file, Iota(5, 40));
  const fs::path other = dir / "other.bin";
  WriteFile(other, Iota(300, 7));
  const std::vector<slf::NewMember> members{{"a\\one", file}, {"two", other}};
  ArchiveBuilder b;
  b.catalog = "\xCA\xE0\xF2";  // "Кат"
  b.headFill = 0;
  b.countCopy = 2;
  b.Add("a\\one", Iota(5, 40)).Add("two", Iota(300, 7));
  Bytes expected = b.Build();
  // A new archive has zeros in bytes 520 to 531, the end of the header, so the builder's own
  // values there are cleared after Build(). The count copy was set to 2 above because here, unlike
  // in Sample(), it equals the count.
  std::fill(expected.begin() + 520, expected.begin() + 532, 0);
  const fs::path made = dir / "made.slf";
  base::Status st = slf::CreateSlf(made, b.catalog, members);
  ASSERT_TRUE(st.ok()) << st.Describe();
  EXPECT_EQ(ReadFile(made), expected);

  // None at all: the header alone.
  const fs::path empty = dir / "empty.slf";
  ASSERT_TRUE(slf::CreateSlf(empty, "", {}).ok());
  EXPECT_EQ(ReadFile(empty).size(), 532u);

  struct Case {
    const char* what;
    fs::path target;
    std::vector<slf::NewMember> members;
    ErrorKind kind;
  };
  // The names x and X clash without any option being set, whereas AddFilesToSlf() lets duplicates
  // in unless it is told to refuse them. The first case aims at made itself, whose bytes are
  // compared after each refusal.
  const Case refusals[] = {
      {"an existing file", made, members, ErrorKind::AlreadyThere},
      {"twice in the batch", dir / "new.slf", {{"x", file}, {"X", file}}, ErrorKind::AlreadyThere},
      {"a missing source", dir / "new.slf", {{"x", file}, {"y", dir / "no such file"}}, ErrorKind::SourceUnreadable},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(slf::CreateSlf(c.target, "", c.members).kind(), c.kind);
    EXPECT_EQ(ReadFile(made), expected);
    EXPECT_FALSE(fs::exists(dir / "new.slf"));
  }

  // Every failing file operation leaves no archive and nothing else behind.
  fs::remove(made);
  faults::Reset();
  ASSERT_TRUE(slf::CreateSlf(made, "", members).ok());
  // Op::Any counts operations of whatever kind, so one loop reaches them all. made is removed
  // again before the listing is taken, and it has to be absent at the start of each round, because
  // CreateSlf() refuses an existing file.
  const long operations = faults::Count(Op::Any);
  fs::remove(made);
  const std::set<std::string> before = FilesIn(dir.path());
  for (long n = 1; n <= operations; ++n) {
    SCOPED_TRACE("failing operation #" + std::to_string(n));
    faults::FailAt(Op::Any, n);
    st = slf::CreateSlf(made, "", members);
    faults::Reset();
    if (st.ok()) {
      fs::remove(made);  // only the folder's flush after the archive is in place may fail unseen
      continue;
    }
    EXPECT_EQ(FilesIn(dir.path()), before);
  }
}

// ---- Refusals -----------------------------------------------------------------------

struct Writer {
  const char* name;
  std::function<base::Status(const fs::path& archive, const fs::path& file)> run;
};
// These calls suit Sample(), which has a readme.txt and no new.bin. They would succeed on an
// intact archive, so a refusal comes from the case under test and not from the names.
const Writer kWriters[] = {
    {"delete", [](const fs::path& a, const fs::path&) { return slf::DeleteFromSlf(a, {"readme.txt"}); }},
    {"replace", [](const fs::path& a, const fs::path& f) { return slf::ReplaceInSlf("readme.txt", f, a); }},
    {"replace from memory",
     [](const fs::path& a, const fs::path& f) {
       const Bytes content = ReadFile(f);
       return slf::ReplaceInSlf("readme.txt", slf::MemberContent(std::span<const std::uint8_t>(content)), a);
     }},
    {"add", [](const fs::path& a, const fs::path& f) { return slf::AddFileToSlf(a, "new.bin", f); }},
};

TEST_F(Rewrite, EveryWriterRefusesWithTheArchiveUnchanged) {
  Bytes shortFile = Sample().Build();
  // One byte less than the header.
  shortFile.resize(531);
  Bytes countTooLarge = Sample().Build();
  // 1000 entries of 280 bytes would take 280,000 bytes, far more than the whole sample.
  testsupport::PutI32(countTooLarge, 512, 1000);
  struct Case {
    const char* what;
    Bytes archive;
    bool readOnly;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"shorter than the header", shortFile, false, ErrorKind::Damaged},
      {"count the file cannot hold", countTooLarge, false, ErrorKind::Damaged},
      // Marked read-only (its mode bits, Windows's attribute): refused even where the
      // system would let us write.
      {"read-only", Sample().Build(), true, ErrorKind::ReadOnly},
  };
  for (const Case& c : cases) {
    for (const Writer& w : kWriters) {
      SCOPED_TRACE(std::string(c.what) + ", " + w.name);
      WriteFile(archive, c.archive);
      WriteFile(file, {1, 2, 3});
      // The write bits of owner, group and others go together or come back together, so what the
      // previous round left does not matter.
      fs::permissions(archive, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      c.readOnly ? fs::perm_options::remove : fs::perm_options::add);
      base::Status st = w.run(archive, file);
      EXPECT_EQ(st.kind(), c.kind) << st.Describe();
      EXPECT_EQ(ReadFile(archive), c.archive);
      EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"game.slf", "input.bin"}));
      // Makes the file writable again, so that the next round can write it anew.
      fs::permissions(archive, fs::perms::owner_write, fs::perm_options::add);
    }
  }
}

TEST_F(Rewrite, MemberOutsideTheFileFailsUnlessItIsDropped) {
  Bytes old = Sample().Build();
  // The five entries end the file, so entry 1 starts four entries before the end. Its length
  // field, at 260, is set to 1 MiB below, which reaches far past the end of the file.
  const std::size_t entry1 = old.size() - 4 * 280;  // "readme.txt"
  testsupport::PutI32(old, entry1 + 260, 1 << 20);
  WriteFile(archive, old);
  // An empty list keeps all members, so the one out of range would have to be copied. The rebuild
  // fails on it before the archive is replaced.
  base::Status st = slf::DeleteFromSlf(archive, {});
  EXPECT_EQ(st.kind(), ErrorKind::OutOfRange);
  EXPECT_EQ(ReadFile(archive), old);
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"game.slf"});
  // A member that goes is never read, so its range does not matter.
  EXPECT_TRUE(slf::DeleteFromSlf(archive, {"README.TXT"}).ok());
}

TEST_F(Rewrite, AReplacementMeantForWhatWasReadIsRefusedOnceTheMemberChanged) {
  const Bytes old = Sample().Build();
  const Bytes wanted{9, 9};
  struct Case {
    const char* what;
    Bytes readEarlier;
    bool replaced;
  };
  // The archive holds {4, 5} in all three cases; what differs is the earlier reading the caller
  // hands in. {4, 6} has the right length and one other byte. {4, 5, 0} agrees in the first two
  // bytes but has three, so the length counts as well.
  const Case cases[] = {
      {"as read", Bytes{4, 5}, true},
      {"changed meanwhile", Bytes{4, 6}, false},
      {"grown meanwhile", Bytes{4, 5, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(archive, old);
    const base::Status r = slf::ReplaceInSlf(
        "readme.txt", slf::MemberContent(std::span<const std::uint8_t>(wanted)).OnlyIfStill(c.readEarlier), archive);
    if (c.replaced) {
      EXPECT_TRUE(r) << r.Describe();
      EXPECT_NE(ReadFile(archive), old);
    } else {
      EXPECT_EQ(r.reason(), base::Reason::MemberChanged) << r.Describe();
      EXPECT_EQ(r.member(), "readme.txt");
      EXPECT_EQ(ReadFile(archive), old);
    }
  }
}

TEST_F(Rewrite, AddRefusesBeforeTouchingAnything) {
  const Bytes old = Sample().Build();
  struct Case {
    const char* what;
    std::string name;
    fs::path source;
    ErrorKind kind;
  };
  // The name field has 256 bytes, so a name of 256 leaves no room for the terminator, while 255
  // still fits. The archive as its own source would be read while it is being written, and it gets
  // another error kind than a source that cannot be read.
  const Case cases[] = {
      {"name of 256 bytes", std::string(256, 'n'), file, ErrorKind::NameTooLong},
      {"missing source", "SUB\\input.bin", dir / "no such file", ErrorKind::SourceUnreadable},
      {"a folder as the source", "folder", dir.path(), ErrorKind::SourceUnreadable},
      {"the archive itself", "self.slf", archive, ErrorKind::InvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(archive, old);
    WriteFile(file, {1});
    const base::Status r = slf::AddFileToSlf(archive, c.name, c.source);
    EXPECT_EQ(r.kind(), c.kind) << r.Describe();
    EXPECT_EQ(ReadFile(archive), old);
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"game.slf", "input.bin"}));
  }
}

TEST_F(Rewrite, ResultsThatWouldReach2GiBAreRefused) {
  // A sparse archive just below the limit: a huge member and a small one.
  const std::int64_t size = (std::int64_t{1} << 31) - 2000;
  const std::int64_t dirOffset = size - 2 * 280;
  {
    // resize_file() needs a file that exists, so an empty one is made first.
    std::ofstream(archive, std::ios::binary).close();
    fs::resize_file(archive, static_cast<std::uintmax_t>(size));
    Bytes header(532, 0);
    testsupport::PutI32(header, 512, 2);
    Bytes entries(2 * 280, 0);
    std::memcpy(entries.data(), "huge", 4);
    testsupport::PutI32(entries, 256, 532);
    // "huge" reaches from the header to 10 bytes before the directory, where "small" starts, so
    // both members lie inside the file and the sizes alone can cause a refusal.
    testsupport::PutI32(entries, 260, static_cast<std::int32_t>(dirOffset - 10 - 532));
    std::memcpy(entries.data() + 280, "small", 5);
    testsupport::PutI32(entries, 280 + 256, static_cast<std::int32_t>(dirOffset - 10));
    testsupport::PutI32(entries, 280 + 260, 10);
    // Opening with in as well as out keeps the file's length; out alone would cut it to nothing.
    std::fstream f(archive, std::ios::binary | std::ios::in | std::ios::out);
    f.write(reinterpret_cast<const char*>(header.data()), 532);
    f.seekp(dirOffset);
    f.write(reinterpret_cast<const char*>(entries.data()), static_cast<std::streamsize>(entries.size()));
  }
  WriteFile(file, Bytes(3000, 1));
  // The archive has 2^31 - 2000 bytes. With 3000 bytes in place of 10 it would reach 2^31 + 990,
  // and with 3000 bytes and a further entry of 280 it would reach 2^31 + 1280.
  EXPECT_EQ(slf::ReplaceInSlf("small", file, archive).kind(), ErrorKind::TooLarge);
  EXPECT_EQ(slf::AddFileToSlf(archive, "more", file).kind(), ErrorKind::TooLarge);
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(archive)), size);
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"game.slf", "input.bin"}));
}

// ---- The archive's file: links, permissions, owner ----------------------------------

TEST_F(Rewrite, ALinkedArchiveIsReplacedAtItsTargetWithItsPermissionsAndOwner) {
  fs::create_directory(dir / "real");
  const fs::path real = dir / "real" / "game.slf";
  const ArchiveBuilder old = Sample();
  WriteFile(real, old.Build());
  // The link's text is relative, so it is resolved from the folder the link lies in, which is dir.
  if (!testsupport::MakeSymlink(fs::path("real") / "game.slf", archive)) GTEST_SKIP() << "no symbolic links here";
#ifndef _WIN32
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  // Giving a file to another owner generally takes root, so owner and group are set and checked
  // only then. The mode is checked in either case.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(real.c_str(), 4321, 4322), 0);
  }
#endif

  // A rebuild renames a new file into place. The mode and owner have to be carried over to that
  // file, and the rename has to go to the target, or the link itself would be replaced by a plain
  // file.
  ASSERT_TRUE(slf::DeleteFromSlf(archive, {}).ok());
  EXPECT_TRUE(fs::is_symlink(archive));
  EXPECT_EQ(fs::read_symlink(archive), fs::path("real") / "game.slf");
  EXPECT_EQ(ReadFile(real), Repacked(old));
#ifndef _WIN32
  struct stat st;
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
#endif
  EXPECT_EQ(FilesIn(dir / "real"), std::set<std::string>{"game.slf"});

  WriteFile(file, {1});
  ASSERT_TRUE(slf::AddFileToSlf(archive, "x", file).ok());
  EXPECT_TRUE(fs::is_symlink(archive));
  EXPECT_EQ(FilesIn(dir / "real"), std::set<std::string>{"game.slf"});
}

// ---- Every failure, one operation at a time -------------------------------------------

struct Operation {
  const char* name;
  std::function<base::Status(const fs::path& archive, const fs::path& file)> run;
  std::function<Bytes(const ArchiveBuilder& old)> expected;
};
// The expected bytes hold only for an input of Iota(5, 40), which each test has to write first,
// and for Sample() as the old archive, since members are picked by index. The delete drops 0 and 2
// and keeps 1, 3 and 4; readme.txt is member 1.
const Operation kOperations[] = {
    {"delete", [](const fs::path& a, const fs::path&) { return slf::DeleteFromSlf(a, {"BIGFACES\\02.sti"}); },
     [](const ArchiveBuilder& old) {
       ArchiveBuilder b = old;
       b.members = {old.members[1], old.members[3], old.members[4]};
       return Repacked(b);
     }},
    {"replace", [](const fs::path& a, const fs::path& f) { return slf::ReplaceInSlf("readme.txt", f, a); },
     [](const ArchiveBuilder& old) {
       ArchiveBuilder b = old;
       b.members[1] = {"readme.txt", Iota(5, 40), Bytes(16, 0)};
       return Repacked(b);
     }},
    {"add", [](const fs::path& a, const fs::path& f) { return slf::AddFileToSlf(a, "NEW\\x.bin", f); },
     [](const ArchiveBuilder& old) { return Added(old.Build(), "NEW\\x.bin", Iota(5, 40)); }},
    {"add two", [](const fs::path& a, const fs::path& f) { return AddBatch(a, f, 2); },
     [](const ArchiveBuilder& old) { return Added(Added(old.Build(), "NEW\\0", Iota(5, 40)), "NEW\\1", Iota(5, 40)); }},
    {"add three", [](const fs::path& a, const fs::path& f) { return AddBatch(a, f, 3); },
     [](const ArchiveBuilder& old) {
       return Added(Added(Added(old.Build(), "NEW\\0", Iota(5, 40)), "NEW\\1", Iota(5, 40)), "NEW\\2", Iota(5, 40));
     }},
};

TEST_F(Rewrite, EachFailingFileOperationLeavesTheArchiveAsItWas) {
  const ArchiveBuilder old = Sample();
  const Bytes oldBytes = old.Build();
  const std::set<std::string> inputs{"game.slf", "input.bin"};
  for (const Operation& op : kOperations) {
    const Bytes newBytes = op.expected(old);
    auto setUp = [&] {
      WriteFile(archive, oldBytes);
      WriteFile(file, Iota(5, 40));
    };
    setUp();
    faults::Reset();
    ASSERT_TRUE(op.run(archive, file).ok()) << op.name;
    ASSERT_EQ(ReadFile(archive), newBytes) << op.name;
    // Op::Any has to stay behind the single kinds in the enumeration: its number is used as their
    // count, and their own numbers index this array.
    long counts[static_cast<int>(Op::Any)];
    for (int k = 0; k < static_cast<int>(Op::Any); ++k) counts[k] = faults::Count(static_cast<Op>(k));

    for (int k = 0; k < static_cast<int>(Op::Any); ++k) {
      const Op kind = static_cast<Op>(k);
      // The counts of the undisturbed run bound n. A kind counted three times is failed at its
      // first, second and third operation, each time from freshly written files.
      for (long n = 1; n <= counts[k]; ++n) {
        SCOPED_TRACE(std::string(op.name) + ", failing operation kind " + std::to_string(k) + " #" + std::to_string(n));
        setUp();
        faults::FailAt(kind, n);
        base::Status st = op.run(archive, file);
        faults::Reset();
        // Flushing the folder after the final rename, or closing a file that was only
        // read, cannot take anything back; everything else must fail the operation.
        if (kind != Op::Sync && kind != Op::Close) {
          EXPECT_FALSE(st.ok());
        }
        // The status and the file have to agree: success means the new bytes, failure the old
        // ones. A half-done archive matches neither.
        EXPECT_EQ(ReadFile(archive), st.ok() ? newBytes : oldBytes);
        EXPECT_EQ(FilesIn(dir.path()), inputs);
      }
    }
  }
}

// ---- Crashes: a child process stops dead at each file operation in turn -----------------

constexpr int kCrashed = 86;

// A child that runs the operation OPERATION on ARCHIVE with FILE and dies just before its
// file operation #N.
K2_CHILD_ROLE(operation_crashing) {
  // The arguments are the operation's name, the archive, the input and n, in the order
  // RunAndCrashAt() passes them.
  for (const Operation& op : kOperations) {
    if (args.at(0) != op.name) continue;
    faults::CrashAt(Op::Any, std::stol(args.at(3)), kCrashed);
    return op.run(base::PathFromUtf8(args.at(1)), base::PathFromUtf8(args.at(2))).ok() ? 0 : 1;
  }
  // No operation has this name. The code is neither the crash code nor 0, so the parent stops its
  // loop and fails the check on the exit code.
  return 125;
}

// Runs op in a child that dies just before its nth file operation; returns its exit code.
int RunAndCrashAt(const Operation& op, const fs::path& archive, const fs::path& file, long n) {
  return testsupport::Process::StartRole(
             "operation_crashing", {op.name, base::PathToUtf8(archive), base::PathToUtf8(file), std::to_string(n)})
      .Wait();
}

TEST_F(Rewrite, ACrashAnywhereLeavesTheOldArchiveOrTheNew) {
  const ArchiveBuilder old = Sample();
  const Bytes oldBytes = old.Build();
  for (const Operation& op : kOperations) {
    const Bytes newBytes = op.expected(old);
    const bool add = std::string(op.name).starts_with("add");
    int finished = -1;
    long n = 1;
    // n climbs until a child gets through without reaching its nth operation, so the number of
    // operations need not be known. That last round ran undisturbed, and its archive is checked
    // after the loop. The bound of 1000 only ends the loop if the children never stop crashing.
    for (; n < 1000; ++n) {
      SCOPED_TRACE(std::string(op.name) + ", crash before operation #" + std::to_string(n));
      // A crashed rebuild may have left a work file, which would otherwise be counted against this
      // round.
      for (const auto& f : FilesIn(dir.path())) fs::remove(dir / f);
      WriteFile(archive, oldBytes);
      WriteFile(file, Iota(5, 40));
      finished = RunAndCrashAt(op, archive, file, n);
      if (finished != kCrashed) break;
      if (!add) {
        // A rebuild only ever reads the archive until its rename.
        const Bytes now = ReadFile(archive);
        EXPECT_TRUE(now == oldBytes || now == newBytes);
      }
      // The next open puts an interrupted add back.
      {
        // The inner block closes the archive again before its bytes are read.
        auto opened = slf::Archive::Open(archive);
        ASSERT_TRUE(opened.ok()) << opened.status().Describe();
      }
      const Bytes now = ReadFile(archive);
      EXPECT_TRUE(now == oldBytes || now == newBytes);
      // An add leaves nothing behind; a rebuild cut short may leave its work file.
      for (const auto& name : FilesIn(dir.path())) {
        if (name == "game.slf" || name == "input.bin") continue;
        EXPECT_FALSE(add) << name;
        // rfind() with position 0 tests for a prefix. The rest of a work file's name is left open.
        EXPECT_EQ(name.rfind("game.slf.k2tmp-", 0), 0u) << name;
      }
    }
    EXPECT_EQ(finished, 0) << op.name;
    EXPECT_EQ(ReadFile(archive), newBytes) << op.name;
    // Keeps the sweep from passing without having tested much: n is above 5 only if at least five
    // children crashed before one finished.
    EXPECT_GT(n, 5) << op.name;
  }
}

// ---- The journal ----------------------------------------------------------------------

base::FileIdentity IdentityOf(const fs::path& path) {
  auto identity = base::IdentityOf(path);
  // EXPECT instead of ASSERT, because ASSERT returns without a value and cannot stand in a
  // function that has one to give. After a failure the caller gets an empty identity.
  EXPECT_TRUE(identity.ok()) << identity.status().Describe();
  return identity ? *identity : base::FileIdentity{};
}

// In a child, adds file to archive and dies just before the add removes its journal: the
// archive holds the whole add, the journal beside it still says how to undo it.
K2_CHILD_ROLE(add_dying_before_its_journal_goes) {
  faults::CrashAt(Op::Remove, 1, kCrashed);
  (void)slf::AddFileToSlf(base::PathFromUtf8(args.at(0)), "NEW\\x.bin", base::PathFromUtf8(args.at(1)));
  // Reached only if the add never came to remove anything. The parent waits for the crash code and
  // rejects this 0.
  return 0;
}

// Has to return void for ASSERT_EQ to compile. A failure leaves this helper only, not the test
// that called it.
void CrashAddBeforeItsJournalGoes(const fs::path& archive, const fs::path& file) {
  ASSERT_EQ(testsupport::Process::StartRole("add_dying_before_its_journal_goes",
                                            {base::PathToUtf8(archive), base::PathToUtf8(file)})
                .Wait(),
            kCrashed);
}

// Adds the means to plant an unfinished add beside the sample archive. oldBytes is both the
// starting point and the state a rollback has to bring back.
class Journal : public Rewrite {
 protected:
  // The state an add leaves when it stops between its first write and its last: the
  // journal in place, the old directory overwritten, the archive partly grown.
  void Interrupt() {
    // The archive has to exist before its identity can go into the journal. The later writes go to
    // the same path, and the tests rely on the file keeping that identity.
    WriteFile(archive, oldBytes);
    slf::Journal j;
    j.archive = IdentityOf(archive);
    j.oldSize = static_cast<std::int64_t>(oldBytes.size());
    // The add that is cut off has 300 bytes of data and needs one more entry of 280.
    j.newSize = j.oldSize + 300 + 280;
    std::memcpy(j.header.data(), oldBytes.data(), 532);
    const std::size_t dirSize = 5 * 280;
    j.directory.assign(oldBytes.end() - static_cast<std::ptrdiff_t>(dirSize), oldBytes.end());
    ASSERT_TRUE(slf::WriteJournal(archive, j).ok());
    // The new member's 300 bytes over the old directory, and part of the new one behind.
    Bytes torn(oldBytes.begin(), oldBytes.end() - static_cast<std::ptrdiff_t>(dirSize));
    torn.insert(torn.end(), 300, 0x77);
    // Takes 1200 of the directory's 1400 bytes. The file then has oldSize - 1400 + 300 + 1200 =
    // oldSize + 100 bytes, which lies between the old size and the planned oldSize + 580, as it
    // must for the journal to fit.
    torn.insert(torn.end(), oldBytes.end() - static_cast<std::ptrdiff_t>(dirSize), oldBytes.end() - 200);
    WriteFile(archive, torn);
  }
  // The archive is closed again on return, so a test can read the files straight away and see what
  // a rollback did.
  base::Status Open() {
    auto opened = slf::Archive::Open(archive);
    return opened.ok() ? base::Status::Ok() : opened.status();
  }
  const Bytes oldBytes = Sample().Build();
  const std::string journalName = "game.slf.k2journal";
};

TEST_F(Journal, OpenRollsBackAnInterruptedAdd) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> alsoDone;
  };
  const Case cases[] = {
      {"before the counts", [](Bytes&) {}},
      {"after the counts",
       [](Bytes& b) {
         // The count goes from 5 to 6, here and in its copy at 516. The journal still has to be
         // accepted although the header now differs from the saved one, and the rollback has to
         // bring back both old values, which differ from each other in Sample().
         testsupport::PutI32(b, 512, 6);
         testsupport::PutI32(b, 516, 6);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Interrupt();
    Bytes torn = ReadFile(archive);
    c.alsoDone(torn);
    WriteFile(archive, torn);
    EXPECT_TRUE(Open().ok());
    EXPECT_EQ(ReadFile(archive), oldBytes);
    EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"game.slf"});
  }
}

// A journal is applied only when it plainly belongs to the archive as it lies there.
// Any other is left alone: the archive opens as it is, the open names the journal, and
// writers refuse to stack a change on it.
void ExpectLeftAlone(const fs::path& archive, const fs::path& journal, const fs::path& source) {
  // Both files are read first, because neither the open nor the writers below may change a byte of
  // them.
  const Bytes archiveBefore = ReadFile(archive);
  const Bytes journalBefore = ReadFile(journal);
  {
    auto opened = slf::Archive::Open(archive);
    ASSERT_TRUE(opened.ok()) << opened.status().Describe();
    EXPECT_EQ(opened->foreignJournal(), std::optional<fs::path>(journal));
  }
  EXPECT_EQ(ReadFile(archive), archiveBefore);
  EXPECT_EQ(ReadFile(journal), journalBefore);
  // Rebuilds and adds alike have to stop at the journal. That comes before any complaint about the
  // source, which a calling test need not have written.
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    EXPECT_EQ(w.run(archive, source).kind(), ErrorKind::JournalInvalid);
    EXPECT_EQ(ReadFile(archive), archiveBefore);
    EXPECT_EQ(ReadFile(journal), journalBefore);
  }
  EXPECT_TRUE(fs::exists(journal));
}

// The checksum catches a flipped bit at any place of a journal: in every lane, in the
// bytes that fill no whole block, in the checksum itself.
TEST_F(Journal, AnyFlippedBitMakesTheJournalNotWhole) {
  Interrupt();
  const fs::path journal = dir / journalName;
  const Bytes whole = ReadFile(journal);
  ASSERT_TRUE(slf::ReadJournal(journal).ok());
  // One bit is flipped in each byte, bit 0 in byte 0 and bit 1 in byte 9, for example. Each round
  // starts from the whole journal, so the flips do not add up.
  for (std::size_t at = 0; at < whole.size(); ++at) {
    Bytes spoilt = whole;
    spoilt[at] ^= static_cast<std::uint8_t>(1u << (at % 8));
    WriteFile(journal, spoilt);
    EXPECT_EQ(slf::ReadJournal(journal).status().kind(), ErrorKind::Damaged) << "byte " << at;
  }
}

TEST_F(Journal, AJournalThatDoesNotFitIsLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& archive, const fs::path& journal)> spoil;
    // Marks a case that needs symbolic links, so that it can be skipped where there are none.
    bool link = false;
  };
  // Interrupt() leaves the archive 100 bytes above its old size, and the add would end at 580.
  // 1000 bytes more make 1100, beyond the add, and the next case falls below the old size. Byte
  // 600 of the journal lies in its saved directory, which starts at 580; cutting 9 bytes takes the
  // checksum and one byte more.
  const Case cases[] = {
      {"checksum broken",
       [](const fs::path&, const fs::path& j) {
         Bytes b = ReadFile(j);
         b[600] ^= 1;
         WriteFile(j, b);
       }},
      {"journal cut short",
       [](const fs::path&, const fs::path& j) {
         Bytes b = ReadFile(j);
         b.resize(b.size() - 9);
         WriteFile(j, b);
       }},
      {"archive grown past the add",
       [](const fs::path& a, const fs::path&) { fs::resize_file(a, fs::file_size(a) + 1000); }},
      {"archive smaller than before",
       [this](const fs::path& a, const fs::path&) { fs::resize_file(a, oldBytes.size() - 10); }},
      {"another catalog text",
       [](const fs::path& a, const fs::path&) {
         Bytes b = ReadFile(a);
         b[256] ^= 1;
         WriteFile(a, b);
       }},
      {"another file in the archive's place",
       [](const fs::path& a, const fs::path&) {
         // Written beside and renamed over, as a rebuild does: the same bytes, another file.
         fs::path other = a;
         other += ".other";
         WriteFile(other, ReadFile(a));
         fs::rename(other, a);
       }},
      {"a link in the journal's place, to the very journal",
       [](const fs::path&, const fs::path& j) {
         fs::path elsewhere = j;
         elsewhere += ".elsewhere";
         fs::rename(j, elsewhere);
         fs::create_symlink(elsewhere.filename(), j);
       },
       true},
  };
  // A link that points nowhere is enough to learn whether links can be made here. remove() then
  // deletes the link itself.
  const bool links = testsupport::MakeSymlink("nowhere", dir / "probe-link");
  if (links) fs::remove(dir / "probe-link");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.link && !links) continue;  // where links cannot be made, nobody can plant one
    Interrupt();
    c.spoil(archive, dir / journalName);
    ExpectLeftAlone(archive, dir / journalName, file);
    // The prefix also catches the renamed journal that the link case leaves. The archive needs no
    // clearing, since Interrupt() writes it anew.
    for (const auto& name : FilesIn(dir.path())) {
      if (name.rfind(journalName, 0) == 0) fs::remove(dir / name);
    }
  }
}

// FNV-1a, 64 bits, as the journal's checksum is documented.
std::uint64_t Fnv1a(const Bytes& b) {
  // Each byte is mixed in before the multiplication, and the product wraps at 64 bits. Empty input
  // gives back this start value.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::uint8_t x : b) {
    h ^= x;
    h *= 0x100000001b3ull;
  }
  return h;
}

// Appends eight bytes, the lowest first: 0x0102 becomes 02, 01 and six zeros. Unlike PutI32() it
// takes no offset and makes the vector longer.
void PutI64(Bytes& b, std::uint64_t v) {
  for (int k = 0; k < 8; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// A journal written byte by byte after the layout in slf/journal.h, for an add of
// `added` bytes to the archive old.
Bytes JournalByHand(const Bytes& old, std::int64_t added, const base::FileIdentity& identity) {
  const std::int32_t count = testsupport::GetI32(old, 512);
  const std::size_t dirSize = static_cast<std::size_t>(count) * 280;
  // The order of the following lines is the layout: 8 marker bytes and four numbers fill the first
  // 40 bytes, the header goes up to 572, the directory's length up to 580, then come the directory
  // and the checksum. For the five entries of Sample() that makes 580 + 1400 + 8 = 1988 bytes.
  Bytes j = {'K', '2', 'A', 'D', 'D', 'J', 'N', 'L'};
  PutI64(j, identity.device);
  PutI64(j, identity.inode);
  PutI64(j, old.size());
  // Allows for a single new entry, so the journal describes an add of one member.
  PutI64(j, old.size() + static_cast<std::size_t>(added) + 280);
  j.insert(j.end(), old.begin(), old.begin() + 532);
  PutI64(j, dirSize);
  j.insert(j.end(), old.end() - static_cast<std::ptrdiff_t>(dirSize), old.end());
  // The argument is worked out before PutI64() appends anything, so the checksum covers all the
  // bytes before it and not itself.
  PutI64(j, Fnv1a(j));
  return j;
}

TEST_F(Journal, OnlyAJournalThatNamesThisArchiveIsApplied) {
  const Bytes data = Iota(5, 40);
  const Bytes newBytes = Added(oldBytes, "NEW\\x.bin", data);
  struct Case {
    const char* what;
    // Lays out the archive (new content) and a journal; returns the pair to open.
    std::function<std::pair<fs::path, fs::path>()> plant;
    bool applied;
  };
  // The archive holds the finished add in each case and the journal's sizes and header suit it, so
  // only the identity decides. Where the journal is accepted, even a finished add is undone: while
  // the journal is there, the add does not count as done.
  const Case cases[] = {
      {"written by hand, naming this archive",
       [&] {
         WriteFile(archive, newBytes);
         WriteFile(dir / journalName, JournalByHand(oldBytes, 5, IdentityOf(archive)));
         return std::pair(archive, dir / journalName);
       },
       true},
      {"written by hand, naming another file",
       [&] {
         WriteFile(archive, newBytes);
         // Only the identity differs from the case before, so nothing else can cause the refusal.
         WriteFile(dir / journalName, JournalByHand(oldBytes, 5, IdentityOf(file)));
         return std::pair(archive, dir / journalName);
       },
       false},
      {"extracted from a mod, made by an add to the same archive elsewhere",
       [&] {
         const fs::path elsewhere = dir / "mod" / "game.slf";
         fs::create_directory(dir / "mod");
         WriteFile(elsewhere, oldBytes);
         CrashAddBeforeItsJournalGoes(elsewhere, file);
         ArchiveBuilder mod;
         mod.Add(journalName, ReadFile(dir / "mod" / journalName));
         WriteFile(dir / "mod.slf", mod.Build());
         auto opened = slf::Archive::Open(dir / "mod.slf");
         EXPECT_TRUE(opened.ok());
         // The extracted journal is whole, checksum included, but it carries the identity of
         // mod/game.slf.
         EXPECT_TRUE(slf::ExtractMember(*opened, opened->Entry(0), dir / journalName).ok());
         WriteFile(archive, ReadFile(elsewhere));
         return std::pair(archive, dir / journalName);
       },
       false},
      {"copied from a real add, beside a copy of the archive",
       [&] {
         WriteFile(archive, oldBytes);
         CrashAddBeforeItsJournalGoes(archive, file);
         // A copy is a file with an identity of its own, so the journal copied beside it does not
         // name it, although the bytes and the file names fit.
         fs::copy_file(archive, dir / "copy.slf");
         fs::copy_file(dir / journalName, dir / "copy.slf.k2journal");
         return std::pair(dir / "copy.slf", dir / "copy.slf.k2journal");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(file, data);
    const auto [target, journal] = c.plant();
    ASSERT_EQ(ReadFile(target), newBytes);
    if (c.applied) {
      auto opened = slf::Archive::Open(target);
      ASSERT_TRUE(opened.ok()) << opened.status().Describe();
      EXPECT_EQ(opened->foreignJournal(), std::nullopt);
      EXPECT_EQ(ReadFile(target), oldBytes);
      EXPECT_FALSE(fs::exists(journal));
    } else {
      ExpectLeftAlone(target, journal, file);
    }
    // The cases leave different files and folders behind, so the whole folder goes and is made
    // anew. The input is written again at the top of the loop.
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
  }
}

TEST_F(Journal, ApplyingANamedJournalAsksForItsSizesAndHeaderOnly) {
  const Bytes data = Iota(5, 40);
  WriteFile(file, data);
  WriteFile(archive, oldBytes);
  CrashAddBeforeItsJournalGoes(archive, file);
  // Moved after the crash: the journal names a file that is no longer the archive.
  fs::create_directory(dir / "moved");
  const fs::path moved = dir / "moved" / "game.slf";
  // The copy has another identity, so opening it would not apply this journal. ApplyJournal() is
  // told which journal to use and has to accept the pair all the same.
  fs::copy_file(archive, moved);
  fs::copy_file(dir / journalName, dir / "moved" / "saved.k2journal");
  const fs::path journal = dir / "moved" / "saved.k2journal";
  const Bytes journalBytes = ReadFile(journal);

  struct Refusal {
    const char* what;
    std::function<void()> spoil;
    ErrorKind kind;
  };
  // The finished add left the archive at exactly the journal's new size, so one more byte is too
  // many. A journal that does not suit the archive gives JournalInvalid; a file that is no whole
  // journal gives Damaged. Byte 100 lies in the saved header, which fills bytes 40 to 571.
  const Refusal refusals[] = {
      {"another catalog text",
       [&] {
         Bytes b = ReadFile(moved);
         b[256] ^= 1;
         WriteFile(moved, b);
       },
       ErrorKind::JournalInvalid},
      {"archive grown past the add", [&] { fs::resize_file(moved, fs::file_size(moved) + 1); },
       ErrorKind::JournalInvalid},
      {"checksum broken",
       [&] {
         Bytes b = journalBytes;
         b[100] ^= 1;
         WriteFile(journal, b);
       },
       ErrorKind::Damaged},
      {"the archive given as its own journal", [&] { WriteFile(journal, ReadFile(moved)); }, ErrorKind::Damaged},
  };
  const Bytes movedBytes = ReadFile(moved);
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    r.spoil();
    const Bytes archiveBefore = ReadFile(moved);
    const Bytes journalBefore = ReadFile(journal);
    EXPECT_EQ(slf::ApplyJournal(moved, journal).kind(), r.kind);
    EXPECT_EQ(ReadFile(moved), archiveBefore);
    EXPECT_EQ(ReadFile(journal), journalBefore);
    // Both files go back to their state before the spoiling, so that each refusal has one cause
    // and the last call below starts from a pair that fits.
    WriteFile(moved, movedBytes);
    WriteFile(journal, journalBytes);
  }

  ASSERT_TRUE(slf::ApplyJournal(moved, journal).ok());
  EXPECT_EQ(ReadFile(moved), oldBytes);
  // The journal is gone once it has been applied, though it lay under a name of the caller's
  // choice.
  EXPECT_EQ(FilesIn(dir / "moved"), std::set<std::string>{"game.slf"});
}

TEST_F(Journal, ARollbackThatCannotWriteIsReportedAndRetried) {
  Interrupt();
  // The rollback fails at its first write. The journal has to outlast this, since the old
  // directory is overwritten in the archive and the next open needs the saved one.
  faults::FailAt(Op::Write, 1);
  EXPECT_EQ(Open().kind(), ErrorKind::JournalInvalid);
  faults::Reset();
  EXPECT_TRUE(fs::exists(dir / journalName));
  EXPECT_TRUE(Open().ok());
  EXPECT_EQ(ReadFile(archive), oldBytes);
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"game.slf"});
}

TEST_F(Journal, APartJournalMeansTheArchiveWasNotTouched) {
  WriteFile(archive, oldBytes);
  // Three bytes are far too few for a journal. The open neither applies this file nor reports it
  // as an error; it removes it and leaves the archive as it is.
  WriteFile(dir / (journalName + ".part"), {1, 2, 3});
  EXPECT_TRUE(Open().ok());
  EXPECT_EQ(ReadFile(archive), oldBytes);
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"game.slf"});
}

}  // namespace
