// Work files and the replacement of a file: what is on disk while one is written, after
// it failed or was killed at any point, and the permissions a finished file has.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/path.h"
#include "base/replace.h"
#include "support/archive_builder.h"
#include "support/faults.h"
#include "support/process.h"

namespace {
namespace fs = std::filesystem;
using faults::Op;
using testsupport::Bytes;
using testsupport::FilesIn;
using testsupport::ReadFile;
using testsupport::WriteFile;

bool IsWorkFileOf(const std::string& name, const std::string& target) {
  const std::string prefix = target + ".k2tmp-";
  return name.size() == prefix.size() + 16 && name.rfind(prefix, 0) == 0 &&
         name.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos;
}

#ifndef _WIN32
// POSIX modes and the umask; Windows has neither.
mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : saved_(::umask(mask)) {}
  ~UmaskScope() { ::umask(saved_); }

 private:
  mode_t saved_;
};
#endif

// Writes two chunks, so that a write fails in the middle of the content too.
base::Status WriteNew(base::File& f) {
  base::Status st = f.WriteAt(0, "new ", 4);
  return st ? f.WriteAt(4, "content", 7) : st;
}
const Bytes kNew = {'n', 'e', 'w', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'};
const Bytes kOld = {'o', 'l', 'd'};

// Each case runs once with the work files the system offers (unnamed ones on Linux) and
// once with the named ones that are the fallback elsewhere.
class WorkFiles : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) named.emplace();
  }
  void TearDown() override { faults::Reset(); }
  bool Named() const { return GetParam(); }

  testsupport::TempDir dir;
  std::optional<faults::NamedWorkFiles> named;
};

TEST_P(WorkFiles, AreUnnamedWhereTheSystemOffersThemAndNamedBesideTheTargetOtherwise) {
  WriteFile(dir / "keep", kOld);
  base::WorkFile work;
  ASSERT_TRUE(work.Create(dir / "t.bin", base::WorkFile::Access::Ordinary).ok());
  const std::set<std::string> during = FilesIn(dir.path());
#ifdef __linux__
  EXPECT_EQ(work.unnamed(), !Named());
#endif
  if (work.unnamed()) {
    EXPECT_EQ(during, std::set<std::string>{"keep"});
  } else {
    ASSERT_EQ(during.size(), 2u);
    EXPECT_TRUE(IsWorkFileOf(*during.rbegin(), "t.bin")) << *during.rbegin();
  }
  work.Discard();
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"keep"});
}

TEST_P(WorkFiles, ANewFileIsNeverSeenHalfWrittenAndLeavesNoWorkFile) {
  std::set<std::string> during;
  ASSERT_TRUE(base::WriteFileWhole(dir / "t.bin", [&](base::File& f) {
                during = FilesIn(dir.path());
                return WriteNew(f);
              }).ok());
  EXPECT_EQ(during.count("t.bin"), 0u);
  EXPECT_EQ(ReadFile(dir / "t.bin"), kNew);
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"t.bin"});
}

// The content is on disk before it takes the target's place, and the new name is on disk
// after: the work file is flushed after its last write and before the first rename (or
// link), and the folder after the last one.
TEST_P(WorkFiles, TheContentIsFlushedBeforeItsRenameAndTheFolderAfter) {
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "over an existing file" : "a new file");
    fs::remove(dir / "t.bin");
    if (existed) WriteFile(dir / "t.bin", kOld);
    faults::Reset();
    ASSERT_TRUE(base::WriteFileWhole(dir / "t.bin", WriteNew).ok());
    const std::vector<Op> trace = faults::Trace();
    const auto lastWrite = std::find(trace.rbegin(), trace.rend(), Op::Write).base();
    const auto firstRename = std::find(lastWrite, trace.end(), Op::Rename);
    ASSERT_NE(firstRename, trace.end());
    EXPECT_NE(std::find(lastWrite, firstRename, Op::Sync), firstRename)
        << "no flush between the content and its rename";
    const auto lastRename = std::find(trace.rbegin(), trace.rend(), Op::Rename).base();
    EXPECT_NE(std::find(lastRename, trace.end(), Op::Sync), trace.end()) << "no flush of the folder after the rename";
  }
}

