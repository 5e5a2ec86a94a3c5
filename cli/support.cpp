#include "cli/support.h"

#include <cstdio>
#include <iostream>
#include <system_error>

#include "base/path.h"
#include "base/replace.h"
#include "base/text.h"
#include "slf/archive.h"

namespace fs = std::filesystem;

namespace cli {

int Fail(std::string_view sentence, std::string_view detail) {
  std::string line(sentence);
  if (!detail.empty()) {
    line += ": ";
    line += detail;
  }
  // A detail from the system may span lines; a failure is told in one.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::cout.flush();
  std::cerr << line << '\n';
  std::cerr.flush();
  return kFailed;
}

int Fail(std::string_view sentence, const base::Status& status) {
  return Fail(sentence, status.kind() == base::ErrorKind::Busy ? say::kFileBusy : std::string_view(status.detail()));
}

void TellForeignJournal(const std::optional<fs::path>& journal) {
  static bool told = false;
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
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
  return buffer;
}

}  // namespace

std::optional<std::string> ArgToCp1251(std::string_view utf8, std::string_view what) {
  if (auto converted = base::Utf8ToCp1251(utf8)) return converted;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    const std::optional<char32_t> cp = base::NextCodePoint(utf8, i);
    if (!cp) {
      Fail(say::kNotUtf8, std::string(what));
      return std::nullopt;
    }
    if (!base::UnicodeToCp1251(*cp)) {
      Fail(say::kNotCp1251, "«" + std::string(utf8.substr(start, i - start)) + "» (" + CodePointLabel(*cp) + ") в " +
                                std::string(what) + " «" + std::string(utf8) + "»");
      return std::nullopt;
    }
  }
  // Not reached: every refusal of Utf8ToCp1251 is one of the two above.
  Fail(say::kNotUtf8, std::string(what));
  return std::nullopt;
}

std::string ToUtf8(std::string_view cp1251) { return base::Cp1251ToUtf8(cp1251); }

fs::path PathArg(std::string_view utf8) { return base::PathFromUtf8(utf8); }

std::string ShowPath(const fs::path& path) { return base::PathToUtf8(path); }

}  // namespace cli
