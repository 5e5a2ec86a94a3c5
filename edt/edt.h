#pragma once
// Fixed-size text fields of 16-bit units inside EDT members of an archive.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/status.h"

namespace edt {

// Keeps the low byte of each of the count/2 units, in place, then a zero byte.
// The buffer holds at least count/2 + 1 bytes.
void NarrowText(std::uint8_t* buffer, std::size_t count);
// The reverse, in place: the first count/2 bytes become count/2 units with zero high bytes.
void WidenText(std::uint8_t* buffer, std::size_t count);

// Decodes length bytes of a stored field (16-bit units) into Windows-1251 text.
std::string DecodeField(const std::uint8_t* stored, std::size_t length);
// The length + 2 bytes that a write of text stores.
std::string EncodeField(std::string_view textCp1251, std::size_t length);

// A field's position once resolved: absolute in the archive, inside a member that
// started at memberOffset and held memberLength bytes when it was resolved.
struct FieldPosition {
  std::int64_t absolute = 0;
  std::int32_t memberOffset = 0;
  std::int32_t memberLength = 0;
};

struct ReadOutcome {
  std::string text;  // Windows-1251
  FieldPosition position;
};

// Reads length bytes at offset (counted from the member's start) of member in archive.
// A missing archive is OpenFailed, a missing member NotFound; in both cases no position
// is given, so nothing can be written through it.
base::Result<ReadOutcome> ReadEdtText(std::int32_t offset, std::size_t length, std::string_view memberCp1251,
                                      const std::filesystem::path& archive);

// Writes text into the field at an absolute position: length + 2 bytes in place, under the
// archive's exclusive lock. A range that does not lie wholly inside the member (as it was
// resolved) is refused (OutOfRange), so is an archive whose directory no longer holds a
// member at that place and of that length (NotFound: it was rebuilt since), and so is an
// archive marked read-only (ReadOnly). The old bytes are read first, so that a failed
// write puts them back.
base::Status WriteEdtText(std::string_view textCp1251, const FieldPosition& position, std::size_t length,
                          const std::filesystem::path& archive);

// Checks that member still starts at position.memberOffset in the archive; when it moved,
// gives the position resolved again (same offset inside the member); NotFound when gone.
base::Result<FieldPosition> Reresolve(const FieldPosition& position, std::string_view memberCp1251,
                                      const std::filesystem::path& archive);

}  // namespace edt
