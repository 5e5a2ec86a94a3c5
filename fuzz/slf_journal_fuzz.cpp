// Arbitrary bytes as the journal of an add that was cut short, beside a small archive in
// the middle of that add. Reading the journal must refuse whatever contradicts itself
// before allocating for it, and a rollback must either leave the archive untouched or put
// back exactly what the journal saved, the same again when repeated, and the same as the
// next open of the archive does.
//
// Input: one byte of settings, then the journal's bytes. Bit 0 set: the harness writes the
// journal's checksum itself, so that mutations reach past it. Bits 1..7: how many bytes the
// add had not yet written when it stopped.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/endian.h"
#include "base/lock.h"
#include "fuzz/fuzz_support.h"
#include "slf/archive.h"
#include "slf/format.h"
#include "slf/journal.h"
#include "support/archive_builder.h"

namespace {

namespace fs = std::filesystem;
using fuzz::Bytes;
using testsupport::ArchiveBuilder;

ArchiveBuilder Before() {
  ArchiveBuilder b;
  b.catalog = "Data\\Binary";
  b.Add("a.edt", fuzz::BytesOf("first member")).Add("b.sti", {1, 2, 3, 4, 5});
  return b;
}

// The archive once the add of one more member is complete; its prefix of any length from
// the old size on is the archive as an interrupted add leaves it.
const Bytes& After() {
  static const Bytes bytes = [] {
    ArchiveBuilder b = Before();
    b.Add("new.txt", fuzz::BytesOf("the member being added"));
    return b.Build();
  }();
  return bytes;
}

slf::Journal JournalOf(const ArchiveBuilder& before) {
  const Bytes old = before.Build();
  slf::Journal j;
  j.oldSize = static_cast<std::int64_t>(old.size());
  j.newSize = static_cast<std::int64_t>(After().size());
  std::memcpy(j.header.data(), old.data(), slf::kHeaderSize);
  const std::size_t dir = before.members.size() * slf::kEntrySize;
  j.directory.assign(old.end() - static_cast<std::ptrdiff_t>(dir), old.end());
  return j;
}

// The journal's bytes as the product writes them, behind the settings byte.
Bytes Encoded(const slf::Journal& journal, std::uint8_t settings) {
  const fs::path target = fuzz::Scratch() / "seed.slf";
  fuzz::WriteBytes(target, {});
  if (!slf::WriteJournal(target, journal).ok()) fuzz::Die("cannot write a seed journal");
  Bytes out{settings};
  const Bytes bytes = fuzz::ReadBytes(slf::JournalPath(target));
  out.insert(out.end(), bytes.begin(), bytes.end());
  (void)slf::RemoveJournal(target);
  return out;
}

std::vector<fuzz::Seed> MakeSeeds() {
  std::vector<fuzz::Seed> seeds;
  const slf::Journal journal = JournalOf(Before());
  seeds.push_back({"journal", Encoded(journal, 0)});
  seeds.push_back({"journal-own-checksum", Encoded(journal, 1)});
  seeds.push_back({"journal-cut-add", Encoded(journal, 1 | (100 << 1))});
  ArchiveBuilder none = Before();
  none.members.clear();  // the add was the archive's first member
  seeds.push_back({"journal-no-directory", Encoded(JournalOf(none), 1)});
  slf::Journal other = journal;
  other.header[3] ^= 0xFF;  // another archive's header
  seeds.push_back({"journal-other-archive", Encoded(other, 1)});
  Bytes cut = Encoded(journal, 0);
  cut.resize(cut.size() - 9);
  seeds.push_back({"journal-cut-short", cut});
  return seeds;
}

std::uint64_t Fnv1a(const std::uint8_t* p, std::size_t n) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

// The archive as the journal says a rollback leaves it, or abort.
void CheckRolledBack(const Bytes& before, const Bytes& after, const slf::Journal& j) {
  const auto dirAt = static_cast<std::size_t>(j.oldSize) - j.directory.size();
  if (after.size() != static_cast<std::size_t>(j.oldSize)) std::abort();
  if (std::memcmp(after.data() + slf::kCountOffset, j.header.data() + slf::kCountOffset, 8) != 0) std::abort();
  if (!std::equal(j.directory.begin(), j.directory.end(), after.begin() + static_cast<std::ptrdiff_t>(dirAt)))
    std::abort();
  for (std::size_t i = 0; i < dirAt; ++i) {
    const bool counts = i >= slf::kCountOffset && i < slf::kCountOffset + 8;
    if (!counts && after[i] != before[i]) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::HandleMakeSeeds(*argc, *argv, MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t settings = data[0];
  Bytes journalBytes(data + 1, data + size);
  if ((settings & 1) && journalBytes.size() >= 8) {
    base::WriteI64(journalBytes.data() + journalBytes.size() - 8,
                   static_cast<std::int64_t>(Fnv1a(journalBytes.data(), journalBytes.size() - 8)));
  }
  static const std::size_t oldSize = Before().Build().size();
  const std::size_t unwritten = (settings >> 1) % (After().size() - oldSize + 1);
  const Bytes archiveBytes(After().begin(), After().end() - static_cast<std::ptrdiff_t>(unwritten));

  const fs::path archive = fuzz::Scratch() / "a.slf";
  const fs::path journalPath = slf::JournalPath(archive);
  fuzz::WriteBytes(archive, archiveBytes);
  fuzz::WriteBytes(journalPath, journalBytes);

  const auto journal = slf::ReadJournal(journalPath);
  bool rolledBack = false;
  if (journal) {
    const slf::Journal& j = *journal;
    // Everything it holds was checked against the journal's own size.
    if (j.directory.size() % slf::kEntrySize != 0 ||
        static_cast<std::int64_t>(j.directory.size()) / slf::kEntrySize !=
            base::ReadI32(j.header.data() + slf::kCountOffset) ||
        j.oldSize < slf::kHeaderSize + static_cast<std::int64_t>(j.directory.size()) || j.newSize < j.oldSize ||
        j.newSize > slf::kMaxArchiveSize || journalBytes.size() != 580 + j.directory.size() + 8)
      std::abort();
    const base::Status st = slf::RollBack(archive, j);
    const Bytes after = fuzz::ReadBytes(archive);
    if (st) {
      CheckRolledBack(archiveBytes, after, j);
      // A rollback cut short is done again at the next open: repeating one changes nothing.
      if (!slf::RollBack(archive, j).ok() || fuzz::ReadBytes(archive) != after) std::abort();
      rolledBack = true;
    } else if (st.kind() != base::ErrorKind::JournalInvalid || after != archiveBytes) {
      std::abort();
    }
    fuzz::WriteBytes(archive, archiveBytes);
  }

  // The way every operation meets the journal: the next open of the archive. Only a
  // journal that names this very file, and fits it, is applied; any other stays where it
  // is, the archive as it was, and the open names it.
  const auto identity = base::IdentityOf(archive);
  const bool namesArchive = journal && identity && journal->archive == *identity;
  auto opened = slf::Archive::Open(archive);
  if (namesArchive && rolledBack) {
    if (!opened || fs::exists(journalPath)) std::abort();
    const slf::Journal& j = *journal;
    if (opened->fileSize() != j.oldSize || opened->EntryCount() * slf::kEntrySize != j.directory.size()) std::abort();
  } else {
    if (!fs::exists(journalPath) || fuzz::ReadBytes(archive) != archiveBytes) std::abort();
    if (opened ? opened->foreignJournal() != journalPath : opened.status().kind() != base::ErrorKind::Damaged)
      std::abort();
  }
  return 0;
}
