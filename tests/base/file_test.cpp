#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/lock.h"
#include "base/os_error.h"
#include "base/path.h"
#include "base/replace.h"
#include "support/archive_builder.h"
#include "support/faults.h"
#include "support/process.h"

namespace {
namespace fs = std::filesystem;
using testsupport::Bytes;

// Where the system copies between files and writes back ranges itself (Linux); elsewhere
// base always takes the plain way.
#ifdef __linux__
constexpr bool kSystemCopies = true;
#else
constexpr bool kSystemCopies = false;
#endif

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

#ifdef _WIN32
// A device answers to its name in every folder: none is read as a file, emptied as a
// target or locked as an archive.
TEST_F(FileTest, DevicesAreRefusedInEveryMode) {
  for (const fs::path& path :
       {fs::path(L"NUL"), dir.path() / L"NUL", dir.path() / L"CON", fs::path(L"\\\\.\\NUL"), fs::path(L"CONOUT$")}) {
    SCOPED_TRACE(base::PathToUtf8(path));
    for (const char* mode : {"rb", "r+b", "w+b", "wb"}) {
      base::File f;
      EXPECT_EQ(f.Open(path, mode).kind(), base::ErrorKind::OpenFailed) << mode;
      EXPECT_FALSE(f.IsOpen());
    }
    auto lock = base::FileLock::Acquire(path, base::LockMode::Exclusive, std::chrono::steady_clock::now());
    EXPECT_EQ(lock.status().kind(), base::ErrorKind::OpenFailed);
  }
}

// Beyond the old limit of 260 characters every file operation of base still works.
TEST_F(FileTest, PathsLongerThanTheOldLimitWork) {
  fs::path deep = dir.path();
  while (deep.native().size() < 300) {
    deep /= std::wstring(50, L'д');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep.native()).c_str(), nullptr)) << GetLastError();
  }
  const fs::path file = deep / "game.slf";
  ASSERT_GT(file.native().size(), 260u);
  ASSERT_TRUE(base::WriteFileWhole(file, Bytes{1, 2, 3}).ok());
  ASSERT_TRUE(base::WriteFileWhole(file, Bytes{4, 5}).ok());  // a replacement: work file and rename
  {
    auto lock = base::FileLock::Acquire(file, base::LockMode::Exclusive, std::chrono::steady_clock::now());
    ASSERT_TRUE(lock.ok()) << lock.status().Describe();
    base::File f;
    ASSERT_TRUE(f.Open(file, "r+b").ok());
    std::uint8_t b[2] = {};
    ASSERT_TRUE(f.ReadAt(0, b, 2).ok());
    EXPECT_EQ(Bytes(b, b + 2), (Bytes{4, 5}));
    ASSERT_TRUE(f.Close().ok());
  }
  EXPECT_TRUE(base::IdentityOf(file).ok());
  EXPECT_TRUE(base::RemoveFile(file).ok());
  std::error_code ec;
  fs::remove_all(fs::path(L"\\\\?\\" + dir.path().native()), ec);
}

// The system's own words come as one line of UTF-8; a failure keeps the system's code and the file.
TEST_F(FileTest, SystemErrorTextsAreOneLineOfUtf8) {
  const std::string text = base::SystemText(base::WindowsError(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  base::File f;
  const base::Status st = f.Open(dir.path() / L"нет", "rb");
  EXPECT_EQ(st.kind(), base::ErrorKind::OpenFailed);
  EXPECT_EQ(st.system(), base::WindowsError(ERROR_FILE_NOT_FOUND)) << st.Describe();
  EXPECT_NE(st.file().find("нет"), std::string::npos) << st.Describe();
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
  EXPECT_EQ(f.WriteAt(1, "b", 1).kind(), base::ErrorKind::DiskFull);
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

// ---- Copies between files and write-back while writing -------------------------------

Bytes Pattern(std::size_t n, unsigned seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 131 + seed) ^ (i >> 9));
  return b;
}

// The system's copy and the copy through a buffer give the same bytes, in the middle of a
// file, past its end and longer than the buffer; a source that ends early is a short read
// either way.
TEST_F(FileTest, CopyFromMovesExactlyTheRangeWithOrWithoutTheSystemsCopy) {
  const Bytes source = Pattern(300000, 3);
  testsupport::WriteFile(dir / "from", source);
  struct Case {
    std::int64_t from, n, at;
  };
  const Case cases[] = {{0, 300000, 0}, {1000, 70001, 5}, {299999, 1, 400000}, {17, 0, 3}};
  for (bool plain : {false, true}) {
    std::optional<faults::PlainWrites> plainWrites;
    if (plain) plainWrites.emplace();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(plain ? "through a buffer" : "the system's copy") + ", " + std::to_string(c.n) +
                   " bytes from " + std::to_string(c.from) + " to " + std::to_string(c.at));
      Bytes expected = Pattern(8, 9);
      testsupport::WriteFile(dir / "to", expected);
      base::File from, to;
      ASSERT_TRUE(from.Open(dir / "from", "rb").ok());
      ASSERT_TRUE(to.Open(dir / "to", "r+b").ok());
      ASSERT_TRUE(to.WriteAt(2, "xy", 2).ok());  // still in the library's buffer: it must land first
      expected[2] = 'x';
      expected[3] = 'y';
      std::uint8_t buffer[4096];
      faults::Reset();
      ASSERT_TRUE(to.CopyFrom(from, c.from, c.n, c.at, buffer).ok());
      if (c.n > 0) {
        EXPECT_EQ(faults::Count(faults::Op::Copy) == 0, plain || !kSystemCopies);
        EXPECT_EQ(faults::Count(faults::Op::Read) == 0, !plain && kSystemCopies);
      }
      ASSERT_TRUE(to.Close().ok());
      if (expected.size() < static_cast<std::size_t>(c.at + c.n))
        expected.resize(static_cast<std::size_t>(c.at + c.n), 0);
      std::copy(source.begin() + c.from, source.begin() + c.from + c.n, expected.begin() + c.at);
      EXPECT_EQ(testsupport::ReadFile(dir / "to"), expected);

      ASSERT_TRUE(to.Open(dir / "to", "r+b").ok());
      EXPECT_EQ(to.CopyFrom(from, 299990, 11, 0, buffer).kind(), base::ErrorKind::ReadFailed);
      ASSERT_TRUE(to.Close().ok());
    }
  }
}

