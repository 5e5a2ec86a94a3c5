#pragma once
// The SLF archive format: a 532-byte header, member data, and a directory of
// 280-byte entries that ends exactly at the end of the file.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace slf {

constexpr std::int64_t kHeaderSize = 532;
constexpr std::int64_t kEntrySize = 280;
constexpr std::size_t kNameField = 256;
constexpr std::size_t kNameBytes = 255;  // what listing and comparison look at
constexpr std::int64_t kCountOffset = 512;
constexpr std::int64_t kCountCopyOffset = 516;
// Every position in an archive is signed 32-bit.
constexpr std::int64_t kMaxArchiveSize = 0x7FFFFFFF;

struct SlfHeader {
  std::array<std::uint8_t, 256> HeadText{};
  std::array<std::uint8_t, 256> CatalogText{};
  std::int32_t EntryCount = 0;
  std::int32_t EntryCountCopy = 0;
  std::array<std::uint8_t, 12> HeaderTail{};

  static SlfHeader Parse(const std::uint8_t* bytes);  // kHeaderSize bytes
  void Serialize(std::uint8_t* bytes) const;          // kHeaderSize bytes
  // The catalog text (Windows-1251): the first 255 bytes up to the first zero.
  std::string Catalog() const;
};

struct SlfEntry {
  std::array<std::uint8_t, kNameField> Name{};
  std::int32_t DataOffset = 0;
  std::int32_t DataLength = 0;
  std::array<std::uint8_t, 16> EntryTail{};

  static SlfEntry Parse(const std::uint8_t* bytes);  // kEntrySize bytes
  void Serialize(std::uint8_t* bytes) const;         // kEntrySize bytes
  // The member name (Windows-1251): the first 255 bytes up to the first zero.
  std::string NameText() const;
  // A new entry as the system creates one: zeros, the name with its terminator, the two
  // numbers. The name must be at most 255 bytes.
  static SlfEntry Make(std::string_view name, std::int32_t offset, std::int32_t length);
};

}  // namespace slf
