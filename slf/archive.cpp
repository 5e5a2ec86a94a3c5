#include "slf/archive.h"

#include <string_view>

#include "base/text.h"
#include "slf/journal.h"

namespace slf {

base::Status OpenArchive(const std::filesystem::path& path, const char* mode, base::File& file) {
  const std::string_view m(mode);
  if (m != "rb" && m != "r+b") {
    return base::Status::Fail(base::ErrorKind::InvalidArgument, std::string("archives open as rb or r+b, not ") + mode);
  }
  // An add that was cut short is rolled back before anyone looks at the archive.
  if (base::Status st = RecoverInterruptedAdd(path); !st.ok()) return st;
  return file.Open(path, mode);
}

base::Result<Directory> ReadDirectory(base::File& file) {
  auto size = file.Size();
  if (!size) return size.status();
  Directory dir;
  dir.fileSize = *size;
  std::uint8_t header[kHeaderSize];
  std::size_t got = 0;
  if (base::Status st = file.ReadAtMost(0, header, sizeof header, &got); !st.ok()) return st;
  dir.header = SlfHeader::Parse(header);
  if (dir.fileSize < kHeaderSize) {
    // Too short to be an archive: it lists as empty, and writers refuse it.
    dir.shortFile = true;
    dir.header.EntryCount = 0;
    dir.dirOffset = dir.fileSize;
    return dir;
  }
  const std::int64_t count = dir.header.EntryCount;
  if (count < 0) {
    return base::Status::Fail(base::ErrorKind::Damaged,
                              base::PathForMessage(file.path()) + ": negative entry count " + std::to_string(count));
  }
  if (kHeaderSize + count * kEntrySize > dir.fileSize) {
    return base::Status::Fail(base::ErrorKind::Damaged, base::PathForMessage(file.path()) + ": " +
                                                            std::to_string(count) +
                                                            " entries do not fit into a file of " +
                                                            std::to_string(dir.fileSize) + " bytes");
  }
  dir.dirSize = count * kEntrySize;
  dir.dirOffset = dir.fileSize - dir.dirSize;
  // The count fits the file, so this allocation is bounded by the file's size.
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(dir.dirSize));
  if (!raw.empty()) {
    if (base::Status st = file.ReadAt(dir.dirOffset, raw.data(), raw.size()); !st.ok()) return st;
  }
  dir.entries.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) dir.entries.push_back(SlfEntry::Parse(raw.data() + i * kEntrySize));
  return dir;
}

std::optional<std::size_t> FindEntry(const Directory& dir, std::string_view name) {
  for (std::size_t i = 0; i < dir.entries.size(); ++i) {
    if (base::EqualsIgnoreCaseCp1251(dir.entries[i].NameText(), name)) return i;
  }
  return std::nullopt;
}

std::int32_t FindSlfMember(base::File& file, std::string_view name) {
  const auto dir = ReadDirectory(file);
  if (!dir) return 0;
  const auto index = FindEntry(*dir, name);
  return index ? dir->entries[*index].DataOffset : 0;
}

base::Status CheckMemberRange(const Directory& dir, const SlfEntry& entry) {
  const std::int64_t offset = entry.DataOffset;
  const std::int64_t length = entry.DataLength;
  if (offset < 0 || length < 0 || offset + length > dir.fileSize) {
    return base::Status::Fail(base::ErrorKind::OutOfRange,
                              "member \"" + base::Cp1251ToUtf8(entry.NameText()) + "\" lies outside the file (offset " +
                                  std::to_string(offset) + ", length " + std::to_string(length) + ", file size " +
                                  std::to_string(dir.fileSize) + ")");
  }
  return base::Status::Ok();
}

}  // namespace slf
