// The mod file: what it writes reads back, and every fault of a stranger's file is refused
// whole, at its first fault, before anything can be written.
#include <gtest/gtest.h>

#include <string>

#include "base/sha256.h"
#include "mod/mod_file.h"
#include "support/archive_builder.h"
#include "support/sample_mod.h"

namespace {

using base::Reason;
using testsupport::ArchiveBuilder;
using testsupport::Bytes;

// Change lines carry SHA-256 digests as hex text, so the tests compute them from the content
// itself.
std::string Hex(std::string_view bytes) { return base::DigestToHex(base::Sha256Of(bytes)); }

const std::string kOld = Hex("old"), kNew = Hex("new");

// A mod file built by hand: the list as given, then the members given.
Bytes ModFile(const std::string& list, std::vector<std::string> payloads = {}) {
  // Payloads become members named by their place, counted from 1: the first is "1", the second
  // "2". The list itself is the member k2mod.txt.
  ArchiveBuilder builder;
  builder.Add("k2mod.txt", Bytes(list.begin(), list.end()));
  for (std::size_t i = 0; i < payloads.size(); ++i)
    builder.Add(std::to_string(i + 1), Bytes(payloads[i].begin(), payloads[i].end()));
  return builder.Build();
}

const std::string kHead = "k2mod\t1\ntitle\tT\nauthor\tA\n";

TEST(ModFile, WhatIsWrittenReadsBackChangeForChange) {
  const mod::Mod m = testsupport::ModOfEveryKind();
  auto bytes = mod::Serialize(m);
  ASSERT_TRUE(bytes.ok()) << bytes.status().Describe();
  auto back = mod::Parse(*bytes);
  ASSERT_TRUE(back.ok()) << back.status().Describe();
  EXPECT_EQ(back->version, mod::kFormatVersion);
  EXPECT_EQ(back->titleCp1251, m.titleCp1251);
  EXPECT_EQ(back->authorCp1251, m.authorCp1251);
  // The sizes must agree before the loop, which indexes both lists by the same number.
  ASSERT_EQ(back->changes.size(), m.changes.size());
  for (std::size_t i = 0; i < m.changes.size(); ++i) {
    const mod::Change &a = m.changes[i], &b = back->changes[i];
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.archive, b.archive);
    EXPECT_EQ(a.target, b.target);
    EXPECT_EQ(a.expected, b.expected);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_EQ(a.textCp1251, b.textCp1251);
  }
}

