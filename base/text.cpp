/*
 * Converts between Windows-1251 and UTF-8, folds letter case, and splits names. Both directions of
 * conversion share one table for the bytes 0x80 to 0xBF and plain arithmetic for the rest, so they
 * stay each other's inverse. Text coming from UTF-8 is decoded one code point at a time and then
 * mapped to a byte; a failure in either step discards the whole result. Case folding is a lookup
 * in a table built at compile time, which the comparisons and the extension test rely on.
 */
#include "base/text.h"

#include <array>

namespace base {
namespace {

// Code points of 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr std::array<char32_t, 64> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98 (0x98 unassigned)
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// Starts with every byte mapped to itself, then overwrites the capitals. Both regular runs lie
// 0x20 below their small letters: 'A' 0x41 gives 0x61, and 0xC0 gives 0xE0. The irregular pairs
// need their own list.
constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c + 0x20);
  for (int c = 0xC0; c <= 0xDF; ++c) t[c] = static_cast<unsigned char>(c + 0x20);
  // The code page's other capital/small pairs: Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Ё Є Ї І Ѕ.
  constexpr unsigned char pairs[][2] = {{0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
                                        {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
                                        {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
  for (const auto& p : pairs) t[p[0]] = p[1];
  return t;
}
constexpr auto kFold = MakeFoldTable();

constexpr char32_t kControlPictures = 0x2400;  // U+2400 + code for 0x00..0x1F
constexpr char32_t kDeletePicture = 0x2421;

// The mapping is a parameter so that the plain and the shown form share one loop. NextCodePoint
// advances i, so the loop header has no step of its own.
template <class ToCp1251>
std::optional<std::string> ConvertUtf8(std::string_view utf8, ToCp1251 toCp1251) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::optional<char32_t> cp = NextCodePoint(utf8, i);
    if (!cp) return std::nullopt;
    const std::optional<unsigned char> code = toCp1251(*cp);
    if (!code) return std::nullopt;
    out += static_cast<char>(*code);
  }
  return out;
}

}  // namespace

// The lead byte tells the length and later bytes carry six bits each: U+2116 becomes E2 84 96.
// Surrogates are not refused here, so callers must keep them out.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The caller must make sure that i is below s.size(). On failure i stays where it was, so a caller
// that wants to continue must step over the bad byte itself. Example: D0 90 gives 0x10, then 0x10
// << 6 | 0x10 = U+0410.
std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& i) {
  char32_t cp = 0;
  const auto b0 = static_cast<unsigned char>(s[i]);
  int extra;
  char32_t min;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  // The last byte needed is at i + extra; a sequence cut off by the end of the text fails here,
  // before any read past it.
  if (i + extra >= s.size()) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // min is the smallest value that needs this length, so C0 80, which decodes to 0, is refused as
  // overlong.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += extra + 1;
  return cp;
}

char32_t Cp1251ToUnicode(unsigned char code) {
  if (code < 0x80) return code;
  if (code >= 0xC0) return 0x0410 + (code - 0xC0);
  return kUpperHalf[code - 0x80];
}

std::optional<unsigned char> UnicodeToCp1251(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<unsigned char>(0xC0 + (cp - 0x0410));
  // The table's index is the byte's offset from 0x80: U+0401 is found at 0x28 and gives 0xA8.
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  // Only an estimate: some characters, such as U+2116, take three bytes, and the string then
  // grows.
  out.reserve(cp1251.size() * 2);
  for (char c : cp1251) AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::string> Utf8ToCp1251(std::string_view utf8) { return ConvertUtf8(utf8, UnicodeToCp1251); }

std::string Cp1251ToShownUtf8(std::string_view cp1251) {
  std::string out;
  out.reserve(cp1251.size() * 2);
  for (char c : cp1251) {
    const auto code = static_cast<unsigned char>(c);
    // A line feed, 0x0A, becomes U+240A. Both special cases must come before the ordinary mapping,
    // which would pass control codes through unchanged.
    AppendUtf8(out, code < 0x20 ? kControlPictures + code : code == 0x7F ? kDeletePicture : Cp1251ToUnicode(code));
  }
  return out;
}

std::optional<unsigned char> ShownUnicodeToCp1251(char32_t cp) {
  if (cp >= kControlPictures && cp < kControlPictures + 0x20) return static_cast<unsigned char>(cp - kControlPictures);
  if (cp == kDeletePicture) return static_cast<unsigned char>(0x7F);
  return UnicodeToCp1251(cp);
}

std::optional<std::string> ShownUtf8ToCp1251(std::string_view utf8) { return ConvertUtf8(utf8, ShownUnicodeToCp1251); }

unsigned char FoldCp1251(unsigned char code) { return kFold[code]; }

std::string FoldCp1251(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
  return folded;
}

bool EqualsIgnoreCaseCp1251(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (kFold[static_cast<unsigned char>(a[i])] != kFold[static_cast<unsigned char>(b[i])]) return false;
  }
  return true;
}

bool IsSeparator(char c, Separators separators) {
  return c == '\\' || c == ':' || (separators == Separators::Path && c == '/');
}

// The result is a view into name and lives no longer than its text. A name that ends in a
// separator gives an empty view.
std::string_view BareName(std::string_view name, Separators separators) {
  const auto cut = name.find_last_of(separators == Separators::Path ? std::string_view("\\/:") : "\\:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

std::string_view Extension(std::string_view name) {
  // Splitting as a path keeps a dot in a folder's name out of it: "a.b/c" has no extension, while
  // ".ini" is all extension.
  const std::string_view bare = BareName(name, Separators::Path);
  const std::size_t dot = bare.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : bare.substr(dot);
}

// Bytes from 0x80 up never fold to ASCII, so a non-ASCII letter in either encoding cannot match an
// ASCII extension. An empty extension matches a name without one.
bool HasExtension(std::string_view name, std::string_view extension) {
  return EqualsIgnoreCaseCp1251(Extension(name), extension);
}

}  // namespace base
