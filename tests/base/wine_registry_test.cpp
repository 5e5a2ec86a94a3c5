// A Wine prefix's registry: values looked up in system.reg's text, and Windows paths
// mapped through its dosdevices.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/path.h"
#include "base/wine_registry.h"
#include "support/archive_builder.h"

namespace {

namespace fs = std::filesystem;

// Relative to HKLM and without Wow6432Node: the lookup has to find the 32-bit view from this plain
// name itself.
constexpr const char* kGameKey = "Software\\Halvstad Ltd.\\Korvath 2 Brevannic";

// A system.reg as Wine writes one: names relative to HKLM, backslashes doubled.
std::string Reg(const std::string& body) {
  return "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n" + body;
}

// Turns each line end into CR LF. The inserted CR moves the LF to at + 1, so the search resumes at
// at + 2; from at + 1 it would find the same LF for ever. In "a\nb" the LF at 1 moves to 2, and
// the search goes on from 3.
std::string Crlf(std::string text) {
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
    text.insert(at, 1, '\r');
  }
  return text;
}

// The 32-bit view wins even when the plain key comes first in the text. A key counts as found when
// only a subkey of it is listed, but not when another name merely begins the same, and a value
// under the next key must not be picked up. In the case with quotes the closing quote follows an
// escaped backslash, so looking one character back is not enough to find the end of the string.
TEST(WineRegistry, TheGameKeysValueInEitherView) {
  const std::string k32 = "[Software\\\\Wow6432Node\\\\Halvstad Ltd.\\\\Korvath 2 Brevannic] 1700000000\n";
  const std::string k64 = "[Software\\\\Halvstad Ltd.\\\\Korvath 2 Brevannic] 1700000000\n";
  struct Case {
    const char* what;
    std::string reg;
    bool keyFound;
    // Compared only when a value was found. One of another type is still returned, with its text
    // as written, such as dword:00000001.
    bool isString;
    std::optional<std::string> value;
  } cases[] = {
      {"32-bit view", Reg(k32 + "#time=1d9\n\"Path\"=\"C:\\\\Games\\\\K2\"\n"), true, true, "C:\\Games\\K2"},
      {"32-bit view before the plain key", Reg(k64 + "\"Path\"=\"C:\\\\Plain\"\n\n" + k32 + "\"Path\"=\"C:\\\\Wow\"\n"),
       true, true, "C:\\Wow"},
      {"plain key", Reg(k64 + "\"Path\"=\"C:\\\\Plain\"\n"), true, true, "C:\\Plain"},
      {"key and value names in any case",
       Reg("[software\\\\WOW6432NODE\\\\halvstad ltd.\\\\KORVATH 2 brevannic] 1\n\"PATH\"=\"C:\\\\K2\"\n"), true, true,
       "C:\\K2"},
      {"Cyrillic folder in escapes",
       Reg(k32 + "\"Path\"=\"C:\\\\\\x0418\\x0433\\x0440\\x044b\\\\\\x41a\\x43e\\x440\\x432\\x430\\x442 2\"\n"), true,
       true, "C:\\Игры\\Корват 2"},
      {"quotes and a trailing backslash", Reg(k32 + "\"Path\"=\"D:\\\\\\\"K2\\\"\\\\\"\n"), true, true, "D:\\\"K2\"\\"},
      {"expandable string", Reg(k32 + "\"Path\"=str(2):\"C:\\\\K2\"\n"), true, true, "C:\\K2"},
      {"value of another type", Reg(k32 + "\"Path\"=dword:00000001\n"), true, false, "dword:00000001"},
      {"key without the value",
       Reg(k32 + "\"Other\"=\"x\"\n@=\"default\"\n\n[Software\\\\Next] 1\n\"Path\"=\"C:\\\\Wrong\"\n"), true, false,
       std::nullopt},
      {"key present only through a subkey",
       Reg("[Software\\\\Wow6432Node\\\\Halvstad Ltd.\\\\Korvath 2 Brevannic\\\\Patches] 1\n\"Path\"=\"x\"\n"), true,
       false, std::nullopt},
      {"a key whose name only begins the same",
       Reg("[Software\\\\Halvstad Ltd.\\\\Korvath 2 Brevannic Demo] 1\n\"Path\"=\"C:\\\\Demo\"\n"), false, false,
       std::nullopt},
      {"no key", Reg("[Software\\\\Other] 1\n\"Path\"=\"C:\\\\Other\"\n"), false, false, std::nullopt},
      {"CRLF lines", Crlf(Reg(k32)) + "\"Path\"=\"C:\\\\K2\"\r\n", true, true, "C:\\K2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const base::WineRegLookup found = base::FindWineMachineValueUtf8(c.reg, kGameKey, "Path");
    EXPECT_EQ(found.keyFound, c.keyFound);
    // Stops the test on a mismatch, since *c.value below may be read only when the case expects a
    // value.
    ASSERT_EQ(found.value.has_value(), c.value.has_value());
    if (found.value) {
      EXPECT_EQ(found.value->isString, c.isString);
      EXPECT_EQ(found.value->textUtf8, *c.value);
    }
  }
}

// A \x escape takes up to four hex digits, and \101 is octal for 65, the letter A. The pair d83d
// de00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, four bytes in UTF-8. With no digit after \x
// just the backslash is dropped, while one at the very end of the text stays.
TEST(WineRegistry, EscapesDecodeToUtf8) {
  const struct {
    const char* escaped;
    std::string decoded;
  } cases[] = {
      {"a\\\\b\\\"c", "a\\b\"c"},
      {"\\n\\t\\x41\\101", "\n\tAA"},
      {"\\x0414\\x44f", "Дя"},
      {"\\xd83d\\xde00", "\xF0\x9F\x98\x80"},  // a pair of surrogates is one letter
      {"\\xd83dx", "\xEF\xBF\xBDx"},           // half of one is the replacement character
      {"\\xq", "xq"},
      {"end\\", "end\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::DecodeWineRegStringUtf8(c.escaped), c.decoded) << c.escaped;
}

TEST(WineRegistry, WindowsPathThroughDosdevices) {
  testsupport::TempDir prefix;
  fs::create_directories(prefix / "drive_c/Games/Korvath 2");
  fs::create_directories(prefix / "dosdevices");
  // The link's target is relative to the dosdevices folder that holds it, hence the "..".
  if (!testsupport::MakeSymlink("../drive_c", prefix / "dosdevices/c:", true)) GTEST_SKIP() << "no symbolic links here";
  // Fully resolved, because the paths are compared as text: a result still running through
  // dosdevices/c: would name the same folder and yet differ.
  const fs::path real = fs::canonical(prefix / "drive_c/Games/Korvath 2");
  const struct {
    const char* windows;
    std::optional<fs::path> mapped;
  } cases[] = {
      {"C:\\Games\\Korvath 2", real},      {"c:\\GAMES\\korvath 2\\", real},  // any case, trailing backslash
      {"C:/Games/Korvath 2", real},        {"D:\\Games", std::nullopt},       // a drive the prefix lacks
      {"\\\\server\\share", std::nullopt}, {"Games", std::nullopt},
  };
  for (const auto& c : cases) {
    // A share and a path without a drive have no entry to go through, so they give nothing, like
    // the missing drive D.
    const std::optional<fs::path> got = base::MapWindowsPathUtf8(c.windows, prefix.path());
    ASSERT_EQ(got.has_value(), c.mapped.has_value()) << c.windows;
    if (got) {
      EXPECT_EQ(base::PathToUtf8(*got), base::PathToUtf8(*c.mapped)) << c.windows;
    }
  }
}

}  // namespace
