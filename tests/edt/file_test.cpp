// Reading and writing text fields inside members of an archive on disk.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "edt/edt.h"
#include "support/archive_builder.h"
#include "support/faults.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using testsupport::ReadFile;

// Writes an archive of the members back to back from 532 and returns each member's start.
std::vector<std::int32_t> WriteArchive(const fs::path& path, const std::vector<testsupport::Member>& members) {
  testsupport::ArchiveBuilder builder;
  builder.members = members;
  testsupport::WriteFile(path, builder.Build());
  std::vector<std::int32_t> starts;
  // The starts are counted here, not read back from the builder, so they hold only while it keeps
  // the list's order, leaves no padding and puts the first member at 532. SetUp's members of 100,
  // 1600 and 64 bytes start at 532, 632 and 2232.
  std::int32_t at = 532;
  for (const auto& m : members) {
    starts.push_back(at);
    at += static_cast<std::int32_t>(m.data.size());
  }
  return starts;
}

// The fixed seed gives the same bytes on each run, and the same size and seed rebuild the same
// member later in a test.
Bytes Noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// Stored units of an ASCII text followed by zero units, padded to n bytes.
Bytes StoredText(const std::string& text, std::size_t n) {
  // Each character takes two bytes, low byte first, and the high byte stays zero: 'K' (0x4B)
  // becomes 4C 00, while a space stays 20 00. The caller must keep n at twice the text's length or
  // more.
  Bytes b(n, 0);
  for (std::size_t i = 0; i < text.size(); ++i)
    b[2 * i] = static_cast<std::uint8_t>(text[i] == ' ' ? ' ' : text[i] + 1);
  return b;
}

// Each test gets its own three-member archive in a fresh directory, because several tests write to
// it. The random number in the directory's name keeps repeated runs of one test apart.
class EdtFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("k2-edt-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    archive_ = dir_ / "Binarydata.slf";
    // Two records of 800 bytes; the second holds "Knife" in its short name.
    Bytes items = Noise(1600, 1);
    // The five letters fill 10 bytes and the other 150 are zero. They replace the noise there,
    // which would otherwise be read as more text.
    const Bytes name = StoredText("Knife", 160);
    std::copy(name.begin(), name.end(), items.begin() + 800);
    starts_ =
        WriteArchive(archive_, {{"Before.bin", Noise(100, 2)}, {"Itmdsc25.edt", items}, {"After.bin", Noise(64, 3)}});
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body early, so any fault still armed is dropped here before
    // the next test.
    faults::Reset();
    fs::remove_all(dir_);
  }

  fs::path dir_;
  fs::path archive_;
  std::vector<std::int32_t> starts_;
};

TEST_F(EdtFileTest, ReadResolvesTheMemberAndDecodes) {
  // The offset counts from the member's start, so the absolute position is 632 + 800 = 1432. The
  // name differs in case from the one stored, and the lookup must still find it.
  const auto read = edt::ReadEdtText(800, 156, "ITMDSC25.EDT", archive_);
  ASSERT_TRUE(read.ok()) << read.status().Describe();
  EXPECT_EQ(read->text, "Knife");
  EXPECT_EQ(read->position.absolute, starts_[1] + 800);
  EXPECT_EQ(read->position.memberOffset, starts_[1]);
  EXPECT_EQ(read->position.memberLength, 1600);

  // Bytes past the end of the file read as zero: an empty text, not an error.
  const auto past = edt::ReadEdtText(1'000'000, 156, "Itmdsc25.edt", archive_);
  ASSERT_TRUE(past.ok()) << past.status().Describe();
  EXPECT_EQ(past->text, "");
}

TEST_F(EdtFileTest, ReadFailuresGiveNoPosition) {
  const auto missingMember = edt::ReadEdtText(0, 156, "Aimbios.edt", archive_);
  ASSERT_FALSE(missingMember.ok());
  EXPECT_EQ(missingMember.status().kind(), base::ErrorKind::NotFound);

  // An archive that cannot be opened must be told apart from one that opens but lacks the member.
  const auto missingArchive = edt::ReadEdtText(0, 156, "Itmdsc25.edt", dir_ / "Nothing.slf");
  ASSERT_FALSE(missingArchive.ok());
  EXPECT_EQ(missingArchive.status().kind(), base::ErrorKind::OpenFailed);
}

TEST_F(EdtFileTest, WriteChangesExactlyTheFieldsRange) {
  const auto read = edt::ReadEdtText(800, 156, "Itmdsc25.edt", archive_);
  ASSERT_TRUE(read.ok());
  const Bytes before = ReadFile(archive_);

  ASSERT_TRUE(edt::WriteEdtText("Machete", read->position, 156, archive_).ok());
  const Bytes after = ReadFile(archive_);
  ASSERT_EQ(after.size(), before.size());
  const std::size_t from = static_cast<std::size_t>(read->position.absolute);
  // A read covers 156 bytes, but a write covers 158, one two-byte unit more. "Machete" takes 14 of
  // them and the remaining 144 must be zero, so nothing of an older text is left behind.
  const Bytes expectedField = StoredText("Machete", 158);
  for (std::size_t i = 0; i < after.size(); ++i) {
    const bool inField = i >= from && i < from + 158;
    ASSERT_EQ(after[i], inField ? expectedField[i - from] : before[i]) << "byte " << i;
  }
  EXPECT_EQ(edt::ReadEdtText(800, 156, "Itmdsc25.edt", archive_)->text, "Machete");
}

