#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/file.h"
#include "base/path.h"
#include "support/archive_builder.h"
#include "support/faults.h"
#include "support/process.h"

namespace {
namespace fs = std::filesystem;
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

#ifndef _WIN32
// A pipe, a device, a socket or a folder is refused in every mode, at once: a pipe that
// nobody writes to must not hold the open, and a writing open must not empty a device.
TEST_F(FileTest, OnlyAnOrdinaryFileOpens) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (dir / "sock").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  fs::create_directory(dir / "folder");

  ::alarm(20);  // a hanging open ends the test run instead of stalling it
  for (const fs::path& path : {dir / "fifo", fs::path("/dev/null"), dir / "sock", dir / "folder"}) {
    for (const char* mode : {"rb", "r+b", "w+b", "wb"}) {
      SCOPED_TRACE(path.string() + " " + mode);
      base::File f;
      EXPECT_EQ(f.Open(path, mode).kind(), base::ErrorKind::OpenFailed);
      EXPECT_FALSE(f.IsOpen());
    }
  }
  ::alarm(0);
  ::close(sock);
  EXPECT_EQ(fs::status(dir / "fifo").type(), fs::file_type::fifo);
}
#endif

TEST_F(FileTest, AWritingOpenEmptiesAnOrdinaryFile) {
  for (const char* mode : {"wb", "w+b"}) {
    SCOPED_TRACE(mode);
    testsupport::WriteFile(dir / "f", Bytes{1, 2, 3});
    base::File f;
    ASSERT_TRUE(f.Open(dir / "f", mode).ok());
    EXPECT_EQ(*f.Size(), 0);
    ASSERT_TRUE(f.Append("z", 1).ok());
    ASSERT_TRUE(f.Close().ok());
    EXPECT_EQ(testsupport::ReadFile(dir / "f"), Bytes{'z'});
  }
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

// Writes "a", flushes, writes "b", flushes, pausing at GATE before the second flush.
K2_CHILD_ROLE(write_two_flushes) {
  faults::PauseAt(faults::Op::Sync, 2, base::PathFromUtf8(args.at(1)));
  base::File f;
  const bool ok = f.Open(base::PathFromUtf8(args.at(0)), "wb").ok() && f.Append("a", 1).ok() && f.Sync().ok() &&
                  f.Append("b", 1).ok() && f.Sync().ok() && f.Close().ok();
  return ok ? 0 : 1;
}

// The child stops before its second flush and goes on only when the gate is taken away.
TEST_F(FileTest, PausePlanHoldsAChildUntilTheGateIsRemoved) {
  const auto gate = dir / "gate";
  const auto path = dir / "p";
  auto child = testsupport::Process::StartRole("write_two_flushes", {base::PathToUtf8(path), base::PathToUtf8(gate)});
  ASSERT_TRUE(faults::WaitForPause(gate, std::chrono::seconds(30))) << "the child never reached its pause";
  EXPECT_EQ(testsupport::ReadFile(path), (Bytes{'a'}));
  EXPECT_TRUE(child.Running()) << "the child went on while the gate was there";
  std::filesystem::remove(gate);
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(testsupport::ReadFile(path), (Bytes{'a', 'b'}));
}

}  // namespace
