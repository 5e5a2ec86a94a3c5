#pragma once
// SHA-256 (FIPS 180-4), for the digests a mod records of what it expects and what it puts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace base {

using Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void Add(std::span<const std::uint8_t> bytes);
  void Add(std::string_view bytes);
  Digest Finish();

 private:
  void Block(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t total_ = 0;
};

Digest Sha256Of(std::span<const std::uint8_t> bytes);
Digest Sha256Of(std::string_view bytes);
// 64 lower-case hexadecimal digits, and back (nothing for anything else).
std::string DigestToHex(const Digest& digest);
std::optional<Digest> DigestFromHex(std::string_view hex);

}  // namespace base