TEST(ModFile, AStrangersFileIsRefusedWholeAtItsFirstFault) {
  // The fields are split by tabs: kind, archive, member, digest before the change, digest after
  // it. The new bytes are not in the line but in a numbered member, so this line is complete only
  // with the payload "new".
  const std::string replace = "replaced\tData\\Faces.slf\tA.sti\t" + kOld + "\t" + Hex("new") + "\n";
  struct Case {
    const char* what;
    Bytes file;
    Reason reason;
    std::int64_t line;  // 0: no line number
  };
  // The next two files are damaged copies of this one, and the test ends by parsing it unharmed.
  // That shows the refusals come from the damage and not from the base.
  const Bytes good = ModFile(kHead + replace, {"new"});
  Bytes cut(good.begin(), good.end() - 100);
  Bytes tooMany = good;
  // The archive holds two members, the list and one payload, but the count now claims at least
  // 127, more than a file of this size can hold.
  tooMany[512] = 0x7F;  // the entry count
  const std::vector<Case> cases = {
      {"empty", {}, Reason::ShorterThanHeader, 0},
      {"cut short", cut, Reason::None, 0},
      {"a count the file cannot hold", tooMany, Reason::EntriesDoNotFit, 0},
      {"an archive without a list", ArchiveBuilder().Add("readme.txt", Bytes{'x'}).Build(), Reason::ModNotAMod, 0},
      {"another file's list", ModFile("something\t1\n"), Reason::ModNotAMod, 0},
      {"a newer version", ModFile("k2mod\t2\ntitle\tT\nauthor\tA\n"), Reason::ModNewerVersion, 0},
      {"no title", ModFile("k2mod\t1\nauthor\tA\n"), Reason::ModBadLine, 2},
      {"the list cut in a line", ModFile(kHead + replace.substr(0, 30)), Reason::ModBadLine, 4},
      {"an unknown change", ModFile(kHead + "renamed\tData\\Faces.slf\tA.sti\t-\t-\n"), Reason::ModBadLine, 4},
      {"a digest that is none", ModFile(kHead + "deleted\tData\\Faces.slf\tA.sti\tabc\t-\n"), Reason::ModBadLine, 4},
      {"up and out", ModFile(kHead + "deleted\t..\\Faces.slf\tA.sti\t" + kOld + "\t-\n"), Reason::ModUnsafeArchive, 4},
      {"absolute", ModFile(kHead + "deleted\t\\Data\\Faces.slf\tA.sti\t" + kOld + "\t-\n"), Reason::ModUnsafeArchive,
       4},
      {"a drive", ModFile(kHead + "deleted\tC:\\Faces.slf\tA.sti\t" + kOld + "\t-\n"), Reason::ModUnsafeArchive, 4},
      {"a stream", ModFile(kHead + "deleted\tData\\Faces.slf:x.slf\tA.sti\t" + kOld + "\t-\n"),
       Reason::ModUnsafeArchive, 4},
      {"a trailing dot", ModFile(kHead + "deleted\tData.\\Faces.slf\tA.sti\t" + kOld + "\t-\n"),
       Reason::ModUnsafeArchive, 4},
      {"UNC", ModFile(kHead + "deleted\t\\\\server\\share\\Faces.slf\tA.sti\t" + kOld + "\t-\n"),
       Reason::ModUnsafeArchive, 4},
      {"a device", ModFile(kHead + "deleted\tData\\con.slf\tA.sti\t" + kOld + "\t-\n"), Reason::ModUnsafeArchive, 4},
      {"no archive", ModFile(kHead + "deleted\tData\\Faces.txt\tA.sti\t" + kOld + "\t-\n"), Reason::ModUnsafeArchive,
       4},
      {"a member going up", ModFile(kHead + "deleted\tData\\Faces.slf\t..\\A.sti\t" + kOld + "\t-\n"),
       Reason::ModUnsafeMember, 4},
      {"a member with a line break", ModFile(kHead + "deleted\tData\\Faces.slf\tA\r.sti\t" + kOld + "\t-\n"),
       Reason::ModUnsafeMember, 4},
      {"a member named as a journal", ModFile(kHead + "deleted\tData\\Faces.slf\tx.k2journal\t" + kOld + "\t-\n"),
       Reason::ModUnsafeMember, 4},
      {"one member twice, case aside",
       ModFile(kHead + replace + "deleted\tdata\\FACES.slf\ta.STI\t" + kOld + "\t-\n", {"new"}),
       Reason::ModRepeatedChange, 5},
      {"one text twice",
       ModFile(kHead + "text\tData\\Binarydata.slf\tmerc/1/bio\t" + kOld + "\t" + kNew + "\tnew\n" +
               "text\tData\\Binarydata.slf\tmerc/1/bio\t" + kOld + "\t" + kNew + "\tnew\n"),
       Reason::ModRepeatedChange, 5},
      {"a text in a member it replaces",
       ModFile(kHead + "text\tData\\Binarydata.slf\tmerc/1/bio\t" + kOld + "\t" + kNew + "\tnew\n" +
                   "replaced\tData\\Binarydata.slf\tAIMBIOS.EDT\t" + kOld + "\t" + Hex("x") + "\n",
               {"x"}),
       Reason::ModTextInChangedMember, 4},
      {"a text of no field",
       ModFile(kHead + "text\tData\\Binarydata.slf\tmerc/0/bio\t" + kOld + "\t" + kNew + "\tnew\n"),
       Reason::ModTextRefused, 4},
      {"a text of another archive",
       ModFile(kHead + "text\tData\\Faces.slf\tmerc/1/bio\t" + kOld + "\t" + kNew + "\tnew\n"), Reason::ModTextRefused,
       4},
      {"a text the game reads short",
       ModFile(kHead + "text\tData\\Binarydata.slf\tmerc/1/bio\t" + kOld + "\t" + Hex("\xff") + "\t\xff\n"),
       Reason::ModTextRefused, 4},
      {"a text not its digest",
       ModFile(kHead + "text\tData\\Binarydata.slf\tmerc/1/bio\t" + kOld + "\t" + kOld + "\tnew\n"),
       Reason::ModBytesDoNotMatch, 4},
      {"new bytes missing", ModFile(kHead + replace), Reason::ModBytesDoNotMatch, 4},
      {"new bytes not the digest's", ModFile(kHead + replace, {"other"}), Reason::ModBytesDoNotMatch, 4},
      {"bytes of no change", ModFile(kHead + replace, {"new", "more"}), Reason::ModBytesDoNotMatch, 4},
  };
  for (const Case& c : cases) {
    auto parsed = mod::Parse(c.file);
    ASSERT_FALSE(parsed.ok()) << c.what;
    // Each refusal has the kind Damaged, even that of a newer version, so only the reason tells a
    // caller what was wrong.
    EXPECT_EQ(parsed.status().kind(), base::ErrorKind::Damaged) << c.what;
    // Where a file is cut matters to which check finds it first; that one is found is what counts.
    if (c.reason != Reason::None) {
      EXPECT_EQ(parsed.status().reason(), c.reason) << c.what << ": " << parsed.status().Describe();
    }
    if (c.line) {
      // The first number of the status holds the line in k2mod.txt, counted from 1.
      EXPECT_EQ(parsed.status().number(0), c.line) << c.what;
    }
  }
  EXPECT_TRUE(mod::Parse(good).ok());
}

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Across the 64-byte blocks, added in pieces.
  base::Sha256 sha;
  const std::string a(1000, 'a');
  // The first piece stops one byte short of a 64-byte block, so the second must complete the
  // buffered block before it goes on. The 1000 bytes make 15 full blocks and 40 bytes over, which
  // Finish has to handle.
  sha.Add(std::string_view(a).substr(0, 63));
  sha.Add(std::string_view(a).substr(63));
  // This only proves that the split makes no difference, since both sides use the same code. The
  // fixed digests around it prove the values.
  EXPECT_EQ(base::DigestToHex(sha.Finish()), Hex(a));
  // A million bytes are exactly 15625 blocks with nothing left over, so the padding needs a block
  // of its own.
  EXPECT_EQ(Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
