// A Wine system.reg of arbitrary bytes: looking the game's key and value up, as the editor
// does at its start (the file read from a prefix whose drive C: exists), and looking up a key
// and value named by the input itself. Input: the key's name and the value's name on the
// first two lines, the registry file's text after them.

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

#include "app/gamefolder.h"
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
  const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype first = input.indexOf('\n');
  const qsizetype second = first < 0 ? -1 : input.indexOf('\n', first + 1);
  if (second >= 0) {
    const QString key = input.left(first);
    const QString valueName = input.mid(first + 1, second - first - 1);
    const QString reg = input.mid(second + 1);
    const app::RegKeyLookup found = app::FindRegValue(reg, key, valueName);
    // A value is only ever found inside a key that is there; the names' case does not matter.
    if (found.value && !found.keyFound) std::abort();
    // (Names in ASCII, as the game's are: beyond it, upper case and case folding part ways.)
    const auto ascii = [](const QString& s) { return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; }); };
    if (ascii(key) && ascii(valueName)) {
      const app::RegKeyLookup upper = app::FindRegValue(reg, key.toUpper(), valueName.toUpper());
      if (upper.keyFound != found.keyFound || upper.value.has_value() != found.value.has_value()) std::abort();
      if (found.value && (upper.value->isString != found.value->isString || upper.value->text != found.value->text))
        std::abort();
    }
  }
  (void)app::DecodeRegString(input);

  // The whole input as the prefix's system.reg.
  fuzz::WriteBytes(Prefix() / "system.reg", {data, size});
  const app::GameFolder game = app::GameFolderFromWine(Prefix());
  const app::RegKeyLookup direct = app::FindGameInReg(input);
  if ((game.state == app::GameFolder::State::KeyMissing) != !direct.keyFound) std::abort();
  if (game.state == app::GameFolder::State::ValueNotString && (!direct.value || direct.value->isString)) std::abort();
  return 0;
}
