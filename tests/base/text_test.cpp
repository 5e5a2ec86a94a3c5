/*
 * Checks the conversions between Windows-1251 and UTF-8, the shown form that makes control codes
 * visible, and the comparing and splitting of names held as Windows-1251 bytes. The round-trip
 * tests run through all 256 codes, and tables of known values pin the exact mapping, which a round
 * trip alone would not prove. Text that cannot be converted has to give an empty optional.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/text.h"

namespace {

TEST(Cp1251, EveryCodeSurvivesTheRoundTripThroughUtf8) {
  // An int, because an unsigned char would wrap from 255 to 0 and the loop would never end.
  for (int c = 0; c < 256; ++c) {
    const std::string one(1, static_cast<char>(c));
    const auto back = base::Utf8ToCp1251(base::Cp1251ToUtf8(one));
    ASSERT_TRUE(back.has_value()) << c;
    EXPECT_EQ(*back, one) << c;
  }
}

// Both directions are checked. 0x98 has no letter in the code page and maps to the code point of
// the same number, so that it survives too.
TEST(Cp1251, KnownCodePoints) {
  struct Case {
    unsigned char code;
    char32_t cp;
  } cases[] = {{'A', U'A'},  {0xC0, U'А'},   {0xFF, U'я'}, {0xA8, U'Ё'}, {0xB8, U'ё'}, {0xB9, U'№'},
               {0x88, U'€'}, {0x98, 0x0098}, {0xA5, U'Ґ'}, {0xB4, U'ґ'}, {0x96, U'–'}};
  for (const auto& c : cases) {
    EXPECT_EQ(base::Cp1251ToUnicode(c.code), c.cp) << int(c.code);
    EXPECT_EQ(base::UnicodeToCp1251(c.cp), c.code) << int(c.code);
  }
}

TEST(Cp1251, TextOutsideTheCodePageOrBrokenUtf8IsRefused) {
  // In order: letters outside the code page, valid UTF-8 for a letter it lacks, a sequence cut
  // short, an overlong zero, half a surrogate pair, and a lone continuation byte.
  for (const char* s : {"日本", "\xC3\xA9" /* é */, "\xE2\x82", "\xC0\x80", "\xED\xA0\x80", "\x80"}) {
    EXPECT_FALSE(base::Utf8ToCp1251(s).has_value()) << s;
  }
  EXPECT_EQ(base::Utf8ToCp1251("Привет, мир!"), std::string("\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!"));
}

// The shown form holds no control code, tells every byte apart and gives it back.
TEST(ShownText, EveryCodeSurvivesTheRoundTripAndNoControlCodeIsShown) {
  for (int c = 0; c < 256; ++c) {
    const std::string one(1, static_cast<char>(c));
    const std::string shown = base::Cp1251ToShownUtf8(one);
    // Read as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative and fail
    // the comparison.
    for (unsigned char b : shown) EXPECT_TRUE(b >= 0x20 && b != 0x7F) << c;
    EXPECT_EQ(base::ShownUtf8ToCp1251(shown), one) << c;
    // Comparing with every smaller code covers each pair once, so no two codes share a shown form.
    for (int d = 0; d < c; ++d) EXPECT_NE(shown, base::Cp1251ToShownUtf8(std::string(1, static_cast<char>(d))));
  }
}

TEST(ShownText, ControlCodesBecomeTheirPictures) {
  // The length is given because the zero byte would otherwise end the string after "a".
  EXPECT_EQ(base::Cp1251ToShownUtf8(std::string("a\0b", 3)), "a\u2400b");
  EXPECT_EQ(base::Cp1251ToShownUtf8("\t\n\r\x07\x1B[1m\x1F\x7F\xC0 "), "␉␊␍␇␛[1m␟␡А ");
  // A control code typed as itself stays one; the other pictures are no Windows-1251 text.
  EXPECT_EQ(base::ShownUtf8ToCp1251("a␛b\x1B"), std::string("a\x1B"
                                                            "b\x1B"));
  // Only pictures of real codes convert back: 0x1B is U+241B and 0x7F is U+2421, while U+2420,
  // U+2422 and U+2424 stand for no single code here.
  for (const char* s : {"␠", "␢", "␤", "日本", "\xE2\x90"}) EXPECT_FALSE(base::ShownUtf8ToCp1251(s).has_value()) << s;
  EXPECT_FALSE(base::Utf8ToCp1251("a␛b").has_value());
  EXPECT_EQ(base::Cp1251ToUtf8("\x1B"), "\x1B");
}

// No single offset links the pairs: 0xC0 and 0xE0 are 32 apart, 0xA8 and 0xB8 16, 0xA5 and 0xB4
// 15, 0xB2 and 0xB3 just 1.
TEST(Cp1251, CaseFoldingPairsOfTheCodePage) {
  // Capital and small of each pair, as Windows-1251 bytes.
  const char* pairs[][2] = {{"A", "a"},       {"Z", "z"},       {"\xC0", "\xE0"}, {"\xDF", "\xFF"}, {"\xA8", "\xB8"},
                            {"\x80", "\x90"}, {"\x81", "\x83"}, {"\xAA", "\xBA"}, {"\xBD", "\xBE"}, {"\xB2", "\xB3"},
                            {"\xAF", "\xBF"}, {"\xA3", "\xBC"}, {"\x8A", "\x9A"}, {"\x8C", "\x9C"}, {"\x8E", "\x9E"},
                            {"\x8D", "\x9D"}, {"\xA1", "\xA2"}, {"\x8F", "\x9F"}, {"\xA5", "\xB4"}};
  for (const auto& p : pairs) {
    EXPECT_TRUE(base::EqualsIgnoreCaseCp1251(p[0], p[1])) << base::Cp1251ToUtf8(p[0]);
  }
  EXPECT_TRUE(base::EqualsIgnoreCaseCp1251("BIGFACES\\02.sti", "bigfaces\\02.STI"));
  EXPECT_FALSE(base::EqualsIgnoreCaseCp1251("\xC5", "\xB8"));  // Е is not ё
  EXPECT_FALSE(base::EqualsIgnoreCaseCp1251("@", "`"));        // only letters fold
  EXPECT_FALSE(base::EqualsIgnoreCaseCp1251("ab", "abc"));
}

TEST(Cp1251, BareNameIsTheTextAfterTheLastBackslashOrColon) {
  EXPECT_EQ(base::BareName("BIGFACES\\02.sti"), "02.sti");
  // Whichever separator comes last decides, here the second colon.
  EXPECT_EQ(base::BareName("a:b\\c:d"), "d");
  EXPECT_EQ(base::BareName("plain"), "plain");
  EXPECT_EQ(base::BareName("dir\\"), "");
}

TEST(Cp1251, AnExtensionIsTheBareNamesFromItsLastDot) {
  const struct {
    const char* name;
    const char* extension;
    bool isSlf;  // HasExtension(name, ".slf")
  } cases[] = {
      {"Data\\Faces.SLF", ".SLF", true}, {"C:/Игры/faces.slf", ".slf", true},
      {"archive.tar.slf", ".slf", true}, {".slf", ".slf", true},
      {"Faces.slf\\readme", "", false},  // a folder's dot is no extension
      {"dir.slf/", "", false},           {"Faces.slf.bak", ".bak", false},
      {"Faces.sl", ".sl", false},        {"noext", "", false},
      {"\xC0.\xD1LF", ".\xD1LF", false},  // Cyrillic letters are not the Latin ones they look like
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::Extension(c.name), c.extension) << c.name;
    EXPECT_EQ(base::HasExtension(c.name, ".slf"), c.isSlf) << c.name;
  }
}

}  // namespace
