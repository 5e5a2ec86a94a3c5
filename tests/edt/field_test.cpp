// The stored form of a text field: 16-bit units, each low byte the code plus one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "edt/edt.h"

namespace {

// Windows-1251 codes used below.
constexpr char kA = '\xE0';   // а
constexpr char kB = '\xE1';   // б
// The code 0xFF plus one wraps to zero, the same value that ends a text. Most of the special cases
// below come from this.
constexpr char kYa = '\xFF';  // я

// A field from 16-bit units, padded with zero units to a whole field of length bytes.
std::vector<std::uint8_t> Field(std::vector<std::uint16_t> units, std::size_t length) {
  // Units beyond length are kept rather than cut, so a case can place data after the field and
  // show that decoding does not read it.
  std::vector<std::uint8_t> bytes(std::max(length, units.size() * 2), 0);
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Low byte first: the unit 0x4149 is laid down as 0x49, 0x41.
    bytes[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
  }
  return bytes;
}

// 'H' is 0x48 and becomes 0x49, while я wraps from 0xFF to 0. A space is written in the cases as a
// bare 0x20, because it is stored unshifted.
std::uint16_t Stored(char c) { return static_cast<std::uint16_t>((static_cast<unsigned char>(c) + 1) & 0xFF); }

TEST(FieldTest, NarrowAndWidenWorkInPlace) {
  std::uint8_t buffer[8] = {'a', 0x11, 'b', 0x22, 'c', 0x33, 0x7F, 0x7F};
  // The length is in bytes: six of them give three characters, packed at the front and followed by
  // one zero. The rest of the range keeps its old content, and the two 0x7F bytes behind it show
  // that nothing is written past the end.
  edt::NarrowText(buffer, 6);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 8),
            (std::vector<std::uint8_t>{'a', 'b', 'c', 0, 'c', 0x33, 0x7F, 0x7F}));

  std::uint8_t wide[8] = {'x', 'y', 'z', 0x55, 0x66, 0x77, 0x7F, 0x7F};
  // Widening in place must not lose a letter before it is read: writing the zero after 'x' first
  // would destroy 'y'.
  edt::WidenText(wide, 6);
  EXPECT_EQ(std::vector<std::uint8_t>(wide, wide + 8), (std::vector<std::uint8_t>{'x', 0, 'y', 0, 'z', 0, 0x7F, 0x7F}));
}

struct DecodeCase {
  const char* what;
  std::vector<std::uint16_t> units;
  std::size_t length;
  std::string expected;
};

// A zero unit is either я or the end, and what follows decides. One zero before a letter is я. Two
// zeros are яя only before a stored 0x20, the space, or 0x2E, the hyphen (0x2D plus one); before
// 0x2F, the full stop, the text ends. 0x21 also decodes to a space, yet after two zeros it does
// not save the pair.
TEST(FieldTest, DecodesStoredUnits) {
  const DecodeCase cases[] = {
      {"plain letters, high bytes ignored",
       {Stored('H'), static_cast<std::uint16_t>(0x4100 | Stored('i')), Stored('!')},
       16,
       "Hi!"},
      {"a final я cannot be told from the end", {Stored(kA), Stored(kB), 0x0000}, 16, std::string{kA, kB}},
      {"a leading zero unit before letters is я", {0x0000, Stored(kA), Stored(kB)}, 16, std::string{kYa, kA, kB}},
      {"яя before a space", {Stored('x'), 0, 0, 0x20, Stored('y')}, 16, std::string{'x', kYa, kYa, ' ', 'y'}},
      {"яя before a hyphen", {0, 0, 0x2E}, 16, std::string{kYa, kYa, '-'}},
      {"яя before a full stop ends the text", {Stored('x'), 0, 0, 0x2F, Stored('y')}, 16, "x"},
      {"the pair looks at the stored byte, not the decoded one", {Stored('x'), 0, 0, 0x21}, 16, "x"},
      {"0x20 and 0x21 are both a space", {Stored('a'), 0x20, 0x21, Stored('b')}, 16, "a  b"},
      {"a stored 0x01 ends the text", {Stored('a'), 0x01, Stored('b')}, 16, "a"},
      {"я before a stored 0x01", {0, 0x01, Stored('b')}, 16, std::string{kYa}},
      {"a full field reads exactly length/2 characters",
       {Stored('a'), Stored('b'), Stored('c'), Stored('d'), Stored('e')},
       8,
       "abcd"},
      {"a zero in the last unit is the end", {Stored('a'), Stored('b'), Stored('c'), 0, Stored('e')}, 8, "abc"},
      {"look-ahead past the field counts as zero, whatever the buffer holds there",
       {Stored('a'), Stored('b'), static_cast<std::uint16_t>(0x2000 | Stored('c')), 0},
       8,
       "abc"},
      {"zero units only", {}, 16, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto field = Field(c.units, c.length);
    EXPECT_EQ(edt::DecodeField(field.data(), c.length), c.expected);
  }
}

struct EncodeCase {
  const char* what;
  std::string text;
  std::size_t length;
  std::vector<std::uint16_t> units;  // followed by zero units up to length + 2 bytes
};

// The result is two bytes longer than the field, whatever the text. For a length of 8 that makes
// five units: "abcd" leaves the fifth zero, and "abcdefgh" is cut to "abcde", which fills it.
TEST(FieldTest, EncodesIntoLengthPlusTwoBytes) {
  const EncodeCase cases[] = {
      {"empty text", "", 156, {}},
      {"я alone is a zero unit", std::string{kYa}, 156, {}},
      {"letters shift by one, a space stays", std::string{'a', ' ', kA}, 16, {Stored('a'), 0x20, Stored(kA)}},
      {"length/2 characters keep a final zero unit",
       "abcd",
       8,
       {Stored('a'), Stored('b'), Stored('c'), Stored('d'), 0}},
      {"a longer text is cut to length/2 + 1 characters",
       "abcdefgh",
       8,
       {Stored('a'), Stored('b'), Stored('c'), Stored('d'), Stored('e')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string stored = edt::EncodeField(c.text, c.length);
    const auto expected = Field(c.units, c.length + 2);
    EXPECT_EQ(std::vector<std::uint8_t>(stored.begin(), stored.end()), expected);
  }
  // A lone я is lost on the way back, since its zero unit looks like an empty field. The temporary
  // string lives until the whole expression is done, so the pointer into it stays valid.
  EXPECT_EQ(
      edt::DecodeField(reinterpret_cast<const std::uint8_t*>(edt::EncodeField(std::string{kYa}, 156).data()), 156), "");
}

TEST(FieldTest, PrintableTextSurvivesARoundTrip) {
  const std::string texts[] = {
      "",
      "Sample text, 7.62 mm (NATO) & more!",
      "\xCF\xF0\xE8\xE2\xE5\xF2 - \xEC\xE8\xF0",      // Cyrillic with a hyphen
      std::string{kYa, ' ', kA, kYa, 'b', kYa, '-'},  // single я before other characters
      std::string(77, 'w'),                           // length/2 - 1 characters
      std::string(78, 'q'),                           // length/2: still ends inside the range
  };
  // The texts avoid a final я, which would not come back. In a 156-byte field 78 characters are
  // the most that can return whole, hence the pair of 77 and 78.
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    const std::string stored = edt::EncodeField(text, 156);
    // Decoding reads 156 bytes through a bare pointer, so the size has to be certain first.
    ASSERT_EQ(stored.size(), 158u);
    EXPECT_EQ(edt::DecodeField(reinterpret_cast<const std::uint8_t*>(stored.data()), 156), text);
  }
}

}  // namespace
