#pragma once
// Windows-1251 text: the game's member names, catalog texts and EDT texts.
// Inside the core such text is a std::string of Windows-1251 bytes; conversion to
// UTF-8 happens only at a front end's edge.

#include <optional>
#include <string>
#include <string_view>

namespace base {

// The code point of a Windows-1251 byte. The one unassigned code, 0x98, maps to
// U+0098 (and back), so that every byte survives a round trip through UTF-8.
char32_t Cp1251ToUnicode(unsigned char code);
// The Windows-1251 byte for a code point, or nothing when the code page has none.
std::optional<unsigned char> UnicodeToCp1251(char32_t cp);

// The code point of the UTF-8 text at utf8[i], i moved past it; nothing when the bytes
// there are not strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
std::optional<char32_t> NextCodePoint(std::string_view utf8, std::size_t& i);

std::string Cp1251ToUtf8(std::string_view cp1251);
// Nothing when the text is not valid UTF-8 or holds a character outside Windows-1251.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);

// Small letter of a Windows-1251 byte: Latin A-Z, Cyrillic А-Я, Ё and the code page's
// other capital/small pairs. Every other byte is its own small letter.
unsigned char FoldCp1251(unsigned char code);
// The text with every letter small, byte by byte as FoldCp1251 folds it.
std::string FoldCp1251(std::string_view text);
// Equality ignoring letter case, as a Russian user's locale compares names.
bool EqualsIgnoreCaseCp1251(std::string_view a, std::string_view b);

// Where a name splits into folders and its bare name. The game's names split at "\" and
// ":"; a path, or a name about to become one, at "/" too, which every system takes as a
// separator.
enum class Separators { Game, Path };
bool IsSeparator(char c, Separators separators);
// The part of a name after its last separator.
std::string_view BareName(std::string_view name, Separators separators = Separators::Game);

}  // namespace base
