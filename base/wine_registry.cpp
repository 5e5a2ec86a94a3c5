#include "base/wine_registry.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "base/path.h"
#include "base/text.h"

namespace base {
namespace fs = std::filesystem;

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// UTF-16 code units, as the escapes give them, written out as UTF-8: a pair of surrogates
// is one letter, and a surrogate without its other half is the replacement character.
class Utf16Out {
 public:
  explicit Utf16Out(std::string& out) : out_(out) {}
  void Unit(char16_t unit) {
    if (unit >= 0xDC00 && unit <= 0xDFFF && high_) {
      AppendUtf8(out_, 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (unit - 0xDC00));
      high_ = 0;
      return;
    }
    Flush();
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      AppendUtf8(out_, 0xFFFD);
    } else {
      AppendUtf8(out_, unit);
    }
  }
  void Byte(char c) {
    Flush();
    out_ += c;
  }
  void Flush() {
    if (high_) AppendUtf8(out_, 0xFFFD);
    high_ = 0;
  }

 private:
  std::string& out_;
  char16_t high_ = 0;
};

// The text with its Latin and Cyrillic letters small, as the code page folds them: key
// and value names compare without regard to case.
std::string Folded(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t at = i;
    const std::optional<char32_t> cp = NextCodePoint(utf8, i);
    if (!cp) {
      out += utf8[at];
      i = at + 1;
      continue;
    }
    const std::optional<unsigned char> code = UnicodeToCp1251(*cp);
    AppendUtf8(out, code ? Cp1251ToUnicode(FoldCp1251(*code)) : *cp);
  }
  return out;
}

bool SameKey(std::string_view a, std::string_view b) { return Folded(a) == Folded(b); }

// The end of a quoted text that starts after an opening quote at from: the index of the
// closing quote (or close), skipping escaped characters; npos when there is none.
std::size_t FindClosing(std::string_view line, std::size_t from, char close) {
  for (std::size_t i = from; i < line.size(); ++i) {
    if (line[i] == '\\') {
      ++i;
    } else if (line[i] == close) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The part of text from start up to end (npos: to its end).
std::string_view Between(std::string_view text, std::size_t start, std::size_t end) {
  return end == std::string_view::npos ? text.substr(start) : text.substr(start, end - start);
}

}  // namespace

std::string DecodeWineRegStringUtf8(std::string_view escaped) {
  std::string decoded;
  decoded.reserve(escaped.size());
  Utf16Out out(decoded);
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c != '\\' || i + 1 >= escaped.size()) {
      out.Byte(c);
      continue;
    }
    const char e = escaped[++i];
    switch (e) {
      case 'a':
        out.Byte(0x07);
        break;
      case 'b':
        out.Byte(0x08);
        break;
      case 'e':
        out.Byte(0x1B);
        break;
      case 'f':
        out.Byte(0x0C);
        break;
      case 'n':
        out.Byte('\n');
        break;
      case 'r':
        out.Byte('\r');
        break;
      case 't':
        out.Byte('\t');
        break;
      case 'v':
        out.Byte(0x0B);
        break;
      case 'x': {
        // Up to four hex digits: one UTF-16 code unit (a pair of them for letters beyond it).
        char16_t unit = 0;
        int digits = 0;
        while (digits < 4 && i + 1 < escaped.size() && HexValue(escaped[i + 1]) >= 0) {
          unit = static_cast<char16_t>(unit * 16 + HexValue(escaped[++i]));
          ++digits;
        }
        if (digits) {
          out.Unit(unit);
        } else {
          out.Byte('x');
        }
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          int value = e - '0';
          for (int k = 0; k < 2 && i + 1 < escaped.size() && escaped[i + 1] >= '0' && escaped[i + 1] <= '7'; ++k) {
            value = value * 8 + (escaped[++i] - '0');
          }
          out.Unit(static_cast<char16_t>(value));
        } else {
          out.Byte(e);  // \\ and \" and anything else stand for themselves
        }
    }
  }
  out.Flush();
  return decoded;
}

