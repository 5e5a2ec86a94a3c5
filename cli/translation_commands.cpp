// k2tool text export, text import: the game's texts to and from a translation file (PO).

#include <iostream>

#include "base/path.h"
#include "base/replace.h"
#include "cli/commands.h"
#include "cli/support.h"
#include "po/po_file.h"
#include "po/translation.h"
#include "say/translation_reasons.h"

namespace cli {

// The destination is checked against the game's own text archives before anything is read, so a
// mistaken FILE cannot replace an archive with the exported catalogue.
int TextExport(const std::string& gameDir, const std::string& file) {
  if (base::Status st = base::NotOverAGameFile(PathArg(file), po::TextArchives(PathArg(gameDir))); !st)
    return Fail(say::kCannotSave, st);
  auto texts = po::ReadGameTexts(PathArg(gameDir));
  if (!texts) return Fail(say::kCannotGetTexts, texts.status());
  const std::string bytes = po::ExportCatalogue(
      *texts, [](std::size_t limit) { return say::Fill(say::kLimitComment, {std::to_string(limit)}); });
  // The span only views bytes, so the string has to outlive the write below.
  const auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (base::Status st = base::WriteFileWhole(PathArg(file), span); !st) return Fail(say::kCannotSave, st);
  return kDone;
}

// Checks run from the file inwards: syntax first, then the entries against the texts the game
// holds now. Only when both pass are backups made and translations applied, so a refused file
// leaves the archives untouched.
int TextImport(const std::string& gameDir, const std::string& file, bool backup) {
  auto bytes = po::ReadTranslationFile(PathArg(file));
  if (!bytes) return Fail(say::kCannotReadTranslation, bytes.status());
  const po::Parsed parsed = po::Parse(*bytes);
  if (!parsed.ok()) {
    // Each error gets its own line, so a translator sees them all in one run; the command still
    // returns a single kFailed.
    for (const po::ParseError& e : parsed.errors)
      Fail(file + ':' + std::to_string(e.line) + ": " + std::string(say::kCannotReadTranslation), say::SyntaxReason(e));
    return kFailed;
  }
  auto current = po::ReadGameTexts(PathArg(gameDir));
  if (!current) return Fail(say::kCannotGetTexts, current.status());
  const po::Checked checked = po::CheckCatalogue(parsed.catalogue, *current);
  if (!checked.problems.empty()) {
    for (const po::EntryProblem& p : checked.problems) Fail(say::ProblemLine(file, p), "");
    return kFailed;
  }
  // Only the archives these translations change are backed up, and the first backup that fails
  // ends the import before ApplyTranslations runs.
  if (backup) {
    for (const std::filesystem::path& archive : po::ArchivesChanged(PathArg(gameDir), checked.translations)) {
      if (const int status = KeepBackup(base::PathToUtf8(archive)); status != kDone) return status;
    }
  }
  auto written = po::ApplyTranslations(PathArg(gameDir), checked.translations);
  if (!written) return Fail(say::kCannotChangeTexts, written.status());
  return kDone;
}

// The search runs on Windows-1251 bytes, so TEXT is converted first, and a text that fails to
// convert stops here before the archives are read.
int TextFind(const std::string& gameDir, const std::string& text) {
  const auto what = ArgToCp1251(text, "TEXT");
  if (!what) return kFailed;
  auto texts = po::ReadGameTexts(PathArg(gameDir));
  if (!texts) return Fail(say::kCannotGetTexts, texts.status());
  const std::vector<po::TextHit> hits = po::FindTexts(*texts, *what);
  if (hits.empty()) return Fail(say::kTextNotFound, ShowName(*what));
  for (const po::TextHit& hit : hits) {
    // hit.field indexes both TextFields() and the texts read, so the two must keep the same order.
    std::cout << po::TextFields()[hit.field].context << '\t' << ShowName((*texts)[hit.field]) << '\n';
  }
  return kDone;
}

}  // namespace cli
