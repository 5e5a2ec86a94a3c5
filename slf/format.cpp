/*
 * Converts the archive header and directory entries between raw bytes and structs, field by field
 * at fixed offsets that cover the whole record, so Parse followed by Serialize keeps even bytes
 * after a name's terminator and the uninterpreted tails.
 */
#include "slf/format.h"

#include <algorithm>
#include <cstring>

#include "base/endian.h"

namespace slf {

namespace {
// Text up to the first zero byte of the first 255 bytes of a 256-byte field.
std::string FieldText(const std::array<std::uint8_t, 256>& field) {
  const auto* begin = reinterpret_cast<const char*>(field.data());
  // With no zero among the first 255 bytes, end stays at 255 and the text is all of them; the
  // field's last byte is never looked at.
  const auto* end = std::find(begin, begin + kNameBytes, '\0');
  return std::string(begin, end);
}
}  // namespace

SlfHeader SlfHeader::Parse(const std::uint8_t* bytes) {
  SlfHeader h;
  std::memcpy(h.HeadText.data(), bytes, 256);
  std::memcpy(h.CatalogText.data(), bytes + 256, 256);
  h.EntryCount = base::ReadI32(bytes + kCountOffset);
  // Both counts are kept as read, without comparing them, so a mismatch reaches the caller.
  h.EntryCountCopy = base::ReadI32(bytes + kCountCopyOffset);
  std::memcpy(h.HeaderTail.data(), bytes + 520, 12);
  return h;
}

void SlfHeader::Serialize(std::uint8_t* bytes) const {
  std::memcpy(bytes, HeadText.data(), 256);
  std::memcpy(bytes + 256, CatalogText.data(), 256);
  base::WriteI32(bytes + kCountOffset, EntryCount);
  base::WriteI32(bytes + kCountCopyOffset, EntryCountCopy);
  std::memcpy(bytes + 520, HeaderTail.data(), 12);
}

std::string SlfHeader::Catalog() const { return FieldText(CatalogText); }

SlfEntry SlfEntry::Parse(const std::uint8_t* bytes) {
  SlfEntry e;
  std::memcpy(e.Name.data(), bytes, kNameField);
  // Offset and length are not checked here; a damaged entry can yield negative values.
  e.DataOffset = base::ReadI32(bytes + 256);
  e.DataLength = base::ReadI32(bytes + 260);
  std::memcpy(e.EntryTail.data(), bytes + 264, 16);
  return e;
}

void SlfEntry::Serialize(std::uint8_t* bytes) const {
  std::memcpy(bytes, Name.data(), kNameField);
  base::WriteI32(bytes + 256, DataOffset);
  base::WriteI32(bytes + 260, DataLength);
  std::memcpy(bytes + 264, EntryTail.data(), 16);
}

std::string SlfEntry::NameText() const { return FieldText(Name); }

SlfEntry SlfEntry::Make(std::string_view name, std::int32_t offset, std::int32_t length) {
  SlfEntry e;
  // Name starts zeroed and at most 255 bytes are copied, so the terminator is always there; a
  // 300-byte name would silently lose its last 45.
  std::memcpy(e.Name.data(), name.data(), std::min(name.size(), kNameBytes));
  e.DataOffset = offset;
  e.DataLength = length;
  return e;
}

}  // namespace slf
