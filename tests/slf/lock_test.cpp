// Two programs at one archive: real processes, held at chosen file operations and at
// their waits for the lock, so that every interleaving below happens as written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "base/lock.h"
#include "base/path.h"
#include "base/status.h"
#include "slf/archive.h"
#include "slf/rewrite.h"
#include "say/detail.h"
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

constexpr auto kPatience = std::chrono::seconds(20);
constexpr int kBusyExit = 3;

ArchiveBuilder Sample() {
  ArchiveBuilder b;
  b.Add("BIGFACES\\02.sti", {1, 2, 3}).Add("readme.txt", {4, 5}).Add("empty", {}).Add("last", {6});
  return b;
}

const Bytes kAdded = {40, 41, 42, 43, 44};
const Bytes kReplacement = {90, 91, 92, 93, 94, 95, 96};

struct Change {
  const char* name;
  std::function<base::Status(const fs::path& folder)> run;
  std::function<void(ArchiveBuilder&)> apply;  // what a rebuild does to the members; none for the add
};
const Change kAdd{
    "add", [](const fs::path& d) { return slf::AddFileToSlf(d / "game.slf", "NEW\\x.bin", d / "added.bin"); }, {}};
const Change kReplace{"replace",
                      [](const fs::path& d) { return slf::ReplaceInSlf("readme.txt", d / "new.bin", d / "game.slf"); },
                      [](ArchiveBuilder& b) {
                        b.members[1] = {"readme.txt", kReplacement};
                      }};
const Change kDelete{"delete",
                     [](const fs::path& d) { return slf::DeleteFromSlf(d / "game.slf", {"BIGFACES\\02.sti"}); },
                     [](ArchiveBuilder& b) { b.members.erase(b.members.begin()); }};
// Readers: one that must see the finished add, and one that only opens.
const Change kListAdded{"list-added",
                        [](const fs::path& d) {
                          auto opened = slf::Archive::Open(d / "game.slf");
                          return opened && opened->EntryCount() == 5 ? base::Status::Ok()
                                                                     : base::Status::Fail(ErrorKind::Damaged);
                        },
                        {}};
const Change kList{"list", [](const fs::path& d) { return slf::Archive::Open(d / "game.slf").status(); }, {}};

const Change& ChangeNamed(const std::string& name) {
  for (const Change* c : {&kAdd, &kReplace, &kDelete, &kListAdded, &kList}) {
    if (name == c->name) return *c;
  }
  std::abort();
}

// The archive after the changes, one after the other, from Sample().
Bytes After(std::initializer_list<const Change*> changes) {
  ArchiveBuilder members = Sample();
  Bytes bytes = members.Build();
  for (const Change* c : changes) {
    if (c->apply) {
      c->apply(members);
      bytes = Repacked(members);
    } else {
      members.Add("NEW\\x.bin", kAdded);
      bytes = Added(bytes, "NEW\\x.bin", kAdded);
    }
  }
  return bytes;
}

// Where a change is held while it owns the lock: an add just before it removes its
// journal (the archive complete, the journal still saying how to undo it), a rebuild just
// before it renames its new archive over the old one (on Windows, which renames over no
// open file, just before it lets the old one go for that rename).
struct Hold {
  Op op;
  long nth;
};
const Hold kAddHeld{Op::Remove, 1};
#ifdef _WIN32
const Hold kRebuildHeld{Op::Close, 1};
#else
const Hold kRebuildHeld{Op::Rename, 1};
#endif

int ExitOf(const base::Status& st) { return st.ok() ? 0 : st.kind() == ErrorKind::Busy ? kBusyExit : 1; }

// A child that runs the change CHANGE in FOLDER, paused at its operation OP #NTH until GATE
// is removed, or (with GATE "crash") dying there with status 86.
K2_CHILD_ROLE(change_held) {
  const Op op = static_cast<Op>(std::stoi(args.at(2)));
  const long nth = std::stol(args.at(3));
  if (args.at(4) == "crash") {
    faults::CrashAt(op, nth, 86);
  } else {
    faults::PauseAt(op, nth, base::PathFromUtf8(args.at(4)));
  }
  return ExitOf(ChangeNamed(args.at(1)).run(base::PathFromUtf8(args.at(0))));
}

testsupport::Process Spawn(const fs::path& folder, const Change& change, Hold hold, const std::string& gate) {
  return testsupport::Process::StartRole(
      "change_held", {base::PathToUtf8(folder), change.name, std::to_string(static_cast<int>(hold.op)),
                      std::to_string(hold.nth), gate});
}

