/*
 * Checks that slf::CommitArchives replaces several archives together. Each request names an
 * archive, the size of its new content and a callback that writes it, given the current archive if
 * one could be opened. The tests make a step fail and then compare both archives, and the names in
 * their folder, with what stood there before. A failure before the first rename must change
 * nothing, while a failure between renames leaves the earlier archives replaced and listed in the
 * result.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/lock.h"
#include "slf/commit.h"
#include "support/archive_builder.h"
#include "support/faults.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ArchiveBuilder;
using testsupport::Bytes;
using testsupport::FilesIn;
using testsupport::ReadFile;
using testsupport::WriteFile;

class CommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    faults::Reset();
    oldA = ArchiveBuilder().Add("a.txt", Bytes{'a'}).Build();
    oldB = ArchiveBuilder().Add("b.txt", Bytes{'b', 'b'}).Build();
    newA = ArchiveBuilder().Add("A.txt", Bytes{'A', 'A', 'A'}).Build();
    newB = ArchiveBuilder().Add("B.txt", Bytes{'B'}).Build();
    WriteFile(A(), oldA);
    WriteFile(B(), oldB);
  }
  void TearDown() override { faults::Reset(); }
  fs::path A() const { return dir / "a.slf"; }
  fs::path B() const { return dir / "b.slf"; }

  // The callback holds its own copy of the bytes, so the request stays valid after the arguments
  // are gone. The false means that a missing archive is not to be created.
  static slf::NewArchive Writing(const fs::path& archive, const Bytes& bytes) {
    return {archive, static_cast<std::int64_t>(bytes.size()), false,
            [bytes](slf::Archive*, base::File& out) { return out.WriteAt(0, bytes.data(), bytes.size()); }};
  }
  // Named in the reverse of the lock order, which the routine must find itself.
  std::vector<slf::NewArchive> Both() const { return {Writing(B(), newB), Writing(A(), newA)}; }

  // Comparing the exact set of names also catches a work file left beside the archives.
  void ExpectUnchanged() const {
    EXPECT_EQ(ReadFile(A()), oldA);
    EXPECT_EQ(ReadFile(B()), oldB);
    EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"a.slf", "b.slf"}));
  }

  testsupport::TempDir dir;
  Bytes oldA, oldB, newA, newB;
};

TEST_F(CommitTest, ReplacesEveryArchiveAndLeavesNoWorkFile) {
  std::vector<std::string> seen;
  auto archives = Both();
  // Both() lists b.slf first, so index 0 is b.slf here and in the tests below.
  archives[0].write = [&](slf::Archive* current, base::File& out) {
    EXPECT_NE(current, nullptr);
    if (current) seen.push_back(std::string(current->Entry(0).name()));
    return out.WriteAt(0, newB.data(), newB.size());
  };
  const slf::CommitResult result = slf::CommitArchives(archives);
  ASSERT_TRUE(result.ok()) << result.status.Describe();
  // One entry proves that the callback ran once and was handed the old b.slf, not the new content.
  EXPECT_EQ(seen, std::vector<std::string>{"b.txt"});
  EXPECT_EQ(ReadFile(A()), newA);
  EXPECT_EQ(ReadFile(B()), newB);
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"a.slf", "b.slf"}));
}

TEST_F(CommitTest, AFailureBeforeTheRenamesChangesNothing) {
  // Each case spoils one thing, either in the requests or through a fault, and names the error
  // kind expected from it.
  struct Case {
    const char* name;
    std::function<void(std::vector<slf::NewArchive>&)> spoil;
    base::ErrorKind kind;
  };
  const Case cases[] = {
      {"the second write fails",
       [](auto& a) {
         // This is b.slf, which comes second in the lock order although it is first in the list.
         a[0].write = [](slf::Archive*, base::File&) { return base::Status::Fail(base::ErrorKind::Cancelled); };
       },
       base::ErrorKind::Cancelled},
      {"no room for both", [](auto& a) { a[1].bytes = std::int64_t{1} << 60; }, base::ErrorKind::DiskFull},
      {"an archive that is not there", [this](auto& a) { a[0].archive = dir / "gone.slf"; },
       base::ErrorKind::OpenFailed},
      {"one archive named twice", [this](auto& a) { a[0].archive = dir / "." / "a.slf"; },
       base::ErrorKind::InvalidArgument},
      {"the second flush fails", [](auto&) { faults::FailAt(faults::Op::Sync, 2); }, base::ErrorKind::SyncFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto archives = Both();
    // Runs just before the commit, so a fault that counts operations starts counting there.
    c.spoil(archives);
    const slf::CommitResult result = slf::CommitArchives(archives);
    faults::Reset();
    EXPECT_EQ(result.status.kind(), c.kind) << result.status.Describe();
    EXPECT_TRUE(result.done.empty());
    ExpectUnchanged();
  }
}

TEST_F(CommitTest, NoRoomSaysHowMuchIsNeeded) {
  auto archives = Both();
  archives[0].bytes = std::int64_t{1} << 60;
  const slf::CommitResult result = slf::CommitArchives(archives);
  EXPECT_EQ(result.status.reason(), base::Reason::NotEnoughRoom);
  // The need is summed over all the archives: 2^60 bytes claimed for b.slf plus the real size of
  // the new a.slf. Number 1, the room found, must be smaller.
  EXPECT_EQ(result.status.number(0), (std::int64_t{1} << 60) + static_cast<std::int64_t>(newA.size()));
  EXPECT_LT(result.status.number(1), result.status.number(0));
}

TEST_F(CommitTest, AnArchiveHeldByAnotherProgramIsWaitedForThenNothingChanges) {
  // Only b.slf is held, so a.slf could be locked, yet it must stay unchanged as well.
  auto held = base::FileLock::Acquire(B(), base::LockMode::Shared, std::chrono::steady_clock::now() + base::kLockWait);
  ASSERT_TRUE(held);
  faults::FailAt(faults::Op::LockWait, 1);
  const slf::CommitResult result = slf::CommitArchives(Both());
  faults::Reset();
  EXPECT_EQ(result.status.kind(), base::ErrorKind::Busy);
  ExpectUnchanged();
}

TEST_F(CommitTest, AFailedRenameNamesTheArchivesAlreadyReplaced) {
  faults::NamedWorkFiles named;  // one rename for each archive
  // Rename 1 puts the new a.slf in place and rename 2, for b.slf, fails. The result therefore
  // names a.slf alone, although the list began with b.slf.
  faults::FailAt(faults::Op::Rename, 2);
  const slf::CommitResult result = slf::CommitArchives(Both());
  faults::Reset();
  EXPECT_EQ(result.status.kind(), base::ErrorKind::RenameFailed);
  EXPECT_EQ(result.done, std::vector<fs::path>{A()});
  EXPECT_EQ(ReadFile(A()), newA);
  EXPECT_EQ(ReadFile(B()), oldB);
  // The work file meant for b.slf is removed even though its rename failed.
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"a.slf", "b.slf"}));
}

TEST_F(CommitTest, AMissingArchiveIsCreatedWhereThatIsAllowed) {
  fs::remove(B());
  auto archives = Both();
  // Without this a missing archive ends in OpenFailed, as the "not there" case above shows.
  archives[0].mayCreate = true;
  archives[0].write = [&](slf::Archive* current, base::File& out) {
    // There is no old archive to hand over, so the callback has to cope with null.
    EXPECT_EQ(current, nullptr);
    return out.WriteAt(0, newB.data(), newB.size());
  };
  const slf::CommitResult result = slf::CommitArchives(archives);
  ASSERT_TRUE(result.ok()) << result.status.Describe();
  EXPECT_EQ(ReadFile(A()), newA);
  EXPECT_EQ(ReadFile(B()), newB);
}

TEST_F(CommitTest, AnArchiveTooDamagedToOpenIsStillLockedAndHandedOverAsNone) {
  Bytes broken = oldB;
  testsupport::PutI32(broken, 512, -5);
  WriteFile(B(), broken);
  auto archives = Both();
  // The null check sits inside the callback and would pass unnoticed if the callback never ran.
  bool called = false;
  archives[0].write = [&](slf::Archive* current, base::File& out) {
    called = true;
    EXPECT_EQ(current, nullptr);
    return out.WriteAt(0, newB.data(), newB.size());
  };
  const slf::CommitResult result = slf::CommitArchives(archives);
  // mayCreate stays false here: the damaged file exists, so it is replaced, not created.
  ASSERT_TRUE(result.ok()) << result.status.Describe();
  EXPECT_TRUE(called);
  EXPECT_EQ(ReadFile(B()), newB);
}

}  // namespace
