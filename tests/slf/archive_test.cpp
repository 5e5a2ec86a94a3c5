/*
 * Checks how slf::Archive reads an archive's directory and members, using small files built byte
 * by byte. A test describes its members to ArchiveBuilder, may then patch or cut the resulting
 * bytes, and passes them to List, which writes them to disk and opens them. The expected offsets
 * follow from a header of 532 bytes before the data and a directory of 280-byte entries at the end
 * of the file. The tests outside the fixture work on a single entry in memory and need no file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "slf/archive.h"
#include "support/archive_builder.h"

namespace {
using testsupport::ArchiveBuilder;
using testsupport::Bytes;

class ArchiveRead : public ::testing::Test {
 protected:
  // Each call rewrites the same a.slf, so an archive from an earlier call must be gone first. The
  // result is returned unchecked, because some tests expect opening to fail.
  base::Result<slf::Archive> List(const Bytes& bytes) {
    testsupport::WriteFile(dir / "a.slf", bytes);
    return slf::Archive::Open(dir / "a.slf");
  }
  // Made anew for each test. Several tests have a local variable also called dir, which hides this
  // one there but not inside List.
  testsupport::TempDir dir;
};

TEST_F(ArchiveRead, ListsNamesInDirectoryOrderWithCatalogAndPositions) {
  ArchiveBuilder b;
  b.catalog = "\xCA\xE0\xF2\xE0\xEB\xEE\xE3";  // "Каталог"
  b.gapBefore = 10;
  b.Add("zeta.sti", {1, 2, 3}).Add("BIGFACES\\02.sti", {4}).Add("alpha", {});
  // Possible only after the second Add, which creates members[1]. The odd value shows that the
  // entry's tail bytes survive reading.
  b.members[1].tail[3] = 0x5A;
  const Bytes bytes = b.Build();
  auto dir = List(bytes);
  ASSERT_TRUE(dir.ok()) << dir.status().Describe();
  EXPECT_EQ(dir->Catalog(), b.catalog);
  ASSERT_EQ(dir->EntryCount(), 3u);
  EXPECT_EQ(dir->Entry(0).name(), "zeta.sti");
  EXPECT_EQ(dir->Entry(1).name(), "BIGFACES\\02.sti");
  EXPECT_EQ(dir->Entry(2).name(), "alpha");
  // The 532-byte header plus the gap of 10.
  EXPECT_EQ(dir->Entry(0).dataOffset(), 542);
  EXPECT_EQ(dir->Entry(1).dataLength(), 1);
  EXPECT_EQ(dir->Entry(1).Copy().EntryTail[3], 0x5A);
  EXPECT_EQ(dir->fileSize(), static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(dir->dirSize(), 3 * 280);
  EXPECT_EQ(dir->dirOffset(), dir->fileSize() - 840);
  // The directory's bytes are the file's last 840, as they lie there.
  EXPECT_EQ(Bytes(dir->DirectoryBytes().begin(), dir->DirectoryBytes().end()), Bytes(bytes.end() - 840, bytes.end()));
}

TEST_F(ArchiveRead, NamesAndCatalogUseTheirFirst255BytesOnly) {
  ArchiveBuilder b;
  b.catalog = std::string(256, 'c');  // no terminator inside the field
  b.Add(std::string(255, 'n'), {7});
  Bytes bytes = b.Build();
  // The only entry starts 280 bytes before the end, and +255 is the last byte of its name field.
  bytes[bytes.size() - 280 + 255] = 'X';  // a 256th name byte without terminator
  auto dir = List(bytes);
  ASSERT_TRUE(dir.ok());
  EXPECT_EQ(dir->Catalog(), std::string(255, 'c'));
  EXPECT_EQ(dir->Entry(0).name(), std::string(255, 'n'));
}

// A name ends at its first zero wherever that falls in the field, whatever bytes lie on
// either side of it (letters above 0x80, a 0x01 just past the zero), and at 255 bytes
// when the field holds no zero before.
TEST(EntryView, ANameEndsAtItsFirstZeroOrAt255Bytes) {
  struct Case {
    std::size_t zeroAt;  // 256: none in the field
    std::uint8_t fill;
  };
  // Besides both ends of the field, the positions lie around multiples of eight, where a search
  // that reads eight bytes at a time passes from one word to the next.
  const Case cases[] = {{0, 'a'},   {1, 'a'},    {7, 0xC0},  {8, 'a'},   {9, 0xFF},  {15, 0x80},
                        {100, 'z'}, {247, 0xE0}, {254, 'a'}, {255, 'a'}, {256, 0xC1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("zero at " + std::to_string(c.zeroAt));
    std::uint8_t entry[slf::kEntrySize];
    std::memset(entry, c.fill, sizeof entry);
    if (c.zeroAt < 256) entry[c.zeroAt] = 0;
    if (c.zeroAt + 1 < 256) entry[c.zeroAt + 1] = 0x01;
    const std::string_view name = slf::EntryView(entry).name();
    EXPECT_EQ(name.size(), std::min<std::size_t>(c.zeroAt, 255));
    // The name is a view into the entry's own bytes, so it must not outlive them.
    EXPECT_EQ(name.data(), reinterpret_cast<const char*>(entry));
  }
}

TEST_F(ArchiveRead, EmptyAndShortFiles) {
  {
    // Let go before the file is rewritten: on Windows an open archive lets nobody write it.
    auto empty = List(ArchiveBuilder{}.Build());
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->EntryCount(), 0u);
    EXPECT_EQ(empty->dirSize(), 0);
    EXPECT_EQ(empty->dirOffset(), 532);
    EXPECT_FALSE(empty->shortFile());
  }
  // All shorter than the 532-byte header. Such a file still opens, but is marked short and has no
  // entries.
  for (std::size_t size : {0u, 3u, 300u, 531u}) {
    Bytes bytes = ArchiveBuilder{}.Add("x", {1}).Build();
    bytes.resize(size);
    auto dir = List(bytes);
    ASSERT_TRUE(dir.ok()) << size;
    EXPECT_TRUE(dir->shortFile());
    EXPECT_EQ(dir->EntryCount(), 0u);
    EXPECT_EQ(dir->dirOffset(), static_cast<std::int64_t>(size));
  }
}

TEST_F(ArchiveRead, CountsTheFileCannotHoldAreDamaged) {
  // The file has 532 + 1 + 280 = 813 bytes. Two entries need 560, so the directory would start at
  // 253, inside the header. The largest count times 280 no longer fits in 32 bits.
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
  auto f = List(b.Build());
  ASSERT_TRUE(f.ok());
  // "Other" takes one byte at 532, so the first match lies at 533 and the later one at 535. The
  // result is a data offset, with 0 for no match; part of a name does not match.
  EXPECT_EQ(slf::FindSlfMember(*f, "BIGFACES\\02.sti"), 533);
  EXPECT_EQ(slf::FindSlfMember(*f, "other"), 532);
  EXPECT_EQ(slf::FindSlfMember(*f, "missing"), 0);
  EXPECT_EQ(slf::FindSlfMember(*f, "BIGFACES"), 0);
  EXPECT_EQ(f->Find("BIGFACES\\02.STI"), 1u);
}

TEST_F(ArchiveRead, MemberRangeMustLieInsideTheFile) {
  Bytes bytes = ArchiveBuilder{}.Add("a", {1, 2}).Add("b", {3}).Build();
  auto dir = List(bytes);
  ASSERT_TRUE(dir.ok());
  EXPECT_TRUE(dir->CheckRange(dir->Entry(0)).ok());
  slf::SlfEntry bad = dir->Entry(1).Copy();
  std::uint8_t raw[280];
  // A negative offset, a negative length, a start at the very end of the file, and a sum of
  // 2147483648, which would turn negative in 32-bit arithmetic.
  for (auto [off, len] : {std::pair{-1, 1}, {0, -1}, {static_cast<int>(bytes.size()), 1}, {1, 0x7FFFFFFF}}) {
    bad.DataOffset = off;
    bad.DataLength = len;
    bad.Serialize(raw);
    EXPECT_EQ(dir->CheckRange(slf::EntryView(raw)).kind(), base::ErrorKind::OutOfRange) << off << " " << len;
    EXPECT_EQ(dir->ReadMember(slf::EntryView(raw),
                              [](std::int64_t, std::span<const std::uint8_t>) {
                                ADD_FAILURE() << "a range outside the file is never read";
                                return base::Status::Ok();
                              })
                  .kind(),
              base::ErrorKind::OutOfRange);
  }
}

TEST_F(ArchiveRead, ReadMemberHandsOverTheBytesInBoundedChunks) {
  Bytes big(2 * slf::kCopyChunk + 17);
  // i * 7 alone repeats every 256 bytes; the second term shifts the pattern, so that misplaced
  // chunks show.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  auto archive = List(ArchiveBuilder{}.Add("big", big).Add("empty", {}).Build());
  ASSERT_TRUE(archive.ok());
  Bytes got;
  std::vector<std::size_t> chunks;
  ASSERT_TRUE(archive
                  ->ReadMember(archive->Entry(0),
                               [&](std::int64_t done, std::span<const std::uint8_t> chunk) {
                                 // The first argument counts the bytes handed over before this
                                 // chunk.
                                 EXPECT_EQ(done, static_cast<std::int64_t>(got.size()));
                                 chunks.push_back(chunk.size());
                                 got.insert(got.end(), chunk.begin(), chunk.end());
                                 return base::Status::Ok();
                               })
                  .ok());
  EXPECT_EQ(got, big);
  EXPECT_EQ(chunks, (std::vector<std::size_t>{slf::kCopyChunk, slf::kCopyChunk, 17}));
  int calls = 0;
  ASSERT_TRUE(archive
                  ->ReadMember(archive->Entry(1),
                               [&](std::int64_t, std::span<const std::uint8_t>) {
                                 ++calls;
                                 return base::Status::Ok();
                               })
                  .ok());
  // An empty member succeeds without a single call to the taker.
  EXPECT_EQ(calls, 0);
  // The taker's failure ends the read with its own status.
  int taken = 0;
  const base::Status stop = archive->ReadMember(archive->Entry(0), [&](std::int64_t, std::span<const std::uint8_t>) {
    ++taken;
    return base::Status::Fail(base::ErrorKind::WriteFailed);
  });
  EXPECT_EQ(stop.kind(), base::ErrorKind::WriteFailed);
  // The member has three chunks, but none follows the refused one.
  EXPECT_EQ(taken, 1);
}

TEST(SlfEntry, MakeAndSerializeAreExact) {
  const auto e = slf::SlfEntry::Make("BIGFACES\\02.sti", 532, 77);
  std::uint8_t raw[280];
  e.Serialize(raw);
  // raw starts uninitialised, so the comparison also proves that Serialize writes zeros after the
  // name and in the tail.
  Bytes expected(280, 0);
  std::memcpy(expected.data(), "BIGFACES\\02.sti", 15);
  testsupport::PutI32(expected, 256, 532);
  testsupport::PutI32(expected, 260, 77);
  EXPECT_EQ(Bytes(raw, raw + 280), expected);
  EXPECT_EQ(slf::SlfEntry::Parse(raw).NameText(), "BIGFACES\\02.sti");
}

}  // namespace
