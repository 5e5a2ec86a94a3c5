// Opens arbitrary bytes as an archive file, then looks every member up by its own name (and
// by the catalog text, which the input controls too), reads each member through a sink and
// derives the names an extraction would write. Whatever the directory claims: no read
// outside a buffer, no allocation beyond the file's size, and lookups and names that obey
// their own rules.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text.h"
#include "fuzz/fuzz_support.h"
#include "slf/archive.h"
#include "slf/extract.h"
#include "slf/format.h"
#include "support/archive_builder.h"

namespace {

using testsupport::ArchiveBuilder;

// Lookup, reading and naming of one name; index is the entry it came from, if any.
void CheckName(slf::Archive& archive, std::string_view name, std::optional<std::size_t> index) {
  const auto found = archive.Find(name);
  if (index) {
    // The first entry of an equal name, at or before the one the name came from.
    if (!found || *found > *index) std::abort();
  }
  if (found) {
    if (!base::EqualsIgnoreCaseCp1251(archive.Entry(*found).name(), name)) std::abort();
    for (std::size_t i = 0; i < *found; ++i) {
      if (base::EqualsIgnoreCaseCp1251(archive.Entry(i).name(), name)) std::abort();
    }
    if (slf::FindSlfMember(archive, name) != archive.Entry(*found).dataOffset()) std::abort();
  } else if (slf::FindSlfMember(archive, name) != 0) {
    std::abort();
  }
  // Case does not matter to the lookup: the folded name finds the same entry.
  if (archive.Find(base::FoldCp1251(name)) != found) std::abort();

  // Every byte of a name survives the way to UTF-8 and back.
  if (base::Utf8ToCp1251(base::Cp1251ToUtf8(name)) != std::string(name)) std::abort();

  for (bool keepFolders : {false, true}) {
    const auto names = slf::OutputNames(name, keepFolders);
    if (!names) continue;
    if (names->empty() || (!keepFolders && names->size() != 1)) std::abort();
    for (const std::string& part : *names) {
      if (!slf::IsSafeFileName(part) || part == "." || part == ".." ||
          part.find_first_of("/\\:") != std::string::npos || part.find('\0') != std::string::npos)
        std::abort();
    }
    if (names->back() != base::BareName(name, base::Separators::Path)) std::abort();
  }
}

void ReadAll(slf::Archive& archive, const slf::EntryView& entry) {
  std::int64_t total = 0;
  const base::Status st = archive.ReadMember(entry, [&](std::int64_t done, std::span<const std::uint8_t> chunk) {
    if (done != total || chunk.empty() || chunk.size() > slf::kCopyChunk) std::abort();
    total += static_cast<std::int64_t>(chunk.size());
    return base::Status::Ok();
  });
  const bool inside = archive.CheckRange(entry).ok();
  if (inside != st.ok()) std::abort();
  if (st.ok() && total != entry.dataLength()) std::abort();
  if (!inside && (st.kind() != base::ErrorKind::OutOfRange || total != 0)) std::abort();
  if (inside && (entry.dataOffset() < 0 || entry.dataLength() < 0 ||
                 std::int64_t{entry.dataOffset()} + entry.dataLength() > archive.fileSize()))
    std::abort();
}

std::vector<fuzz::Seed> MakeSeeds() {
  std::vector<fuzz::Seed> seeds;
  seeds.push_back({"empty", {}});
  seeds.push_back({"no-members", ArchiveBuilder{}.Build()});
  ArchiveBuilder faces;
  faces.catalog = "Data\\Faces";
  faces.Add("01.sti", {1, 2, 3}).Add("faces\\02.STI", fuzz::BytesOf("portrait")).Add("\xDF\xF1\xEB\xE8.edt", {0x21, 0});
  seeds.push_back({"members", faces.Build()});
  ArchiveBuilder same;
  same.catalog = "\xCF\xEE\xF0\xF2\xF0\xE5\xF2\xFB";  // Cyrillic, to meet the folding of its letters
  same.Add("A.TXT", {1}).Add("a.txt", {2}).Add("\xC0\xC1", {3}).Add("\xE0\xE1", {4});
  seeds.push_back({"same-names", same.Build()});
  ArchiveBuilder unsafe;
  unsafe.Add("..\\..\\evil", {1}).Add("con.txt", {2}).Add("dir/x:y", {3}).Add("trailing. ", {4}).Add("", {5});
  seeds.push_back({"unsafe-names", unsafe.Build()});
  ArchiveBuilder outside;
  outside.Add("big", {1, 2, 3, 4});
  auto bytes = outside.Build();
  testsupport::PutI32(bytes, bytes.size() - 280 + 260, 0x7FFFFFF0);  // a length past the end
  seeds.push_back({"out-of-range", bytes});
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::HandleMakeSeeds(*argc, *argv, MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path path = fuzz::Scratch() / "input.slf";
  fuzz::WriteBytes(path, {data, size});
  auto archive = slf::Archive::Open(path);
  if (!archive) {
    const auto kind = archive.status().kind();
    if (kind != base::ErrorKind::Damaged) std::abort();  // the file is there and readable
    return 0;
  }
  if (archive->fileSize() != static_cast<std::int64_t>(size)) std::abort();
  if (archive->shortFile() != (size < static_cast<std::size_t>(slf::kHeaderSize))) std::abort();
  if (archive->dirSize() != static_cast<std::int64_t>(archive->EntryCount()) * slf::kEntrySize) std::abort();
  if (!archive->shortFile() && archive->dirOffset() < slf::kHeaderSize) std::abort();

  for (std::size_t i = 0; i < archive->EntryCount(); ++i) {
    const slf::EntryView entry = archive->Entry(i);
    if (entry.name().size() > slf::kNameBytes) std::abort();
    CheckName(*archive, entry.name(), i);
    ReadAll(*archive, entry);
  }
  CheckName(*archive, archive->Catalog(), std::nullopt);
  return 0;
}