class Lock : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(archive, Sample().Build());
    WriteFile(dir / "added.bin", kAdded);
    WriteFile(dir / "new.bin", kReplacement);
  }
  void TearDown() override { faults::Reset(); }

  // Starts change in a child and returns once it holds the archive's lock, paused at hold.
  testsupport::Process StartHeld(const Change& change, Hold hold, const fs::path& gate) {
    testsupport::Process child = Spawn(dir.path(), change, hold, base::PathToUtf8(gate));
    EXPECT_TRUE(faults::WaitForPause(gate, kPatience));
    return child;
  }
  static void Release(const fs::path& gate) { fs::remove(gate); }

  testsupport::TempDir dir;
  const fs::path archive = dir / "game.slf";
  const fs::path gateA = dir.path().parent_path() / (dir.path().filename().string() + "-gate-a");
  const fs::path gateB = dir.path().parent_path() / (dir.path().filename().string() + "-gate-b");
  const std::set<std::string> inputs{"game.slf", "added.bin", "new.bin"};
};

TEST_F(Lock, ASecondWriterWaitsForTheFirstOrGivesUpNeverLosingAChange) {
  struct Case {
    const Change& first;
    Hold hold;
    const Change& second;
  };
  const Case cases[] = {{kAdd, kAddHeld, kReplace}, {kReplace, kRebuildHeld, kDelete}, {kDelete, kRebuildHeld, kAdd}};
  for (const Case& c : cases) {
    const Bytes firstOnly = After({&c.first});
    const Bytes both = After({&c.first, &c.second});
    {
      SCOPED_TRACE(std::string(c.first.name) + " held, " + c.second.name + " gives up");
      SetUp();
      auto first = StartHeld(c.first, c.hold, gateA);
      const Bytes during = ReadFile(archive);
      faults::FailAt(Op::LockWait, 1);  // stands for the wait running out
      const base::Status st = c.second.run(dir.path());
      faults::Reset();
      EXPECT_EQ(st.kind(), ErrorKind::Busy) << st.Describe();
      EXPECT_EQ(say::Detail(st), "Файл занят другой программой");
      EXPECT_EQ(ReadFile(archive), during);
      Release(gateA);
      EXPECT_EQ(first.Wait(), 0);
      EXPECT_EQ(ReadFile(archive), firstOnly);
      EXPECT_EQ(FilesIn(dir.path()), inputs);
    }
    {
      SCOPED_TRACE(std::string(c.first.name) + " held, " + c.second.name + " waits");
      SetUp();
      auto first = StartHeld(c.first, c.hold, gateA);
      // The second has opened the archive's file and found it locked: after the first
      // is done, that file may be the archive no longer.
      auto second = StartHeld(c.second, {Op::LockWait, 1}, gateB);
      Release(gateA);
      EXPECT_EQ(first.Wait(), 0);
      Release(gateB);
      EXPECT_EQ(second.Wait(), 0);
      EXPECT_EQ(ReadFile(archive), both);
      EXPECT_EQ(FilesIn(dir.path()), inputs);
    }
  }
}

TEST_F(Lock, AWriterThatWaitedOnAReplacedFileLocksTheArchiveThatIsThereNow) {
  auto rebuild = StartHeld(kReplace, kRebuildHeld, gateA);
  auto waiter = StartHeld(kDelete, {Op::LockWait, 1}, gateB);  // holds the old file
  Release(gateA);
  EXPECT_EQ(rebuild.Wait(), 0);
  // Another program takes the new archive; the old file the waiter holds is free.
  auto other = base::FileLock::Acquire(archive, base::LockMode::Exclusive, std::chrono::steady_clock::now());
  ASSERT_TRUE(other.ok()) << other.status().Describe();
  Release(gateB);
  EXPECT_EQ(waiter.Wait(), kBusyExit);
  other->Release();  // on Windows nobody may read an archive that a writer holds
  EXPECT_EQ(ReadFile(archive), After({&kReplace}));
}

