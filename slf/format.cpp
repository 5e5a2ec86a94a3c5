#include "slf/format.h"

#include <algorithm>
#include <cstring>

namespace slf {

std::int32_t ReadI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

std::int16_t ReadI16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

void WriteI32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
  p[2] = static_cast<std::uint8_t>(u >> 16);
  p[3] = static_cast<std::uint8_t>(u >> 24);
}

void WriteI16(std::uint8_t* p, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
}

namespace {
// Text up to the first zero byte of the first 255 bytes of a 256-byte field.
std::string FieldText(const std::array<std::uint8_t, 256>& field) {
  const auto* begin = reinterpret_cast<const char*>(field.data());
  const auto* end = std::find(begin, begin + kNameBytes, '\0');
  return std::string(begin, end);
}
}  // namespace

SlfHeader SlfHeader::Parse(const std::uint8_t* bytes) {
  SlfHeader h;
  std::memcpy(h.HeadText.data(), bytes, 256);
  std::memcpy(h.CatalogText.data(), bytes + 256, 256);
  h.EntryCount = ReadI32(bytes + kCountOffset);
  h.EntryCountCopy = ReadI32(bytes + kCountCopyOffset);
  std::memcpy(h.HeaderTail.data(), bytes + 520, 12);
  return h;
}

void SlfHeader::Serialize(std::uint8_t* bytes) const {
  std::memcpy(bytes, HeadText.data(), 256);
  std::memcpy(bytes + 256, CatalogText.data(), 256);
  WriteI32(bytes + kCountOffset, EntryCount);
  WriteI32(bytes + kCountCopyOffset, EntryCountCopy);
  std::memcpy(bytes + 520, HeaderTail.data(), 12);
}

std::string SlfHeader::Catalog() const { return FieldText(CatalogText); }

SlfEntry SlfEntry::Parse(const std::uint8_t* bytes) {
  SlfEntry e;
  std::memcpy(e.Name.data(), bytes, kNameField);
  e.DataOffset = ReadI32(bytes + 256);
  e.DataLength = ReadI32(bytes + 260);
  std::memcpy(e.EntryTail.data(), bytes + 264, 16);
  return e;
}

void SlfEntry::Serialize(std::uint8_t* bytes) const {
  std::memcpy(bytes, Name.data(), kNameField);
  WriteI32(bytes + 256, DataOffset);
  WriteI32(bytes + 260, DataLength);
  std::memcpy(bytes + 264, EntryTail.data(), 16);
}

std::string SlfEntry::NameText() const { return FieldText(Name); }

SlfEntry SlfEntry::Make(std::string_view name, std::int32_t offset, std::int32_t length) {
  SlfEntry e;
  std::memcpy(e.Name.data(), name.data(), std::min(name.size(), kNameBytes));
  e.DataOffset = offset;
  e.DataLength = length;
  return e;
}

}  // namespace slf
