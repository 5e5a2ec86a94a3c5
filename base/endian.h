/*
 * Builds and splits integers one byte at a time, lowest byte first, so the result does not depend
 * on the machine's byte order and p needs no alignment. The signed forms reuse the unsigned ones
 * and reinterpret the bits. No length is checked: the caller must have as many bytes at p as the
 * number is wide.
 */
#pragma once
// Little-endian numbers, as every file format of the game stores them.

#include <cstdint>

namespace base {

// Bytes 34 12 give 0x34 | 0x1200 = 0x1234.
inline std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::int16_t ReadI16(const std::uint8_t* p) { return static_cast<std::int16_t>(ReadU16(p)); }
inline std::uint32_t ReadU32(const std::uint8_t* p) {
  // Widened before the shift: a byte promotes to signed int, which a top byte of 0x80 or more
  // would overflow.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t ReadI32(const std::uint8_t* p) { return static_cast<std::int32_t>(ReadU32(p)); }
inline std::int64_t ReadI64(const std::uint8_t* p) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(ReadU32(p)) |
                                   (static_cast<std::uint64_t>(ReadU32(p + 4)) << 32));
}

inline void WriteU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void WriteI16(std::uint8_t* p, std::int16_t v) { WriteU16(p, static_cast<std::uint16_t>(v)); }
inline void WriteU32(std::uint8_t* p, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}
inline void WriteI32(std::uint8_t* p, std::int32_t v) { WriteU32(p, static_cast<std::uint32_t>(v)); }
inline void WriteI64(std::uint8_t* p, std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  WriteU32(p, static_cast<std::uint32_t>(u));
  WriteU32(p + 4, static_cast<std::uint32_t>(u >> 32));
}

}  // namespace base