#ifdef _WIN32
// A rebuild lets go of the old archive just before its rename. A writer that gets in
// then and changes the archive keeps its change: the rebuild's rename refuses the
// changed file, says that it is in use and leaves no work file behind.
TEST_F(Lock, ARebuildNeverRenamesOverAChangeMadeWhileItLetGo) {
  for (const Change* second : {&kAdd, &kDelete}) {
    SCOPED_TRACE(second->name);
    SetUp();
    auto first = StartHeld(kReplace, {Op::Rename, 1}, gateA);
    ASSERT_TRUE(second->run(dir.path()).ok());
    const Bytes changed = ReadFile(archive);
    Release(gateA);
    EXPECT_EQ(first.Wait(), kBusyExit);
    EXPECT_EQ(ReadFile(archive), changed);
    EXPECT_EQ(ReadFile(archive), After({second}));
    EXPECT_EQ(FilesIn(dir.path()), inputs);
  }
}

// Another program that has the archive open (the game, reading it as most programs do,
// letting others read and write) keeps every writer out, which waits its short while and
// then gives up having changed nothing.
TEST_F(Lock, AWriterGivesUpOnAnArchiveAnotherProgramHasOpen) {
  const Bytes before = ReadFile(archive);
  for (const Change* writer : {&kAdd, &kReplace, &kDelete}) {
    SCOPED_TRACE(writer->name);
    std::ifstream other(archive, std::ios::binary);
    ASSERT_TRUE(other.is_open());
    faults::FailAt(Op::LockWait, 1);  // stands for the wait running out
    const base::Status st = writer->run(dir.path());
    faults::Reset();
    EXPECT_EQ(st.kind(), ErrorKind::Busy) << st.Describe();
    EXPECT_EQ(say::Detail(st), "Файл занят другой программой");
    other.close();
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_EQ(FilesIn(dir.path()), inputs);
  }
}

// A program that has the archive open when the rebuild's rename comes holds it off; the
// rebuild tries again for its short wait, then gives up with the archive as it was.
TEST_F(Lock, ARebuildGivesUpOnARenameThatAnotherProgramHoldsOff) {
  const Bytes before = ReadFile(archive);
  auto first = StartHeld(kReplace, {Op::Rename, 1}, gateA);
  {
    std::ifstream other(archive, std::ios::binary);  // another program, reading
    ASSERT_TRUE(other.is_open());
    Release(gateA);
    EXPECT_EQ(first.Wait(), kBusyExit);
  }
  EXPECT_EQ(ReadFile(archive), before);
  EXPECT_EQ(FilesIn(dir.path()), inputs);
}
#endif

TEST_F(Lock, WritersWaitForReadersToFinish) {
  const Bytes before = ReadFile(archive);
  for (const Change* writer : {&kAdd, &kReplace, &kDelete}) {
    SCOPED_TRACE(writer->name);
    auto reader = slf::Archive::Open(archive);
    ASSERT_TRUE(reader.ok());
    faults::FailAt(Op::LockWait, 1);
    EXPECT_EQ(writer->run(dir.path()).kind(), ErrorKind::Busy);
    faults::Reset();
    EXPECT_EQ(ReadFile(archive), before);
  }
  // Readers share the archive.
  auto first = slf::Archive::Open(archive);
  faults::FailAt(Op::LockWait, 1);
  auto second = slf::Archive::Open(archive);
  EXPECT_TRUE(first.ok() && second.ok());
}

TEST_F(Lock, AReaderNeverUndoesALiveAdd) {
  auto add = StartHeld(kAdd, kAddHeld, gateA);
  ASSERT_TRUE(fs::exists(dir / "game.slf.k2journal"));
  const Bytes during = ReadFile(archive);

  // A reader that gives up leaves the add's journal and its bytes alone.
  faults::FailAt(Op::LockWait, 1);
  auto refused = slf::Archive::Open(archive);
  faults::Reset();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().kind(), ErrorKind::Busy);
  EXPECT_EQ(ReadFile(archive), during);
  EXPECT_TRUE(fs::exists(dir / "game.slf.k2journal"));

  // One that waits sees the finished add.
  auto reader = StartHeld(kListAdded, {Op::LockWait, 1}, gateB);
  Release(gateA);
  EXPECT_EQ(add.Wait(), 0);
  Release(gateB);
  EXPECT_EQ(reader.Wait(), 0);

  EXPECT_EQ(ReadFile(archive), After({&kAdd}));
  EXPECT_EQ(FilesIn(dir.path()), inputs);
}

