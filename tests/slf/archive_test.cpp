#include <gtest/gtest.h>

#include "slf/archive.h"
#include "support/archive_builder.h"

namespace {
using testsupport::ArchiveBuilder;
using testsupport::Bytes;

class ArchiveRead : public ::testing::Test {
 protected:
  base::Result<slf::Directory> List(const Bytes& bytes) {
    testsupport::WriteFile(dir / "a.slf", bytes);
    base::File f;
    if (auto st = slf::OpenArchive(dir / "a.slf", "rb", f); !st.ok()) return st;
    return slf::ReadDirectory(f);
  }
  testsupport::TempDir dir;
};

TEST_F(ArchiveRead, ListsNamesInDirectoryOrderWithCatalogAndPositions) {
  ArchiveBuilder b;
  b.catalog = "\xCA\xE0\xF2\xE0\xEB\xEE\xE3";  // "Каталог"
  b.gapBefore = 10;
  b.Add("zeta.sti", {1, 2, 3}).Add("BIGFACES\\02.sti", {4}).Add("alpha", {});
  b.members[1].tail[3] = 0x5A;
  const Bytes bytes = b.Build();
  auto dir = List(bytes);
  ASSERT_TRUE(dir.ok()) << dir.status().detail();
  EXPECT_EQ(dir->Catalog(), b.catalog);
  ASSERT_EQ(dir->entries.size(), 3u);
  EXPECT_EQ(dir->entries[0].NameText(), "zeta.sti");
  EXPECT_EQ(dir->entries[1].NameText(), "BIGFACES\\02.sti");
  EXPECT_EQ(dir->entries[2].NameText(), "alpha");
  EXPECT_EQ(dir->entries[0].DataOffset, 542);
  EXPECT_EQ(dir->entries[1].DataLength, 1);
  EXPECT_EQ(dir->entries[1].EntryTail[3], 0x5A);
  EXPECT_EQ(dir->fileSize, static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(dir->dirSize, 3 * 280);
  EXPECT_EQ(dir->dirOffset, dir->fileSize - 840);
}

TEST_F(ArchiveRead, NamesAndCatalogUseTheirFirst255BytesOnly) {
  ArchiveBuilder b;
  b.catalog = std::string(256, 'c');  // no terminator inside the field
  b.Add(std::string(255, 'n'), {7});
  Bytes bytes = b.Build();
  bytes[bytes.size() - 280 + 255] = 'X';  // a 256th name byte without terminator
  auto dir = List(bytes);
  ASSERT_TRUE(dir.ok());
  EXPECT_EQ(dir->Catalog(), std::string(255, 'c'));
  EXPECT_EQ(dir->entries[0].NameText(), std::string(255, 'n'));
}

TEST_F(ArchiveRead, EmptyAndShortFiles) {
  auto empty = List(ArchiveBuilder{}.Build());
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->entries.empty());
  EXPECT_EQ(empty->dirSize, 0);
  EXPECT_EQ(empty->dirOffset, 532);
  EXPECT_FALSE(empty->shortFile);
  for (std::size_t size : {0u, 3u, 300u, 531u}) {
    Bytes bytes = ArchiveBuilder{}.Add("x", {1}).Build();
    bytes.resize(size);
    auto dir = List(bytes);
    ASSERT_TRUE(dir.ok()) << size;
    EXPECT_TRUE(dir->shortFile);
    EXPECT_TRUE(dir->entries.empty());
    EXPECT_EQ(dir->dirOffset, static_cast<std::int64_t>(size));
  }
}

TEST_F(ArchiveRead, CountsTheFileCannotHoldAreDamaged) {
  for (std::int32_t count : {-1, 2, 1000000, 0x7FFFFFFF}) {
    Bytes bytes = ArchiveBuilder{}.Add("x", {1}).Build();
    testsupport::PutI32(bytes, 512, count);
    auto dir = List(bytes);
    ASSERT_FALSE(dir.ok()) << count;
    EXPECT_EQ(dir.status().kind(), base::ErrorKind::Damaged);
  }
}

TEST_F(ArchiveRead, FindSlfMemberTakesTheFirstMatchIgnoringCase) {
  ArchiveBuilder b;
  b.Add("Other", {9}).Add("bigfaces\\02.STI", {1, 1}).Add("BIGFACES\\02.sti", {2});
  testsupport::WriteFile(dir / "a.slf", b.Build());
  base::File f;
  ASSERT_TRUE(slf::OpenArchive(dir / "a.slf", "rb", f).ok());
  EXPECT_EQ(slf::FindSlfMember(f, "BIGFACES\\02.sti"), 533);
  EXPECT_EQ(slf::FindSlfMember(f, "other"), 532);
  EXPECT_EQ(slf::FindSlfMember(f, "missing"), 0);
  EXPECT_EQ(slf::FindSlfMember(f, "BIGFACES"), 0);
}

TEST_F(ArchiveRead, MemberRangeMustLieInsideTheFile) {
  Bytes bytes = ArchiveBuilder{}.Add("a", {1, 2}).Add("b", {3}).Build();
  auto dir = List(bytes);
  ASSERT_TRUE(dir.ok());
  EXPECT_TRUE(slf::CheckMemberRange(*dir, dir->entries[0]).ok());
  slf::SlfEntry bad = dir->entries[1];
  for (auto [off, len] : {std::pair{-1, 1}, {0, -1}, {static_cast<int>(bytes.size()), 1}, {1, 0x7FFFFFFF}}) {
    bad.DataOffset = off;
    bad.DataLength = len;
    EXPECT_EQ(slf::CheckMemberRange(*dir, bad).kind(), base::ErrorKind::OutOfRange) << off << " " << len;
  }
}

TEST(SlfEntry, MakeAndSerializeAreExact) {
  const auto e = slf::SlfEntry::Make("BIGFACES\\02.sti", 532, 77);
  std::uint8_t raw[280];
  e.Serialize(raw);
  Bytes expected(280, 0);
  std::memcpy(expected.data(), "BIGFACES\\02.sti", 15);
  testsupport::PutI32(expected, 256, 532);
  testsupport::PutI32(expected, 260, 77);
  EXPECT_EQ(Bytes(raw, raw + 280), expected);
  EXPECT_EQ(slf::SlfEntry::Parse(raw).NameText(), "BIGFACES\\02.sti");
}

}  // namespace
