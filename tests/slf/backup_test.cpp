/*
 * Exercises how an archive's first state is kept in a backup store and later put back. Each test
 * starts from a small archive in a temporary folder, keeps its original, changes or damages it
 * through slf calls, restores it and compares the bytes with the copy held by the fixture. The
 * original has to be kept before the first change, since a later call keeps nothing new. Failures
 * are provoked through process-wide fault settings, which the fixture clears before and after each
 * test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/backup.h"
#include "base/lock.h"
#include "base/path.h"
#include "slf/archive.h"
#include "slf/backup.h"
#include "slf/rewrite.h"
#include "support/archive_builder.h"
#include "support/faults.h"
#include "support/variable.h"

#ifdef __linux__
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace fs = std::filesystem;

namespace {

using testsupport::ArchiveBuilder;
using testsupport::Bytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// A folder with one of the three names missing also passes: this looks for extra entries, such as
// a work file left behind, and does not look inside "store".
bool OnlyTheArchiveAndSource(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name != "a.slf" && name != "new.txt" && name != "store") return false;
  }
  return true;
}

class OriginalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    faults::Reset();
    original = ArchiveBuilder().Add("one.txt", Bytes{'1'}).Add("two.txt", Bytes{'2', '2'}).Build();
    WriteFile(dir / "a.slf", original);
    WriteFile(dir / "new.txt", Bytes{'n', 'e', 'w'});
  }
  void TearDown() override { faults::Reset(); }
  fs::path Archive() const { return dir / "a.slf"; }

  // Declared before store and moved because both build their paths from it, and members are
  // initialised in declaration order. It is also destroyed after them.
  testsupport::TempDir dir;
  base::BackupStore store{dir / "store"};
  // The store that our rebuilds tell of their new files.
  testsupport::Variable moved{base::kBackupDirVariable, base::PathToUtf8(dir / "store")};
  Bytes original;
};

TEST_F(OriginalTest, RestoreGivesBackTheArchiveAsItWasBeforeTheFirstChange) {
  auto kept = slf::KeepOriginal(store, Archive());
  ASSERT_TRUE(kept) << kept.status().Describe();
  // The value tells whether this call took a backup: true the first time, false once an original
  // is already held.
  EXPECT_TRUE(*kept);
  ASSERT_TRUE(slf::AddFileToSlf(Archive(), "new.txt", dir / "new.txt"));
  kept = slf::KeepOriginal(store, Archive());
  ASSERT_TRUE(kept);
  EXPECT_FALSE(*kept) << "a later change replaced the original";
  ASSERT_TRUE(slf::DeleteFromSlf(Archive(), {"one.txt"}));
  // Without this check the restore below could pass by doing nothing.
  ASSERT_NE(ReadFile(Archive()), original);

  ASSERT_TRUE(slf::RestoreOriginal(store, Archive()));
  EXPECT_EQ(ReadFile(Archive()), original);
  EXPECT_TRUE(OnlyTheArchiveAndSource(dir.path()));
  // The backup stays, so the original can be had again after further changes.
  ASSERT_TRUE(slf::DeleteFromSlf(Archive(), {"two.txt"}));
  ASSERT_TRUE(slf::RestoreOriginal(store, Archive()));
  EXPECT_EQ(ReadFile(Archive()), original);
}

TEST_F(OriginalTest, AnArchiveTooDamagedToOpenIsRestoredAllTheSame) {
  ASSERT_TRUE(slf::KeepOriginal(store, Archive()));
  Bytes broken = original;
  testsupport::PutI32(broken, 512, -5);  // a negative count
  WriteFile(Archive(), broken);
  // Makes sure the damage really prevents opening, so the restore that follows cannot depend on
  // reading the archive's directory.
  ASSERT_EQ(slf::Archive::Open(Archive()).status().kind(), base::ErrorKind::Damaged);
  ASSERT_TRUE(slf::RestoreOriginal(store, Archive()));
  EXPECT_EQ(ReadFile(Archive()), original);
}

TEST_F(OriginalTest, RestoreRefusesAndLeavesTheArchiveAsItIs) {
  // Nothing has been kept yet, so there is no original to give back.
  EXPECT_EQ(slf::RestoreOriginal(store, Archive()).kind(), base::ErrorKind::NotFound);
  ASSERT_TRUE(slf::KeepOriginal(store, Archive()));
  ASSERT_TRUE(slf::AddFileToSlf(Archive(), "new.txt", dir / "new.txt"));
  const Bytes changed = ReadFile(Archive());
  {
    // Another program holds the archive: the wait gives up at once.
    auto held =
        base::FileLock::Acquire(Archive(), base::LockMode::Shared, std::chrono::steady_clock::now() + base::kLockWait);
    // The shared lock lasts until the end of this block, so the failures tried further down meet
    // no lock held by the test.
    ASSERT_TRUE(held);
    // Set after the test has its own lock, so that the fault strikes the restore's wait.
    faults::FailAt(faults::Op::LockWait, 1);
    EXPECT_EQ(slf::RestoreOriginal(store, Archive()).kind(), base::ErrorKind::Busy);
    faults::Reset();
  }
  EXPECT_EQ(ReadFile(Archive()), changed);
  // A failing copy, write, flush or rename of the restore leaves the archive as it was.
  const std::pair<faults::Op, bool> failures[] = {
#ifdef __linux__
      {faults::Op::Copy, false},  // the system's own copy, which only Linux offers here
#endif
      {faults::Op::Write, true},
      {faults::Op::Sync, true},
      {faults::Op::Rename, true}};
  for (const auto& [op, plain] : failures) {
    SCOPED_TRACE(static_cast<int>(op));
    // Filled for the cases whose flag is true and left empty for Copy. Being local to the loop
    // body, it ends with each pass and cannot affect the next case.
    std::optional<faults::PlainWrites> plainWrites;
    if (plain) plainWrites.emplace();
    faults::FailAt(op, 1);
    const base::Status st = slf::RestoreOriginal(store, Archive());
    // Cleared before the checks, so that a fault which was never reached cannot hit a later
    // operation.
    faults::Reset();
    EXPECT_FALSE(st);
    EXPECT_EQ(ReadFile(Archive()), changed);
    EXPECT_TRUE(OnlyTheArchiveAndSource(dir.path()));
  }
  // After all those failures the backup itself is still whole and usable.
  ASSERT_TRUE(slf::RestoreOriginal(store, Archive()));
  EXPECT_EQ(ReadFile(Archive()), original);
}

TEST_F(OriginalTest, SeveralArchivesAreRestoredAllOrNone) {
  const fs::path other = dir / "b.slf";
  const Bytes otherOriginal = ArchiveBuilder().Add("b.txt", Bytes{'b'}).Build();
  WriteFile(other, otherOriginal);
  ASSERT_TRUE(slf::KeepOriginal(store, Archive()));
  ASSERT_TRUE(slf::KeepOriginal(store, other));
  ASSERT_TRUE(slf::DeleteFromSlf(Archive(), {"one.txt"}));
  ASSERT_TRUE(slf::DeleteFromSlf(other, {"b.txt"}));
  const Bytes changed = ReadFile(Archive()), otherChanged = ReadFile(other);

  // One of them cannot be replaced: neither is.
  fs::permissions(other, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  slf::CommitResult result = slf::RestoreOriginals(store, {Archive(), other});
  // Only the owner's write permission comes back, which is enough for the later restores to
  // replace this archive.
  fs::permissions(other, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(result.status.kind(), base::ErrorKind::ReadOnly);
  // The first archive could have been replaced, yet it was not: the read-only one is noticed
  // before any rename.
  EXPECT_TRUE(result.done.empty());
  EXPECT_EQ(ReadFile(Archive()), changed);
  EXPECT_EQ(ReadFile(other), otherChanged);

  // A failure in the renames names those already done; named twice, an archive counts once.
  {
    faults::NamedWorkFiles named;
    // The first archive's rename, then the store's note of its new file, then the second's.
    faults::FailAt(faults::Op::Rename, 3);
    // The list starts with b.slf, but a.slf is replaced first, so the order of the work does not
    // follow the order of the list. Renames 1 and 2 belong to a.slf and the store's note, and
    // rename 3, for b.slf, fails.
    result = slf::RestoreOriginals(store, {other, Archive(), other});
    faults::Reset();
  }
  EXPECT_EQ(result.status.kind(), base::ErrorKind::RenameFailed);
  EXPECT_EQ(result.done, std::vector<fs::path>{Archive()});
  EXPECT_EQ(ReadFile(Archive()), original);
  EXPECT_EQ(ReadFile(other), otherChanged);
  // Starts from the half-done state, with a.slf already original and b.slf still changed, and
  // shows that a repeated call finishes the job.
  result = slf::RestoreOriginals(store, {other, Archive()});
  ASSERT_TRUE(result.ok()) << result.status.Describe();
  EXPECT_EQ(ReadFile(other), otherOriginal);
}

TEST_F(OriginalTest, AnArchiveDeletedSinceItsBackupIsMadeAgain) {
  ASSERT_TRUE(slf::KeepOriginal(store, Archive()));
  fs::remove(Archive());
  // The backup alone is enough here, as no file stands at the path to be compared or replaced.
  const base::Status st = slf::RestoreOriginal(store, Archive());
  ASSERT_TRUE(st) << st.Describe();
  EXPECT_EQ(ReadFile(Archive()), original);
}

// Keeps the original before each change, as both front ends do, and makes the change.
void KeepThenChange(const base::BackupStore& store, const fs::path& through,
                    const std::function<base::Status()>& change) {
  // A fatal assertion leaves only this function, not the test that called it, so the test's own
  // checks still run after a failure here.
  ASSERT_TRUE(slf::KeepOriginal(store, through));
  const base::Status st = change();
  ASSERT_TRUE(st) << st.Describe();
}

TEST_F(OriginalTest, AnotherPathToTheSameFileFindsItsOneOriginal) {
  std::error_code ec;
  // The overload with an error code turns a file system without hard links into a skipped test
  // instead of an exception.
  fs::create_hard_link(Archive(), dir / "link.slf", ec);
  if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
  const fs::path link = dir / "link.slf";
  KeepThenChange(store, Archive(), [&] { return slf::AddFileToSlf(Archive(), "new.txt", dir / "new.txt"); });
  // A change through the link, a delete and then a replace, each a rebuild that gives the
  // link a file of its own.
  KeepThenChange(store, link, [&] { return slf::DeleteFromSlf(link, {"one.txt"}); });
  KeepThenChange(store, link, [&] { return slf::ReplaceInSlf("two.txt", slf::MemberContent(dir / "new.txt"), link); });
  auto all = store.List();
  ASSERT_TRUE(all) << all.status().Describe();
  // Three changes were made through two paths, yet the store lists one original.
  EXPECT_EQ(all->size(), 1u);
  ASSERT_TRUE(slf::RestoreOriginal(store, link));
  EXPECT_EQ(ReadFile(link), original);
}

TEST_F(OriginalTest, ThroughABindMountTheOriginalIsTheFilesOwn) {
#ifdef __linux__
  if (::geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
  fs::create_directory(dir / "mnt");
  // Mounts the folder on its own subfolder, so the same a.slf can be reached by two paths that
  // differ in more than spelling.
  if (::mount(dir.path().c_str(), (dir / "mnt").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "the system refused a bind mount: " << std::strerror(errno);
  // Its destructor runs when the test body ends, before the fixture removes the temporary folder,
  // so the mount is detached by then. It is created only after the mount succeeded, so a skipped
  // test unmounts nothing.
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{dir / "mnt"};
  const fs::path other = dir / "mnt" / "a.slf";
  KeepThenChange(store, Archive(), [&] { return slf::DeleteFromSlf(Archive(), {"one.txt"}); });
  KeepThenChange(store, other, [&] { return slf::DeleteFromSlf(other, {"two.txt"}); });
  auto all = store.List();
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 1u);
  ASSERT_TRUE(slf::RestoreOriginal(store, other));
  // Restored through the mount and read through the plain path, as both lead to one file.
  EXPECT_EQ(ReadFile(Archive()), original);
#else
  GTEST_SKIP() << "bind mounts are Linux's";
#endif
}

TEST_F(OriginalTest, AnotherFileInTheArchivesPlaceIsNotOverwritten) {
  KeepThenChange(store, Archive(), [&] { return slf::DeleteFromSlf(Archive(), {"one.txt"}); });
  // Some other program puts a file of its own there.
  WriteFile(dir / "other", Bytes{'o'});
  // A rename puts a different file at the path. Writing into the archive would have kept the same
  // file with new content, which is not the case tested here.
  fs::rename(dir / "other", Archive());
  const base::Status st = slf::RestoreOriginal(store, Archive());
  EXPECT_EQ(st.reason(), base::Reason::OtherFileThere) << st.Describe();
  EXPECT_EQ(st.file(), base::PathToUtf8(Archive()));
  // The refusal leaves the other program's file with its own byte.
  EXPECT_EQ(ReadFile(Archive()), Bytes{'o'});
}

}  // namespace
