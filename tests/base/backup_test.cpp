/*
 * Checks a store that keeps one untouched copy of each archive, keyed by the archive's canonical
 * path. Most tests share a fixture that writes a small archive into a temporary folder, and they
 * go through the same calls: Keep makes the copy, Find and List report it, Remove drops it. Faults
 * are injected through process-wide state, so it is cleared around each fixture test. The last
 * test stands apart and checks how the store's default folder is chosen from environment
 * variables.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/backup.h"
#include "base/path.h"
#include "support/archive_builder.h"
#include "support/variable.h"
#include "support/faults.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Bytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

using testsupport::Variable;

class BackupStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    faults::Reset();
    WriteFile(dir / "a.slf", original);
  }
  void TearDown() override { faults::Reset(); }
  // Opens a new handle for each call. The result has three outcomes: true when a copy was made,
  // false when one was already there, and a failure status. The open is checked with EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  base::Result<bool> Keep(const fs::path& archive) {
    base::File source;
    EXPECT_TRUE(source.Open(archive, "rb"));
    return store.Keep(archive, source);
  }

  // Must stay declared before store, whose initializer builds its path from dir.
  testsupport::TempDir dir;
  base::BackupStore store{dir / "store"};
  Bytes original = Bytes{'o', 'r', 'i', 'g', 0, 1, 2, 3};
};

TEST_F(BackupStoreTest, TheFirstCopyStaysAndLaterOnesAreNotMade) {
  auto kept = Keep(dir / "a.slf");
  ASSERT_TRUE(kept) << kept.status().Describe();
  EXPECT_TRUE(*kept);
  // Seven bytes against the original's eight, so the content and size checks below would both
  // notice if the second Keep had replaced the copy.
  WriteFile(dir / "a.slf", Bytes{'c', 'h', 'a', 'n', 'g', 'e', 'd'});
  kept = Keep(dir / "a.slf");
  ASSERT_TRUE(kept) << kept.status().Describe();
  EXPECT_FALSE(*kept);

  auto found = store.Find(dir / "a.slf");
  ASSERT_TRUE(found && *found);
  EXPECT_EQ(ReadFile((*found)->copy), original);
  EXPECT_EQ((*found)->bytes, static_cast<std::int64_t>(original.size()));
  EXPECT_EQ((*found)->archive, fs::canonical(dir / "a.slf"));
  EXPECT_FALSE((*found)->copy.string().starts_with((dir / "a.slf").string() + ".")) << "kept beside the archive";
}

TEST_F(BackupStoreTest, AnArchiveIsKnownByItsCanonicalPath) {
  WriteFile(dir / "b.slf", Bytes{'b'});
  ASSERT_TRUE(Keep(dir / "a.slf"));
  ASSERT_TRUE(Keep(dir / "b.slf"));
  // The folder has to exist, or a system that walks the path part by part could not resolve sub/..
  // at all.
  fs::create_directory(dir / "sub");
  // The same archive by another spelling, and through a link, has the same backup.
  auto viaDots = store.Find(dir / "sub" / ".." / "a.slf");
  ASSERT_TRUE(viaDots && *viaDots);
  EXPECT_EQ(ReadFile((*viaDots)->copy), original);
  if (testsupport::MakeSymlink(dir / "a.slf", dir / "link.slf", false)) {
    auto kept = Keep(dir / "link.slf");
    ASSERT_TRUE(kept);
    EXPECT_FALSE(*kept);
  }

  auto all = store.List();
  ASSERT_TRUE(all) << all.status().Describe();
  // Two entries even after Keep ran on the link, which added none. The checks below also rely on
  // a.slf being listed before b.slf.
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ((*all)[0].archive.filename(), "a.slf");
  EXPECT_EQ((*all)[1].archive.filename(), "b.slf");
  auto total = store.TotalBytes();
  ASSERT_TRUE(total);
  // 8 bytes of a.slf plus 1 of b.slf, so 9.
  EXPECT_EQ(*total, static_cast<std::int64_t>(original.size() + 1));

  ASSERT_TRUE(store.Remove(dir / "a.slf"));
  auto gone = store.Find(dir / "a.slf");
  ASSERT_TRUE(gone);
  EXPECT_FALSE(*gone);
  // Removing what is not there is an error, while finding it is a success that holds nothing.
  EXPECT_EQ(store.Remove(dir / "a.slf").kind(), base::ErrorKind::NotFound);
  ASSERT_TRUE(store.List());
  EXPECT_EQ(store.List()->size(), 1u);
}

TEST_F(BackupStoreTest, AnEmptyOrMissingStoreHoldsNothing) {
  auto all = store.List();
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->empty());
  auto found = store.Find(dir / "a.slf");
  ASSERT_TRUE(found);
  EXPECT_FALSE(*found);
}

TEST_F(BackupStoreTest, AStoreThatCannotBeReadIsAFailureNeverEmpty) {
  struct Case {
    const char* name;
    const char* store;                                // in the test's folder
    std::function<bool(const fs::path& store)> make;  // false: the system cannot make it here
    base::Reason reason;
  };
  // The first three cases expect a specific reason. The loop of links must fail too, but carries
  // Reason::None.
  const Case cases[] = {
      {"under a plain file", "file/store",
       [&](const fs::path&) {
         WriteFile(dir / "file", Bytes{'x'});
         return true;
       },
       base::Reason::FileInTheWay},
      {"a plain file", "bad",
       [&](const fs::path& s) {
         WriteFile(s, Bytes{'x'});
         return true;
       },
       base::Reason::FileInTheWay},
      {"a dangling link", "bad", [&](const fs::path& s) { return testsupport::MakeSymlink(dir / "nowhere", s, true); },
       base::Reason::DanglingLink},
      {"a loop of links", "bad",
       [&](const fs::path& s) {
         return testsupport::MakeSymlink(dir / "loop2", s, true) && testsupport::MakeSymlink(s, dir / "loop2", true);
       },
       base::Reason::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir / c.store;
    if (!c.make(folder)) continue;
    const base::BackupStore bad(folder);
    auto all = bad.List();
    EXPECT_FALSE(all);
    EXPECT_EQ(all.status().reason(), c.reason) << all.status().Describe();
    EXPECT_FALSE(all.status().file().empty());
    auto found = bad.Find(dir / "a.slf");
    EXPECT_FALSE(found);
    EXPECT_EQ(found.status().reason(), c.reason);
    base::File source;
    ASSERT_TRUE(source.Open(dir / "a.slf", "rb"));
    auto kept = bad.Keep(dir / "a.slf", source);
    EXPECT_FALSE(kept);
    EXPECT_EQ(kept.status().reason(), c.reason) << kept.status().Describe();
    // Three cases build their store at "bad", so it must be gone before the next one. The error
    // code swallows failures for names this case never made.
    std::error_code ec;
    fs::remove_all(dir / "file", ec);
    fs::remove(dir / "bad", ec);
    fs::remove(dir / "loop2", ec);
  }
}

TEST_F(BackupStoreTest, ACopyThatFailsAnywhereOrIsStoppedLeavesNoBackupAndATryLaterSucceeds) {
  const auto expectNone = [&] {
    auto found = store.Find(dir / "a.slf");
    ASSERT_TRUE(found);
    EXPECT_FALSE(*found);
    auto all = store.List();
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->empty());
  };
  // Each operation is tried in the default mode and then with PlainWrites in force, which lasts
  // until the optional goes out of scope at the end of the pass.
  for (const bool plain : {false, true}) {
    std::optional<faults::PlainWrites> plainWrites;
    if (plain) plainWrites.emplace();
    for (const faults::Op op : {faults::Op::Open, faults::Op::Read, faults::Op::Write, faults::Op::Sync,
                                faults::Op::Rename, faults::Op::Copy}) {
      // Fails the first use of the operation, then the second, and so on, until Keep succeeds
      // because the fault lies beyond its last use or was overcome. An operation that Keep never
      // performs ends at n = 1.
      for (long n = 1;; ++n) {
        SCOPED_TRACE(std::to_string(plain) + " op " + std::to_string(static_cast<int>(op)) + " #" + std::to_string(n));
        base::File source;
        ASSERT_TRUE(source.Open(dir / "a.slf", "rb"));
        // Armed after the source is open, so that this open is not counted, and reset right after
        // Keep, so that the checks run without faults.
        faults::FailAt(op, n);
        auto kept = store.Keep(dir / "a.slf", source);
        faults::Reset();
        if (kept) {
          EXPECT_EQ(ReadFile((*store.Find(dir / "a.slf"))->copy), original);
          // With the backup left in place, the next operation's Keep would find it and succeed
          // without copying, testing nothing.
          ASSERT_TRUE(store.Remove(dir / "a.slf"));
          break;
        }
        expectNone();
        // Stops the test if Keep goes on failing, instead of looping forever.
        ASSERT_LT(n, 50);
      }
    }
  }
  base::File source;
  ASSERT_TRUE(source.Open(dir / "a.slf", "rb"));
  // A callback that returns false stops the copy, which is reported as Cancelled and leaves
  // nothing behind.
  auto stopped = store.Keep(dir / "a.slf", source, [](std::int64_t, std::int64_t) { return false; });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.status().kind(), base::ErrorKind::Cancelled);
  expectNone();
}

TEST(BackupStoreFolder, ComesFromTheVariableElseTheUsersDataFolder) {
#ifdef _WIN32
  Variable local("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local");
  {
    Variable moved(base::kBackupDirVariable, std::nullopt);
    auto folder = base::DefaultBackupStore();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, fs::path("C:\\Users\\u\\AppData\\Local") / "k2editor" / "backups");
  }
#else
  struct Case {
    std::optional<std::string> moved, xdg, home;
    std::optional<std::string> expected;  // nothing: no folder is known
  };
  // The store's own variable wins and is used as it stands, without k2editor/backups added. When
  // empty it counts as unset. A relative XDG_DATA_HOME is passed over in favour of HOME, and with
  // none of the three set there is no folder and the call fails.
  const Case cases[] = {
      {"/tmp/st", "/x/data", "/home/u", "/tmp/st"},
      {"", "/x/data", "/home/u", "/x/data/k2editor/backups"},
      {std::nullopt, "/x/data", "/home/u", "/x/data/k2editor/backups"},
      {std::nullopt, "relative", "/home/u", "/home/u/.local/share/k2editor/backups"},
      {std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/k2editor/backups"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Variable moved(base::kBackupDirVariable, c.moved);
    Variable xdg("XDG_DATA_HOME", c.xdg);
    Variable home("HOME", c.home);
    auto folder = base::DefaultBackupStore();
    SCOPED_TRACE(c.expected.value_or("none"));
    ASSERT_EQ(folder.ok(), c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(*folder, fs::path(*c.expected));
    }
  }
#endif
}

}  // namespace