TEST_F(FileTest, AFailedCopyIsAWriteFailure) {
  testsupport::WriteFile(dir / "from", Pattern(5000, 1));
  base::File from, to;
  ASSERT_TRUE(from.Open(dir / "from", "rb").ok());
  ASSERT_TRUE(to.Open(dir / "to", "w+b").ok());
  std::uint8_t buffer[1024];
  if (kSystemCopies) {
    faults::FailAt(faults::Op::Copy, 1);
    EXPECT_EQ(to.CopyFrom(from, 0, 5000, 0, buffer).kind(), base::ErrorKind::WriteFailed);
    faults::Reset();
  }
  {
    faults::PlainWrites plain;
    faults::FailAt(faults::Op::Write, 3);
    EXPECT_EQ(to.CopyFrom(from, 0, 5000, 0, buffer).kind(), base::ErrorKind::DiskFull);
  }
}

// A file written back as it goes asks the disk for each step as it is reached, and the
// file is the same as one written plainly; a failed step fails the write that reached it;
// where the system declines, the file is written all the same and flushed at the end.
TEST_F(FileTest, WriteBackAsItGoesStepsThroughTheFileAndReportsAFailedStep) {
  const std::size_t size = 3 * static_cast<std::size_t>(base::kWriteBackStep) + 12345;
  const Bytes content = Pattern(size, 5);
  const std::size_t chunk = 1 << 20;
  auto write = [&](base::File& f) {
    for (std::size_t at = 0; at < size; at += chunk) {
      if (base::Status st = f.WriteAt(static_cast<std::int64_t>(at), content.data() + at, std::min(chunk, size - at));
          !st)
        return st;
    }
    return f.Sync();
  };
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "the system declines" : "the system writes back");
    std::optional<faults::PlainWrites> plainWrites;
    if (plain) plainWrites.emplace();
    base::File f;
    ASSERT_TRUE(f.Open(dir / "big", "w+b").ok());
    f.WriteBackAsItGoes();
    faults::Reset();
    ASSERT_TRUE(write(f).ok());
    EXPECT_EQ(faults::Count(faults::Op::WriteBack), plain || !kSystemCopies ? 0 : 3);
    ASSERT_TRUE(f.StartWriteBack().ok());
    ASSERT_TRUE(f.Close().ok());
    EXPECT_EQ(testsupport::ReadFile(dir / "big"), content);
  }
  for (long n = 1; kSystemCopies && n <= 3; ++n) {
    SCOPED_TRACE("step " + std::to_string(n) + " fails");
    base::File f;
    ASSERT_TRUE(f.Open(dir / "big", "w+b").ok());
    f.WriteBackAsItGoes();
    faults::FailAt(faults::Op::WriteBack, n);
    EXPECT_EQ(write(f).kind(), base::ErrorKind::SyncFailed);
    faults::Reset();
  }
}

// A batch is flushed at once where the system can; a flush that fails is followed by one
// of each file, which tells the first that fails, and the count of those before it.
TEST_F(FileTest, SyncAllFlushesTheBatchAndNamesTheFirstFileThatFails) {
  std::vector<base::File> files(4);
  std::vector<base::File*> batch;
  for (std::size_t i = 0; i < files.size(); ++i) {
    ASSERT_TRUE(files[i].Open(dir / ("f" + std::to_string(i)), "w+b").ok());
    ASSERT_TRUE(files[i].Append("data", 4).ok());
    batch.push_back(&files[i]);
  }
  struct Case {
    const char* what;
    bool plain;
    long failingSync;  // 0: none
    bool ok;
    std::size_t flushed;
  };
  const Case cases[] = {
      {"all at once", false, 0, true, 4},
      {"the flush of all fails, each then succeeds", false, 1, true, 4},
      {"one by one", true, 0, true, 4},
      {"one by one, the third fails", true, 3, false, 2},
      {"one by one, the first fails", true, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Elsewhere there is no flush of all at once to fail first.
    if (!kSystemCopies && !c.plain && c.failingSync > 0) continue;
    std::optional<faults::PlainWrites> plain;
    if (c.plain) plain.emplace();
    faults::Reset();
    if (c.failingSync > 0) faults::FailAt(faults::Op::Sync, c.failingSync);
    std::size_t flushed = 99;
    const base::Status st = base::File::SyncAll(batch, &flushed);
    EXPECT_EQ(st.ok(), c.ok) << st.Describe();
    EXPECT_EQ(st.kind(), c.ok ? base::ErrorKind::None : base::ErrorKind::SyncFailed);
    EXPECT_EQ(flushed, c.flushed);
  }
  for (base::File& f : files) ASSERT_TRUE(f.Close().ok());
  EXPECT_EQ(testsupport::ReadFile(dir / "f3"), (Bytes{'d', 'a', 't', 'a'}));
}

}  // namespace