TEST_F(EdtFileTest, WriteOutsideTheMemberIsRefused) {
  const std::int32_t start = starts_[1];
  const auto fileSize = static_cast<std::int64_t>(fs::file_size(archive_));
  // The position is absolute offset, member start, member length; here the member spans 632 to
  // 2232. The first case writes 2132 to 2290, which a check against the file's size alone need not
  // catch. The second starts at 2075 and ends at 2233, one byte too far, while the accepted write
  // after the loop starts at 2074 and ends at 2232 exactly.
  struct Case {
    const char* what;
    edt::FieldPosition position;
  } cases[] = {
      {"runs past the member's end into the next member", {start + 1600 - 100, start, 1600}},
      {"ends one byte past the member", {start + 1600 - 157, start, 1600}},
      {"starts before the member", {start - 2, start, 1600}},
      {"past the end of the file, inside what the member claims", {fileSize - 100, start, 1 << 30}},
      {"no resolved position at all", {}},
  };
  const Bytes before = ReadFile(archive_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto st = edt::WriteEdtText("Overwrite", c.position, 156, archive_);
    EXPECT_EQ(st.kind(), base::ErrorKind::OutOfRange);
    EXPECT_EQ(ReadFile(archive_), before);
  }
  // The last field that fits the member exactly is accepted.
  EXPECT_TRUE(edt::WriteEdtText("Fits", {start + 1600 - 158, start, 1600}, 156, archive_).ok());
}

TEST_F(EdtFileTest, WriteToAnArchiveMarkedReadOnlyIsRefused) {
  const auto read = edt::ReadEdtText(800, 156, "Itmdsc25.edt", archive_);
  ASSERT_TRUE(read.ok());
  const Bytes before = ReadFile(archive_);
  // Decided from the marks on the file, so it holds for an administrator too.
  fs::permissions(archive_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const auto st = edt::WriteEdtText("Machete", read->position, 156, archive_);
  // Only the owner's write bit is added back, before the checks, so the archive is writable again
  // by the time the directory is removed.
  fs::permissions(archive_, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(st.kind(), base::ErrorKind::ReadOnly) << st.Describe();
  EXPECT_EQ(ReadFile(archive_), before);
}

TEST_F(EdtFileTest, FailedWriteLeavesTheArchiveAsItWas) {
  const auto read = edt::ReadEdtText(800, 156, "Itmdsc25.edt", archive_);
  ASSERT_TRUE(read.ok());
  const Bytes before = ReadFile(archive_);
  struct Case {
    faults::Op op;
    base::ErrorKind expected;
  } cases[] = {
      {faults::Op::Open, base::ErrorKind::OpenFailed},
      {faults::Op::Read, base::ErrorKind::ReadFailed},
      {faults::Op::Write, base::ErrorKind::DiskFull},
      {faults::Op::Sync, base::ErrorKind::SyncFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    // The same position serves all the cases, because each failure must leave the archive
    // unchanged. The fault is cleared before the archive is read back, so that it cannot disturb
    // the comparison. A failed write is expected to be reported as DiskFull.
    faults::FailAt(c.op, 1);
    const auto st = edt::WriteEdtText("Machete", read->position, 156, archive_);
    faults::Reset();
    EXPECT_EQ(st.kind(), c.expected);
    EXPECT_EQ(ReadFile(archive_), before);
  }
}

TEST_F(EdtFileTest, ReresolveFollowsAMovedMember) {
  const auto read = edt::ReadEdtText(800, 156, "Itmdsc25.edt", archive_);
  ASSERT_TRUE(read.ok());

  const auto same = edt::Reresolve(read->position, "itmdsc25.edt", archive_);
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(same->absolute, read->position.absolute);
  EXPECT_EQ(same->memberOffset, read->position.memberOffset);

  // A rebuild of the archive with the first member gone moves the text member forward.
  const Bytes whole = ReadFile(archive_);
  const Bytes member(whole.begin() + starts_[1], whole.begin() + starts_[1] + 1600);
  const auto moved = WriteArchive(archive_, {{"Itmdsc25.edt", member}, {"After.bin", Noise(64, 3)}});
  // The position from before lands inside the member all the same, on another field.
  const Bytes rebuilt = ReadFile(archive_);
  // The member now spans 532 to 2132, so the old absolute offset 1432 passes a plain range check,
  // yet it is byte 900 of the member and no longer byte 800. The write must be refused because no
  // member starts at 632 any more.
  EXPECT_EQ(edt::WriteEdtText("Axe", read->position, 156, archive_).kind(), base::ErrorKind::NotFound);
  EXPECT_EQ(ReadFile(archive_), rebuilt);
  // The distance from the member's start is what is kept: 1432 - 632 = 800, which gives 532 + 800
  // = 1332 in the rebuilt archive.
  const auto again = edt::Reresolve(read->position, "Itmdsc25.edt", archive_);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->memberOffset, moved[0]);
  EXPECT_EQ(again->absolute, moved[0] + 800);
  EXPECT_EQ(again->memberLength, 1600);
  ASSERT_TRUE(edt::WriteEdtText("Axe", *again, 156, archive_).ok());
  EXPECT_EQ(edt::ReadEdtText(800, 156, "Itmdsc25.edt", archive_)->text, "Axe");

  WriteArchive(archive_, {{"After.bin", Noise(64, 3)}});
  const auto gone = edt::Reresolve(read->position, "Itmdsc25.edt", archive_);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.status().kind(), base::ErrorKind::NotFound);
}

}  // namespace
