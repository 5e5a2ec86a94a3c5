/*
 * Reports failures for the commands and converts their text between UTF-8 and Windows-1251. Fail
 * prints the message and returns the exit status, so a command can tell and return in one
 * statement. Both argument conversions go through Convert, which reports its own refusals; their
 * callers only have to stop. The one state kept between calls is the flag in TellForeignJournal.
 */
#include "cli/support.h"

#include <cstdio>
#include <iostream>
#include <system_error>

#include "base/path.h"
#include "base/replace.h"
#include "base/text.h"
#include "say/detail.h"
#include "slf/archive.h"

namespace fs = std::filesystem;

namespace cli {

std::string WithControlPictures(std::string_view line) {
  // No byte of a control code is part of any other character's UTF-8, so each one is
  // shown as it would be in a Windows-1251 name.
  std::string shown;
  shown.reserve(line.size());
  for (char c : line) {
    // Where char is signed, a byte such as 0xD0 would be negative and pass as below 0x20 without
    // this cast, breaking up Cyrillic letters.
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7F) {
      shown += base::Cp1251ToShownUtf8(std::string_view(&c, 1));
    } else {
      shown += c;
    }
  }
  return shown;
}

int Fail(std::string_view sentence, std::string_view detail) {
  std::string line(sentence);
  if (!detail.empty()) {
    line += ": ";
    line += detail;
  }
  // Flushed first so that results already printed come before the message when both streams go to
  // one terminal.
  std::cout.flush();
  // The line end is added after the conversion, or it would itself be shown as a picture.
  std::cerr << WithControlPictures(line) << '\n';
  std::cerr.flush();
  return kFailed;
}

int Fail(std::string_view sentence, const base::Status& status) { return Fail(sentence, say::Detail(status)); }

void TellForeignJournal(const std::optional<fs::path>& journal) {
  static bool told = false;
  // A call without a journal does not use up the single telling.
  if (!journal || told) return;
  told = true;
  std::cout.flush();
  std::cerr << say::kForeignJournal << ": " << ShowPath(*journal) << '\n';
  std::cerr.flush();
}

int PeekArchive(const fs::path& archive, std::string_view sentence) {
  auto opened = slf::Archive::Open(archive);
  if (!opened) return Fail(sentence, opened.status());
  TellForeignJournal(opened->foreignJournal());
  return kDone;
}

namespace {

std::string CodePointLabel(char32_t cp) {
  // At least four digits, more when needed: U+0416, U+1F600. Eight hex digits would still fit in
  // the buffer.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

// Converts utf8, with control pictures when shown is set; a refusal is told.
std::optional<std::string> Convert(std::string_view utf8, std::string_view what, bool shown) {
  // The loop below runs only after a refusal, to find the first character responsible.
  if (auto converted = shown ? base::ShownUtf8ToCp1251(utf8) : base::Utf8ToCp1251(utf8)) return converted;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    const std::optional<char32_t> cp = base::NextCodePoint(utf8, i);
    if (!cp) {
      Fail(say::kNotUtf8, std::string(what));
      return std::nullopt;
    }
    // This must test by the same table as the conversion above, chosen by shown, or the culprit
    // could be passed over. For "a中", start is 1 and i is 4, so the message quotes three bytes and
    // U+4E2D.
    if (!(shown ? base::ShownUnicodeToCp1251(*cp) : base::UnicodeToCp1251(*cp))) {
      Fail(say::kNotCp1251,
           say::Fill(say::kWhyNotCp1251, {utf8.substr(start, i - start), CodePointLabel(*cp), what, utf8}));
      return std::nullopt;
    }
  }
  // Not reached: every refusal of the conversion is one of the two above.
  Fail(say::kNotUtf8, std::string(what));
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ArgToCp1251(std::string_view utf8, std::string_view what) {
  return Convert(utf8, what, false);
}

std::optional<std::string> MemberArgToCp1251(std::string_view utf8, std::string_view what) {
  return Convert(utf8, what, true);
}

std::string ToUtf8(std::string_view cp1251) { return base::Cp1251ToUtf8(cp1251); }

std::string ShowName(std::string_view cp1251) { return base::Cp1251ToShownUtf8(cp1251); }

fs::path PathArg(std::string_view utf8) { return base::PathFromUtf8(utf8); }

std::string ShowPath(const fs::path& path) { return base::PathToUtf8(path); }

}  // namespace cli