// A file that appears at the target while the work file is written is replaced, as one
// that was there from the start.
TEST_P(WorkFiles, AFileThatCameInBetweenIsReplaced) {
  base::WorkFile work;
  ASSERT_TRUE(work.Create(dir / "t.bin", base::WorkFile::Access::Ordinary).ok());
  ASSERT_TRUE(WriteNew(work.file()).ok());
  ASSERT_TRUE(work.file().Sync().ok());
  WriteFile(dir / "t.bin", kOld);
  ASSERT_TRUE(work.Place(dir / "t.bin").ok());
  EXPECT_EQ(ReadFile(dir / "t.bin"), kNew);
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"t.bin"});
}

#ifndef _WIN32
TEST_P(WorkFiles, ANewFileHasTheModeTheUmaskLeaves) {
  for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{0077, 0600}, {0002, 0664}, {0022, 0644}}) {
    SCOPED_TRACE(mask);
    const fs::path target = dir / ("m" + std::to_string(mask));
    {
      UmaskScope scope(mask);
      ASSERT_TRUE(base::WriteFileWhole(target, kNew).ok());
    }
    EXPECT_EQ(ModeOf(target), mode);
  }
}

// A replaced file keeps its mode, whatever the umask, and its owner where that may be given.
TEST_P(WorkFiles, AReplacedFileKeepsItsModeAndOwner) {
  const fs::path target = dir / "t.bin";
  WriteFile(target, kOld);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
  }
  {
    UmaskScope scope(0077);
    ASSERT_TRUE(base::WriteFileWhole(target, kNew).ok());
  }
  EXPECT_EQ(ReadFile(target), kNew);
  EXPECT_EQ(ModeOf(target), 0640u);
  if (root) {
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"t.bin"});
}
#endif

// Every operation of a write, made to fail in turn, leaves the old file (or none) or the
// new one, and never a work file.
TEST_P(WorkFiles, EachFailingOperationLeavesTheOldFileOrTheNewAndNoWorkFile) {
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "replacing a file" : "a new file");
    const fs::path target = dir / "t.bin";
    auto setUp = [&] {
      fs::remove(target);
      if (existed) WriteFile(target, kOld);
    };
    setUp();
    faults::Reset();
    ASSERT_TRUE(base::WriteFileWhole(target, WriteNew).ok());
    long counts[static_cast<int>(Op::Any)];
    for (int k = 0; k < static_cast<int>(Op::Any); ++k) counts[k] = faults::Count(static_cast<Op>(k));
    EXPECT_GE(counts[static_cast<int>(Op::Rename)], 1);

    for (int k = 0; k < static_cast<int>(Op::Any); ++k) {
      for (long n = 1; n <= counts[k]; ++n) {
        SCOPED_TRACE("operation kind " + std::to_string(k) + " #" + std::to_string(n));
        setUp();
        faults::FailAt(static_cast<Op>(k), n);
        const base::Status st = base::WriteFileWhole(target, WriteNew);
        faults::Reset();
        const Op kind = static_cast<Op>(k);
        if (kind == Op::Open || kind == Op::Write || kind == Op::Rename) {
          EXPECT_FALSE(st.ok());
        }
        if (st.ok()) {
          EXPECT_EQ(ReadFile(target), kNew);
        } else if (existed) {
          EXPECT_EQ(ReadFile(target), kOld);
        } else {
          EXPECT_FALSE(fs::exists(target));
        }
        EXPECT_EQ(FilesIn(dir.path()), fs::exists(target) ? std::set<std::string>{"t.bin"} : std::set<std::string>{});
      }
    }
  }
}

// A file whose folder is not there names that folder, and one whose path runs through a
// plain file names the plain file, whichever way it is written; nothing is left behind.
TEST_P(WorkFiles, AMissingFolderOrAFileInThePathIsNamed) {
  WriteFile(dir / "plain", kOld);
  struct Case {
    const char* target;  // in the test's folder
    const char* named;
    base::Reason reason;
    int system;  // the errno value the failure carries, 0 for none
  };
  const Case cases[] = {
      {"nosuch/t.bin", "nosuch", base::Reason::NoSuchFolder, 0},
      {"nosuch/deeper/t.bin", "nosuch/deeper", base::Reason::NoSuchFolder, 0},
      {"plain/t.bin", "plain", base::Reason::None, ENOTDIR},
      {"plain/sub/t.bin", "plain", base::Reason::None, ENOTDIR},
  };
  const std::vector<std::pair<const char*, std::function<base::Status(const fs::path&)>>> writers = {
      {"one file", [](const fs::path& t) { return base::WriteFileWhole(t, WriteNew); }},
      {"several files",
       [&](const fs::path& t) {
         const std::vector<base::NewFile> files = {{dir / "first.bin", kNew}, {t, kNew}};
         return base::WriteFilesWhole(files);
       }},
      {"a work file",
       [](const fs::path& t) {
         base::WorkFile work;
         return work.Create(t, base::WorkFile::Access::Ordinary);
       }},
  };
  for (const auto& [way, write] : writers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way) + ": " + c.target);
      const base::Status st = write(dir.path() / c.target);
      EXPECT_EQ(st.kind(), base::ErrorKind::OpenFailed) << st.Describe();
      EXPECT_EQ(st.reason(), c.reason) << st.Describe();
      EXPECT_EQ(base::PathFromUtf8(st.file()), dir.path() / c.named) << st.Describe();
      const base::SystemError system = c.system ? base::ErrnoError(c.system) : base::SystemError{};
      EXPECT_EQ(st.system(), system) << st.Describe();
      EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"plain"});
    }
  }
}

