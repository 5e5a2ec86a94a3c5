#pragma once
// Opening an archive and reading its directory; the lookup of a member by name.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "base/status.h"
#include "slf/format.h"

namespace slf {

// The one routine that opens an archive, for every operation that reads or writes one.
// mode is "rb" or "r+b". (It is also where an interrupted add is rolled back.)
base::Status OpenArchive(const std::filesystem::path& path, const char* mode, base::File& file);

struct Directory {
  std::int64_t fileSize = 0;
  // A file shorter than the header lists as empty; writers refuse it as damaged.
  bool shortFile = false;
  SlfHeader header;          // zero-filled where the file is too short
  std::int64_t dirOffset = 0;  // file size - EntryCount * 280
  std::int64_t dirSize = 0;    // EntryCount * 280
  std::vector<SlfEntry> entries;
  std::string Catalog() const { return header.Catalog(); }
};

// Reads the header and the whole directory (in one read) of an open archive.
// A negative count, or a count that the file cannot hold, is Damaged.
base::Result<Directory> ReadDirectory(base::File& file);

// Index of the first entry whose name equals name ignoring case (Windows-1251 rules).
std::optional<std::size_t> FindEntry(const Directory& dir, std::string_view name);

// The DataOffset of the first entry whose name matches, or 0 when none does (or the
// directory cannot be read). 0 is never a member's position: the header comes first.
std::int32_t FindSlfMember(base::File& file, std::string_view name);

// OK when [DataOffset, DataOffset + DataLength) lies inside the file.
base::Status CheckMemberRange(const Directory& dir, const SlfEntry& entry);

}  // namespace slf
