#include "cli/console.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#endif

namespace cli {

#ifdef _WIN32
namespace {

// A stream buffer that hands UTF-8 to a console as UTF-16. A character cut in two by the
// buffer's end waits for its remaining bytes.
class ConsoleBuffer final : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) { setp(buffer_, buffer_ + sizeof buffer_); }
  ~ConsoleBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override {
    if (!Flush(false)) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Flush(true) ? 0 : -1; }

 private:
  // Writes what the buffer holds up to its last whole character (all of it when all is set).
  bool Flush(bool all) {
    const std::size_t held = static_cast<std::size_t>(pptr() - pbase());
    std::size_t whole = held;
    if (!all) {
      // Back over continuation bytes to the start of the last character; keep it if cut.
      std::size_t start = held;
      while (start > 0 && (static_cast<unsigned char>(buffer_[start - 1]) & 0xC0) == 0x80) --start;
      if (start > 0) {
        const auto lead = static_cast<unsigned char>(buffer_[start - 1]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (held - (start - 1) < length) whole = start - 1;
      }
    }
    bool ok = true;
    if (whole > 0) {
      const int n = MultiByteToWideChar(CP_UTF8, 0, buffer_, static_cast<int>(whole), nullptr, 0);
      std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
      if (n > 0) MultiByteToWideChar(CP_UTF8, 0, buffer_, static_cast<int>(whole), wide.data(), n);
      std::size_t done = 0;
      while (ok && done < wide.size()) {
        DWORD written = 0;
        ok = WriteConsoleW(console_, wide.data() + done, static_cast<DWORD>(wide.size() - done), &written, nullptr) &&
             written > 0;
        done += written;
      }
    }
    const std::size_t rest = held - whole;
    std::char_traits<char>::move(buffer_, buffer_ + whole, rest);
    setp(buffer_, buffer_ + sizeof buffer_);
    pbump(static_cast<int>(rest));
    return ok;
  }

  HANDLE console_;
  char buffer_[4096];
};

// The console behind a standard handle, or nullptr when it is a file or a pipe.
HANDLE ConsoleOf(DWORD which) {
  HANDLE h = GetStdHandle(which);
  DWORD mode = 0;
  if (h == INVALID_HANDLE_VALUE || h == nullptr || GetFileType(h) != FILE_TYPE_CHAR || !GetConsoleMode(h, &mode)) {
    return nullptr;
  }
  return h;
}

}  // namespace

void SetUpStandardStreams() {
  // Files and pipes get the bytes as they are: text mode would add "\r" before every "\n".
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (HANDLE out = ConsoleOf(STD_OUTPUT_HANDLE)) {
    static ConsoleBuffer buffer(out);
    std::cout.rdbuf(&buffer);
  }
  if (HANDLE err = ConsoleOf(STD_ERROR_HANDLE)) {
    static ConsoleBuffer buffer(err);
    std::cerr.rdbuf(&buffer);
  }
}
#else
void SetUpStandardStreams() {}
#endif

}  // namespace cli