constexpr int kCrashed = 86;

// A child that writes TARGET whole and dies just before its operation #N; NAMED ("1")
// makes it use named work files.
K2_CHILD_ROLE(write_whole_and_die) {
  std::optional<faults::NamedWorkFiles> named;
  if (args.at(2) == "1") named.emplace();
  faults::CrashAt(Op::Any, std::stol(args.at(1)), kCrashed);
  return base::WriteFileWhole(base::PathFromUtf8(args.at(0)), WriteNew).ok() ? 0 : 1;
}

// A write killed before any one of its operations leaves the old file or the new; a new
// file written through an unnamed work file leaves nothing else at all.
TEST_P(WorkFiles, AKilledWriteLeavesTheOldFileOrTheNew) {
  for (bool existed : {false, true}) {
    const fs::path target = dir / "t.bin";
    int finished = kCrashed;
    long n = 1;
    for (; finished == kCrashed && n < 100; ++n) {
      SCOPED_TRACE(std::string(existed ? "replacing a file" : "a new file") + ", killed before operation #" +
                   std::to_string(n));
      for (const std::string& name : FilesIn(dir.path())) fs::remove(dir / name);
      if (existed) WriteFile(target, kOld);
      finished = testsupport::Process::StartRole("write_whole_and_die",
                                                 {base::PathToUtf8(target), std::to_string(n), Named() ? "1" : "0"})
                     .Wait();

      if (fs::exists(target)) {
        const Bytes now = ReadFile(target);
        EXPECT_TRUE(now == kNew || (existed && now == kOld));
      } else {
        EXPECT_FALSE(existed);
      }
      for (const std::string& name : FilesIn(dir.path())) {
        if (name == "t.bin") continue;
        EXPECT_TRUE(IsWorkFileOf(name, "t.bin")) << name;
#ifdef __linux__
        // Only a replacement names its unnamed work file, just before the rename.
        EXPECT_TRUE(Named() || existed) << name;
#endif
      }
    }
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(ReadFile(target), kNew);
    EXPECT_GT(n, 4);
  }
}

// Several files as one output, more of them than the process may hold open at once (600 is
// beyond what Windows' C library allows; elsewhere the limit is lowered for the test): all of
// them, or (when the last place is taken by a folder) none and no work file.
TEST_P(WorkFiles, ManyFilesAreWrittenWholeOrAbsentBeyondTheOpenFileLimit) {
#ifndef _WIN32
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit low = before;
  low.rlim_cur = std::min<rlim_t>(before.rlim_cur, 100);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
#endif
  const Bytes content = {'f', 'r', 'a', 'm', 'e'};
  for (const bool blocked : {false, true}) {
    SCOPED_TRACE(blocked ? "the last place taken" : "all placed");
    const fs::path out = dir / (blocked ? "blocked" : "free");
    fs::create_directories(out);
    std::vector<base::NewFile> files;
    for (int i = 0; i < 600; ++i) files.push_back({out / ("f" + std::to_string(i)), content});
    if (blocked) fs::create_directories(files.back().path);
    const base::Status st = base::WriteFilesWhole(files);
    EXPECT_EQ(st.ok(), !blocked) << static_cast<int>(st.kind());
    const std::set<std::string> left = FilesIn(out);
    if (blocked) {
      EXPECT_EQ(left, std::set<std::string>{"f599"});
    } else {
      EXPECT_EQ(left.size(), files.size());
      for (const base::NewFile& f : files) EXPECT_EQ(ReadFile(f.path), content) << f.path;
    }
  }
#ifndef _WIN32
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
#endif
}

INSTANTIATE_TEST_SUITE_P(Base, WorkFiles, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Named" : "AsOffered"; });

}  // namespace
