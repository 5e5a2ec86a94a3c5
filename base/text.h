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
// Appends the UTF-8 bytes of a code point (up to U+10FFFF) to out.
void AppendUtf8(std::string& out, char32_t cp);

std::string Cp1251ToUtf8(std::string_view cp1251);
// Nothing when the text is not valid UTF-8 or holds a character outside Windows-1251.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);

// Text as a person is shown it, in a list or a terminal: UTF-8 with every control code
// (0x00 to 0x1F, 0x7F) as its picture, U+2400 + code (U+2421 for 0x7F). Windows-1251 has
// no picture of its own, so the shown form tells every text apart and can be typed back.
std::string Cp1251ToShownUtf8(std::string_view cp1251);
// The Windows-1251 byte a code point of the shown form stands for: as UnicodeToCp1251,
// and a control picture gives its control code.
std::optional<unsigned char> ShownUnicodeToCp1251(char32_t cp);
// The reverse of Cp1251ToShownUtf8 (a control code typed as itself stays one). Nothing
// when the text is not valid UTF-8 or holds a character neither rule covers.
std::optional<std::string> ShownUtf8ToCp1251(std::string_view utf8);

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
// The extension of a name or path: its bare name (as a path splits) from the last ".", with
// the dot; empty when it has none.
std::string_view Extension(std::string_view name);
// Whether name has extension (with its dot), letter case aside as names compare. The
// extension is ASCII, so name may be Windows-1251 or UTF-8 alike.
bool HasExtension(std::string_view name, std::string_view extension);

}  // namespace base
