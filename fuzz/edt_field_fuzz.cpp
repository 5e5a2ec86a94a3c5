// The EDT text fields: arbitrary stored bytes decoded, arbitrary texts encoded and decoded
// again. Input: one byte for the field's length (in units), then the bytes, which serve
// as the stored field and as the text alike.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "edt/edt.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr unsigned char kYa = 0xFF;

std::vector<fuzz::Seed> MakeSeeds() {
  auto seed = [](std::string name, std::uint8_t units, std::string_view body) {
    fuzz::Bytes b{units};
    b.insert(b.end(), body.begin(), body.end());
    return fuzz::Seed{std::move(name), b};
  };
  return {
      seed("plain", 78, "Knife of the north"),
      seed("cyrillic", 78, "\xCD\xEE\xE6 \xF1\xE5\xE2\xE5\xF0\xE0"),
      seed("ya-pairs", 20, "\xFF\xFF \xFF\xFF-\xFF\xFF.\xFF\xE0"),
      seed("ya-end", 4, "ab\xFF"),
      seed("stored", 8, std::string_view("\x00\x00\x42\x00\x21\x00\x20\x00\x01\x00\x00\x00\x2E\x00", 14)),
      seed("long", 3, "longer than the field"),
      seed("empty", 0, ""),
  };
}

// A text that an encode and decode give back whole: at most length/2 characters, none of
// them a zero (which ends a text) or 0x1F (stored as a space), and every я followed by a
// character other than я, or by one я and then a space or a hyphen.
bool RoundTrips(std::string_view text, std::size_t length) {
  if (text.size() > length / 2) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0 || c == 0x1F) return false;
    if (c != kYa) continue;
    if (i + 1 >= text.size()) return false;
    if (static_cast<unsigned char>(text[i + 1]) != kYa) continue;
    if (i + 2 >= text.size() || (text[i + 2] != ' ' && text[i + 2] != '-')) return false;
    ++i;  // the pair reads back as one
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::HandleMakeSeeds(*argc, *argv, MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t length = 2 * std::size_t{data[0]};  // callers only ever pass even lengths
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

  // Any stored bytes decode to at most length/2 characters, none of them zero.
  if (body.size() >= length) {
    const std::string text = edt::DecodeField(data + 1, length);
    if (text.size() > length / 2 || text.find('\0') != std::string::npos) std::abort();
  }

  // Any text encodes to length + 2 bytes of units with zero high bytes, its first
  // length/2 + 1 characters and zeros after them.
  const std::string stored = edt::EncodeField(body, length);
  if (stored.size() != length + 2) std::abort();
  const std::size_t kept = std::min(body.size(), length / 2 + 1);
  for (std::size_t u = 0; u < (length + 2) / 2; ++u) {
    if (stored[2 * u + 1] != 0) std::abort();
    if (u >= kept && stored[2 * u] != 0) std::abort();
  }

  // Decoding what was stored gives back a part of the text from its start (unless a zero or
  // 0x1F in it had another meaning), and the whole text when nothing in it is ambiguous.
  const std::string back = edt::DecodeField(reinterpret_cast<const std::uint8_t*>(stored.data()), length);
  const bool plain = body.find('\0') == std::string_view::npos && body.find('\x1F') == std::string_view::npos;
  if (plain && !body.starts_with(back)) std::abort();
  if (RoundTrips(body, length) && back != body) std::abort();

  // Narrowing undoes widening, in place.
  std::vector<std::uint8_t> buffer(length + 2, 0);
  std::copy_n(data + 1, std::min(size - 1, length / 2 + 1), buffer.begin());
  const std::vector<std::uint8_t> original(buffer.begin(),
                                           buffer.begin() + static_cast<std::ptrdiff_t>(length / 2 + 1));
  edt::WidenText(buffer.data(), length + 2);
  edt::NarrowText(buffer.data(), length + 2);
  if (!std::equal(original.begin(), original.end(), buffer.begin())) std::abort();
  return 0;
}
