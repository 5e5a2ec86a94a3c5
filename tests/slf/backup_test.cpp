#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/backup.h"
#include "base/lock.h"
#include "slf/archive.h"
#include "slf/backup.h"
#include "slf/rewrite.h"
#include "support/archive_builder.h"
#include "support/faults.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ArchiveBuilder;
using testsupport::Bytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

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

  testsupport::TempDir dir;
  base::BackupStore store{dir / "store"};
  Bytes original;
};

TEST_F(OriginalTest, RestoreGivesBackTheArchiveAsItWasBeforeTheFirstChange) {
  auto kept = slf::KeepOriginal(store, Archive());
  ASSERT_TRUE(kept) << kept.status().Describe();
  EXPECT_TRUE(*kept);
  ASSERT_TRUE(slf::AddFileToSlf(Archive(), "new.txt", dir / "new.txt"));
  kept = slf::KeepOriginal(store, Archive());
  ASSERT_TRUE(kept);
  EXPECT_FALSE(*kept) << "a later change replaced the original";
  ASSERT_TRUE(slf::DeleteFromSlf(Archive(), {"one.txt"}));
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
  ASSERT_EQ(slf::Archive::Open(Archive()).status().kind(), base::ErrorKind::Damaged);
  ASSERT_TRUE(slf::RestoreOriginal(store, Archive()));
  EXPECT_EQ(ReadFile(Archive()), original);
}

TEST_F(OriginalTest, RestoreRefusesAndLeavesTheArchiveAsItIs) {
  EXPECT_EQ(slf::RestoreOriginal(store, Archive()).kind(), base::ErrorKind::NotFound);
  ASSERT_TRUE(slf::KeepOriginal(store, Archive()));
  ASSERT_TRUE(slf::AddFileToSlf(Archive(), "new.txt", dir / "new.txt"));
  const Bytes changed = ReadFile(Archive());
  {
    // Another program holds the archive: the wait gives up at once.
    auto held = base::FileLock::Acquire(Archive(), base::LockMode::Shared,
                                        std::chrono::steady_clock::now() + base::kLockWait);
    ASSERT_TRUE(held);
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
      {faults::Op::Write, true}, {faults::Op::Sync, true}, {faults::Op::Rename, true}};
  for (const auto& [op, plain] : failures) {
    SCOPED_TRACE(static_cast<int>(op));
    std::optional<faults::PlainWrites> plainWrites;
    if (plain) plainWrites.emplace();
    faults::FailAt(op, 1);
    const base::Status st = slf::RestoreOriginal(store, Archive());
    faults::Reset();
    EXPECT_FALSE(st);
    EXPECT_EQ(ReadFile(Archive()), changed);
    EXPECT_TRUE(OnlyTheArchiveAndSource(dir.path()));
  }
  ASSERT_TRUE(slf::RestoreOriginal(store, Archive()));
  EXPECT_EQ(ReadFile(Archive()), original);
}

}  // namespace
