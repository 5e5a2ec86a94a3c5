#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>

#include "base/file.h"
#include "support/archive_builder.h"
#include "support/faults.h"

namespace {
using testsupport::Bytes;

class FileTest : public ::testing::Test {
 protected:
  void TearDown() override { faults::Reset(); }
  testsupport::TempDir dir;
};

TEST_F(FileTest, ShortReadIsAnErrorWhileReadAtMostZeroFills) {
  testsupport::WriteFile(dir / "f", Bytes{1, 2, 3});
  base::File f;
  ASSERT_TRUE(f.Open(dir / "f", "rb").ok());
  std::uint8_t buf[5] = {9, 9, 9, 9, 9};
  const auto st = f.ReadAt(1, buf, 5);
  EXPECT_EQ(st.kind(), base::ErrorKind::ReadFailed);
  std::size_t got = 0;
  ASSERT_TRUE(f.ReadAtMost(1, buf, 5, &got).ok());
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(Bytes(buf, buf + 5), (Bytes{2, 3, 0, 0, 0}));
  EXPECT_EQ(f.ReadAt(-1, buf, 1).kind(), base::ErrorKind::OutOfRange);
}

TEST_F(FileTest, ModesAndWrites) {
  base::File f;
  EXPECT_EQ(f.Open(dir / "missing", "rb").kind(), base::ErrorKind::OpenFailed);
  EXPECT_EQ(f.Open(dir / "x", "a").kind(), base::ErrorKind::InvalidArgument);
  EXPECT_EQ(f.Open(dir.path(), "rb").kind(), base::ErrorKind::OpenFailed);  // a folder is no file
  ASSERT_TRUE(f.Open(dir / "new", "w+b").ok());
  ASSERT_TRUE(f.Append("abc", 3).ok());
  ASSERT_TRUE(f.WriteAt(1, "Z", 1).ok());
  ASSERT_TRUE(f.Append("d", 1).ok());
  EXPECT_EQ(*f.Size(), 4);
  ASSERT_TRUE(f.Sync().ok());
  ASSERT_TRUE(f.Resize(2).ok());
  ASSERT_TRUE(f.Close().ok());
  EXPECT_EQ(testsupport::ReadFile(dir / "new"), (Bytes{'a', 'Z'}));
  // A file opened for reading cannot be written.
  ASSERT_TRUE(f.Open(dir / "new", "rb").ok());
  EXPECT_EQ(f.WriteAt(0, "q", 1).kind(), base::ErrorKind::WriteFailed);
}

TEST_F(FileTest, FaultPlanFailsTheChosenOperationOnce) {
  testsupport::WriteFile(dir / "f", Bytes{1, 2, 3, 4});
  base::File f;
  ASSERT_TRUE(f.Open(dir / "f", "r+b").ok());
  faults::FailAt(faults::Op::Write, 2);
  EXPECT_TRUE(f.WriteAt(0, "a", 1).ok());
  EXPECT_EQ(f.WriteAt(1, "b", 1).kind(), base::ErrorKind::WriteFailed);
  EXPECT_TRUE(f.WriteAt(2, "c", 1).ok());
  EXPECT_EQ(faults::Count(faults::Op::Write), 3);
  std::uint8_t b;
  faults::FailAt(faults::Op::Any, 1);
  EXPECT_FALSE(f.ReadAt(0, &b, 1).ok());
  ASSERT_TRUE(f.Close().ok());
  EXPECT_EQ(testsupport::ReadFile(dir / "f"), (Bytes{'a', 2, 'c', 4}));
}

TEST_F(FileTest, CrashPlanStopsTheProcessDead) {
  EXPECT_EXIT(
      {
        base::File f;
        (void)f.Open(dir / "c", "wb");
        faults::CrashAt(faults::Op::Write, 1, 3);
        (void)f.Append("x", 1);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(3), "");
}

#ifndef _WIN32
// The child stops before its second flush and goes on only when the gate is taken away.
TEST_F(FileTest, PausePlanHoldsAChildUntilTheGateIsRemoved) {
  const auto gate = dir / "gate";
  const auto path = dir / "p";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    faults::PauseAt(faults::Op::Sync, 2, gate);
    base::File f;
    const bool ok = f.Open(path, "wb").ok() && f.Append("a", 1).ok() && f.Sync().ok() && f.Append("b", 1).ok() &&
                    f.Sync().ok() && f.Close().ok();
    std::_Exit(ok ? 0 : 1);
  }
  int status = 0;
  if (!faults::WaitForPause(gate, std::chrono::seconds(30))) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the child never reached its pause";
  }
  EXPECT_EQ(testsupport::ReadFile(path), (Bytes{'a'}));
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "the child went on while the gate was there";
  std::filesystem::remove(gate);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(testsupport::ReadFile(path), (Bytes{'a', 'b'}));
}
#endif

}  // namespace
