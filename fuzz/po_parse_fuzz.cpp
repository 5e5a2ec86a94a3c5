// Translation files: arbitrary bytes parsed and their entries checked against the game's
// fields; whatever parses is written out again and must read back as the same entries.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "po/po_file.h"
#include "po/translation.h"

namespace {

fuzz::Bytes B(std::string_view s) { return fuzz::Bytes(s.begin(), s.end()); }

std::vector<fuzz::Seed> MakeSeeds() {
  std::vector<std::string> texts(po::TextFields().size(), "Текст \"в кавычках\"\t\x01");
  const std::string exported = po::ExportCatalogue(texts, [](std::size_t limit) { return std::to_string(limit); });
  return {
      {"exported", B(exported)},
      {"translated",
       B("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n#, fuzzy\nmsgctxt \"merc/1/bio\"\n"
         "msgid \"a\"\nmsgstr \"b\"\n\"\\303\\251\\x41\"\n\n#~ msgid \"old\"\nmsgctxt \"weapon/0/short\"\nmsgid \"\"\n"
         "msgstr \"Моя\"\n")},
      {"plural", B("msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"c\"\n")},
      {"crlf", B("msgctxt \"weapon/1/desc\"\r\nmsgid \"x\"\r\nmsgstr \"two\\nlines\"\r\n")},
  };
}

bool SameEntries(const std::vector<po::Entry>& a, const std::vector<po::Entry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].context != b[i].context || a[i].id != b[i].id) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::HandleMakeSeeds(*argc, *argv, MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const po::Parsed parsed = po::Parse(bytes);
  if (!parsed.ok()) {
    if (parsed.errors.front().line == 0) std::abort();  // every refusal names a line
    return 0;
  }
  const po::Checked checked = po::CheckCatalogue(parsed.catalogue);
  if (checked.problems.size() + checked.translations.size() > parsed.catalogue.entries.size()) std::abort();
  for (const po::Translation& t : checked.translations) {
    if (t.field == nullptr || t.textCp1251.empty() || t.textCp1251.size() > t.field->limit) std::abort();
  }

  // Written out (entries with a context only: the writer gives every entry one), the
  // catalogue reads back entry for entry.
  std::vector<po::Outgoing> out;
  std::vector<po::Entry> kept;
  for (const po::Entry& e : parsed.catalogue.entries) {
    if (!e.hasContext) continue;
    out.push_back({e.context, e.id, {}});
    kept.push_back(e);
  }
  const po::Parsed again = po::Parse(po::Write(out));
  if (!again.ok() || !SameEntries(again.catalogue.entries, kept)) std::abort();
  return 0;
}
