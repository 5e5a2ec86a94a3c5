// A Wine system.reg of arbitrary bytes: looking the game's key and value up, as the editor
// does at its start, and the value mapped through a prefix whose drive C: exists; and looking
// up a key and value named by the input itself. Input: the key's name and the value's name on
// the first two lines, the registry file's text after them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "base/wine_registry.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

// The prefix, with drive C: in dosdevices as Wine lays it out.
const fs::path& Prefix() {
  static const fs::path prefix = [] {
    const fs::path p = fuzz::Scratch() / "wine";
    std::error_code ec;
    fs::create_directories(p / "drive_c" / "Games" / "K2", ec);
    fs::create_directories(p / "dosdevices", ec);
    fs::create_symlink("../drive_c", p / "dosdevices" / "c:", ec);
    if (ec) fuzz::Die("cannot lay out a Wine prefix: " + ec.message());
    return p;
  }();
  return prefix;
}

std::vector<fuzz::Seed> MakeSeeds() {
  const std::string game =
      "WINE REGISTRY Version 2\n"
      ";; All keys relative to \\\\Machine\n\n"
      "#arch=win32\n\n"
      "[Software\\\\Halvstad Ltd.\\\\Korvath 2 Brevannic] 1700000000\n"
      "#time=1d9a0b0c0d0e0f0\n"
      "\"Path\"=\"C:\\\\Games\\\\K2\"\n"
      "\"Version\"=dword:00000001\n";
  const std::string header = "Software\\Halvstad Ltd.\\Korvath 2 Brevannic\nPath\n";
  return {
      {"game", fuzz::BytesOf(header + game)},
      {"wow64", fuzz::BytesOf("software\\wow6432node\\halvstad ltd.\\korvath 2 brevannic\nPATH\n"
                              "[Software\\\\Wow6432Node\\\\Halvstad Ltd.\\\\Korvath 2 Brevannic]\r\n"
                              "\"Path\"=str(2):\"c:\\\\games\\\\k2\\x0414\\101\\\"q\\\"\"\r\n")},
      {"not-a-string", fuzz::BytesOf(header + "[Software\\\\Halvstad Ltd.\\\\Korvath 2 Brevannic]\n"
                                              "\"Path\"=hex:43,00,3a,00\n@=\"default\"\n")},
      {"subkey-only", fuzz::BytesOf(header + "[Software\\\\Halvstad Ltd.\\\\Korvath 2 Brevannic\\\\Sub]\n"
                                             "\"Path\"=\"elsewhere\"\n")},
      {"unclosed", fuzz::BytesOf("\\Software\n\n[Software\n\"Path=\"\\x\n\"\\")},
  };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::HandleMakeSeeds(*argc, *argv, MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\n');
  const std::size_t second = first == std::string_view::npos ? first : input.find('\n', first + 1);
  if (second != std::string_view::npos) {
    const std::string_view key = input.substr(0, first);
    const std::string_view valueName = input.substr(first + 1, second - first - 1);
    const std::string_view reg = input.substr(second + 1);
    const base::WineRegLookup found = base::FindWineRegValueUtf8(reg, key, valueName);
    // A value is only ever found inside a key that is there; the names' case does not matter.
    if (found.value && !found.keyFound) std::abort();
    const auto ascii = [](std::string_view s) {
      return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    const auto upper = [](std::string_view s) {
      std::string u(s);
      for (char& c : u) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      return u;
    };
    if (ascii(key) && ascii(valueName)) {
      const base::WineRegLookup shouted = base::FindWineRegValueUtf8(reg, upper(key), upper(valueName));
      if (shouted.keyFound != found.keyFound || shouted.value.has_value() != found.value.has_value()) std::abort();
      if (found.value &&
          (shouted.value->isString != found.value->isString || shouted.value->textUtf8 != found.value->textUtf8))
        std::abort();
    }
  }
  (void)base::DecodeWineRegStringUtf8(input);

  // The whole input as the prefix's system.reg, as the window reads it at its start.
  const base::WineRegLookup game =
      base::FindWineMachineValueUtf8(input, "Software\\Halvstad Ltd.\\Korvath 2 Brevannic", "Path");
  if (game.value && !game.keyFound) std::abort();
  if (game.value && game.value->isString) (void)base::MapWindowsPathUtf8(game.value->textUtf8, Prefix());
  return 0;
}
