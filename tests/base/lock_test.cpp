/*
 * Checks which pairs of lock modes can hold one file together, what a refused lock reports, and
 * which names count as work files of a target. The lock tests share a fixture that makes a small
 * file in a fresh folder and resets the faults afterwards. Each pair is tried within one process:
 * the first lock is held while the second is asked for.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/lock.h"
#include "base/replace.h"
#include "base/work_file.h"
#include "say/detail.h"
#include "support/archive_builder.h"
#include "support/faults.h"

namespace {

namespace fs = std::filesystem;
using base::FileLock;
using base::LockMode;
using std::chrono::steady_clock;

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::WriteFile(file, {1, 2, 3}); }
  void TearDown() override { faults::Reset(); }
  testsupport::TempDir dir;
  // Built from dir, so it must stay declared below it: members are initialised in declaration
  // order.
  const fs::path file = dir / "a.slf";
};

// Each descriptor's lock stands for another program, as it does between processes.
TEST_F(LockTest, SharedLocksGoTogetherAnExclusiveOneStandsAlone) {
  struct Case {
    LockMode held, wanted;
    bool granted;
  };
  const Case cases[] = {
      {LockMode::Shared, LockMode::Shared, true},
      {LockMode::Shared, LockMode::Exclusive, false},
      {LockMode::Exclusive, LockMode::Shared, false},
      {LockMode::Exclusive, LockMode::Exclusive, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.held)) + " then " + std::to_string(static_cast<int>(c.wanted)));
    // The deadline is already reached, so this passes only if the previous round's locks ended
    // with their objects.
    auto held = FileLock::Acquire(file, c.held, steady_clock::now());
    ASSERT_TRUE(held.ok()) << held.status().Describe();
    // A short wait runs out like the real one, without a test that waits seconds.
    auto wanted = FileLock::Acquire(file, c.wanted, steady_clock::now() + std::chrono::milliseconds(30));
    EXPECT_EQ(wanted.ok(), c.granted);
    if (!c.granted) {
      EXPECT_EQ(wanted.status().kind(), base::ErrorKind::Busy);
      EXPECT_EQ(say::Detail(wanted.status()), "Файл занят другой программой");
      // With the first lock gone the same request must succeed, which shows that only that lock
      // stood in the way.
      held->Release();
      EXPECT_TRUE(FileLock::Acquire(file, c.wanted, steady_clock::now()).ok());
    }
  }
}

TEST_F(LockTest, WhatIsNoOrdinaryFileIsRefusedWithoutWaiting) {
  std::vector<const char*> names = {"folder", "missing"};
#ifndef _WIN32
  // Opening a pipe can block until its other end is opened, so a lock that opened it plainly could
  // hang here.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  names.push_back("pipe");
#endif
  fs::create_directory(dir / "folder");
  for (const char* name : names) {
    SCOPED_TRACE(name);
    auto lock = FileLock::Acquire(dir / name, LockMode::Exclusive, steady_clock::now());
    EXPECT_EQ(lock.status().kind(), base::ErrorKind::OpenFailed);
  }
}

TEST(WorkFile, OnlyTheNamesAReplacementMakesAreWorkFiles) {
  testsupport::TempDir dir;
  const fs::path target = dir / "Faces.slf";
  {
    // The named form is the one a killed run can leave behind.
    faults::NamedWorkFiles named;
    base::WorkFile work;
    ASSERT_TRUE(work.Create(target, base::WorkFile::Access::Private).ok());
    std::vector<fs::path> made;
    for (const auto& entry : fs::directory_iterator(dir.path())) made.push_back(entry.path());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(base::IsWorkFileOf(made[0], target)) << made[0];
  }
  // Near misses of the target's name plus sixteen lowercase hex digits: no hex, capitals, fifteen
  // digits, seventeen, a longer or prefixed target name, another suffix, and the target itself.
  for (const char* other :
       {"Faces.slf.k2tmp-notours", "Faces.slf.k2tmp-0123456789ABCDEF", "Faces.slf.k2tmp-0123456789abcde",
        "Faces.slf.k2tmp-0123456789abcdef0", "Faces.slfx.k2tmp-0123456789abcdef", "xFaces.slf.k2tmp-0123456789abcdef",
        "Faces.slf.k2journal", "Faces.slf"}) {
    EXPECT_FALSE(base::IsWorkFileOf(dir / other, target)) << other;
  }
}

}  // namespace