TEST_F(Lock, ARepairOfACrashedAddWaitsForEveryOtherReader) {
  const Bytes before = ReadFile(archive);
  auto crashed = Spawn(dir.path(), kAdd, {Op::Remove, 1}, "crash");
  ASSERT_EQ(crashed.Wait(), 86);
  ASSERT_TRUE(fs::exists(dir / "game.slf.k2journal"));
  const Bytes crashedBytes = ReadFile(archive);

  // Two readers come at once; the first is held while it reads the journal.
  auto first = StartHeld(kList, {Op::Open, 1}, gateB);
  faults::FailAt(Op::LockWait, 1);
  auto second = slf::Archive::Open(archive);
  faults::Reset();
  EXPECT_EQ(second.status().kind(), ErrorKind::Busy);
  EXPECT_EQ(ReadFile(archive), crashedBytes);
  EXPECT_TRUE(fs::exists(dir / "game.slf.k2journal"));

  Release(gateB);
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(ReadFile(archive), before);
  EXPECT_EQ(FilesIn(dir.path()), inputs);
}

TEST_F(Lock, AWriterKilledWhileItHoldsTheLockLeavesTheOldArchiveToTheNext) {
  struct Case {
    const Change& change;
    Hold hold;
  };
  for (const Case& c : {Case{kAdd, kAddHeld}, Case{kReplace, kRebuildHeld}}) {
    SCOPED_TRACE(c.change.name);
    SetUp();
    const Bytes before = ReadFile(archive);
    auto writer = StartHeld(c.change, c.hold, gateA);
    writer.Kill();
    EXPECT_EQ(writer.Wait(), -1);
    Release(gateA);

    // The lock died with its holder: the next open neither waits nor gives up.
    faults::FailAt(Op::LockWait, 1);
    {
      auto opened = slf::Archive::Open(archive);
      ASSERT_TRUE(opened.ok()) << opened.status().Describe();
    }
    faults::Reset();
    EXPECT_EQ(ReadFile(archive), before);
    // A rebuild leaves its work file; the next writer clears it away.
    ASSERT_TRUE(kDelete.run(dir.path()).ok());
    EXPECT_EQ(FilesIn(dir.path()), inputs);
  }
}

TEST_F(Lock, TheNextWriterRemovesLeftoverWorkFilesOfItsArchiveAndNothingElse) {
  fs::create_directory(dir / "real");
  const std::set<std::string> others = {
      "game.slf.k2tmp-notours",           "game.slf.k2tmp-0123456789ABCDEF",  "game.slf.k2tmp-0123456789abcde",
      "game.slf.k2tmp-0123456789abcdef0", "other.slf.k2tmp-0123456789abcdef", "game.slf.k2tmp-",
      "Game.slf.k2tmp-0123456789abcdef",
  };
  const std::string ours = "game.slf.k2tmp-0123456789abcdef";
  const std::string oursToo = "game.slf.k2tmp-fedcba9876543210";
  struct Case {
    const char* what;
    std::function<base::Status(const fs::path& folder)> run;
    bool writer;
  };
  const Case cases[] = {
      {"add", kAdd.run, true},
      {"replace", kReplace.run, true},
      {"delete", kDelete.run, true},
      {"text write (opens for update)",
       [](const fs::path& d) { return slf::Archive::Open(d / "game.slf", slf::Access::Update).status(); }, true},
      {"reader",
       [](const fs::path& d) {
         auto opened = slf::Archive::Open(d / "game.slf");
         return opened ? base::Status::Ok() : opened.status();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The archive is a link: its work files lie beside the file it points to.
    fs::remove(archive);
    WriteFile(dir / "real" / "game.slf", Sample().Build());
    if (!testsupport::MakeSymlink(fs::path("real") / "game.slf", archive)) GTEST_SKIP() << "no symbolic links here";
    for (const fs::path& folder : {dir / "real", dir.path()}) {
      for (const std::string& name : others) WriteFile(folder / name, {1});
      WriteFile(folder / ours, {1});
      fs::create_directory(folder / oursToo);  // a folder was never ours
    }
    ASSERT_TRUE(c.run(dir.path()).ok());
    std::set<std::string> stay = others;
    stay.insert(oursToo);
    stay.insert("game.slf");
    std::set<std::string> real = stay;
    if (!c.writer) real.insert(ours);
    EXPECT_EQ(FilesIn(dir / "real"), real);
    std::set<std::string> beside = stay;
    beside.insert(ours);  // beside the link, not beside the archive's file
    beside.insert({"added.bin", "new.bin", "real"});
    EXPECT_EQ(FilesIn(dir.path()), beside);
    for (const fs::path& folder : {dir / "real", dir.path()}) {
      for (const std::string& name : others) fs::remove(folder / name);
      fs::remove(folder / ours);
      fs::remove(folder / oursToo);
    }
  }
}

}  // namespace