WineRegLookup FindWineRegValueUtf8(std::string_view regText, std::string_view key, std::string_view valueName) {
  WineRegLookup result;
  std::string_view wanted = key;
  while (!wanted.empty() && wanted.front() == '\\') wanted.remove_prefix(1);
  const std::string subkeysOf = Folded(wanted) + '\\';
  bool inKey = false;
  for (std::size_t start = 0; start <= regText.size();) {
    std::size_t end = regText.find('\n', start);
    if (end == std::string_view::npos) end = regText.size();
    std::string_view line = regText.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with('[')) {
      const std::string name = DecodeWineRegStringUtf8(Between(line, 1, FindClosing(line, 1, ']')));
      inKey = SameKey(name, wanted);
      // A key with subkeys exists even where the file gives it no section of its own.
      if (inKey || Folded(name).starts_with(subkeysOf)) result.keyFound = true;
      continue;
    }
    if (!inKey || result.value) continue;
    std::string name;
    std::size_t rest = 0;
    if (line.starts_with('@')) {
      rest = 1;  // the key's default value, which has no name
    } else if (line.starts_with('"')) {
      const std::size_t close = FindClosing(line, 1, '"');
      if (close == std::string_view::npos) continue;
      name = DecodeWineRegStringUtf8(Between(line, 1, close));
      rest = close + 1;
    } else {
      continue;
    }
    if (rest >= line.size() || line[rest] != '=' || !SameKey(name, valueName)) continue;
    if (line.starts_with('@') && !valueName.empty()) continue;
    const std::string_view data = line.substr(rest + 1);
    WineRegValue value;
    std::size_t quote = std::string_view::npos;
    if (data.starts_with('"')) {
      quote = 0;
    } else if (data.starts_with("str(2):\"")) {  // an expandable string is a string too
      quote = 7;
    }
    if (quote != std::string_view::npos) {
      value.isString = true;
      value.textUtf8 = DecodeWineRegStringUtf8(Between(data, quote + 1, FindClosing(data, quote + 1, '"')));
    } else {
      value.textUtf8 = std::string(data);
    }
    result.value = value;
  }
  return result;
}

WineRegLookup FindWineMachineValueUtf8(std::string_view regText, std::string_view key, std::string_view valueName) {
  constexpr std::string_view kSoftware = "Software\\";
  std::string_view below = key;
  while (!below.empty() && below.front() == '\\') below.remove_prefix(1);
  if (below.size() >= kSoftware.size() && SameKey(below.substr(0, kSoftware.size()), kSoftware)) {
    // A 32-bit program's installer in a 64-bit prefix writes below Wow6432Node.
    const std::string view32 = std::string(kSoftware) + "Wow6432Node\\" + std::string(below.substr(kSoftware.size()));
    WineRegLookup wow = FindWineRegValueUtf8(regText, view32, valueName);
    if (wow.keyFound) return wow;
  }
  return FindWineRegValueUtf8(regText, key, valueName);
}

std::optional<fs::path> MapWindowsPathUtf8(std::string_view windowsPath, const fs::path& prefix) {
  if (windowsPath.size() < 2 || windowsPath[1] != ':' || !IsAsciiLetter(windowsPath[0])) return std::nullopt;
  const std::string drive{static_cast<char>(FoldCp1251(static_cast<unsigned char>(windowsPath[0]))), ':'};
  const fs::path device = prefix / "dosdevices" / PathFromUtf8(drive);
  std::error_code ec;
  if (!fs::exists(device, ec)) return std::nullopt;
  std::string rest(windowsPath.substr(2));
  std::replace(rest.begin(), rest.end(), '/', '\\');
  const fs::path mapped = ResolveGamePath(device, rest);
  const fs::path real = fs::weakly_canonical(mapped, ec);
  return ec ? mapped : real;
}

fs::path DefaultWinePrefix() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return PathFromUtf8(prefix);
  const char* home = std::getenv("HOME");
  return PathFromUtf8(home ? home : "") / ".wine";
}

}  // namespace base
