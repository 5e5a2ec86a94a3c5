// The "Игра" menu's translation actions: every text of the game out to a PO file, and a
// translation from one written back, all or nothing.

#include <QDir>
#include <QStringList>

#include "app/tform1.h"
#include "base/path.h"
#include "base/replace.h"
#include "po/po_file.h"
#include "po/translation.h"
#include "say/sentences.h"
#include "say/translation_reasons.h"

namespace {

std::filesystem::path FolderPath(const QString& folder) { return base::PathFromUtf8(folder.toStdString()); }

}  // namespace

void TForm1::N5ExportTextsClick() {
  if (GamePath.isEmpty()) {
    ShowStatus(app::Say(say::kNoGameFolder));
    return;
  }
  SaveDialog.DefaultExt = QStringLiteral("po");
  SaveDialog.Filter = app::Say(say::kPoFilesFilter);
  SaveDialog.OnCanClose = nullptr;
  const std::optional<QString> chosen = dialogRunner.RunSave(SaveDialog);
  if (!chosen) return;
  // The texts as the game holds them: an edit not yet applied is no part of them.
  auto texts = po::ReadGameTexts(FolderPath(GamePath));
  if (!texts) {
    ShowFailure(say::kCannotGetTexts, texts.status());
    return;
  }
  const std::string bytes = po::ExportCatalogue(
      *texts, [](std::size_t limit) { return say::Fill(say::kLimitComment, {std::to_string(limit)}); });
  const auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (base::Status st = base::WriteFileWhole(FolderPath(*chosen), span); !st) {
    ShowFailure(say::kCannotSave, st);
    return;
  }
  ShowStatus(app::Say(say::kTranslationExported) + QDir::toNativeSeparators(*chosen));
}

void TForm1::N5ImportTextsClick() {
  if (GamePath.isEmpty()) {
    ShowStatus(app::Say(say::kNoGameFolder));
    return;
  }
  // Both pages read their entry again afterwards: their edits are settled first.
  if (!SettleEdits(kBothPages)) return;
  OpenDialog.DefaultExt = QStringLiteral("po");
  OpenDialog.Filter = app::Say(say::kPoFilesFilter);
  OpenDialog.OnCanClose = nullptr;
  const std::optional<QString> chosen = dialogRunner.RunOpen(OpenDialog);
  if (!chosen) return;
  const std::string name = QDir::toNativeSeparators(*chosen).toStdString();

  auto bytes = po::ReadTranslationFile(FolderPath(*chosen));
  if (!bytes) {
    ShowFailure(say::kCannotReadTranslation, bytes.status());
    return;
  }
  const po::Parsed parsed = po::Parse(*bytes);
  if (!parsed.ok()) {
    const po::ParseError& e = parsed.errors.front();
    messages.Show(app::Say(say::kCannotReadTranslation),
                  QString::fromStdString(name + ':' + std::to_string(e.line) + ": " + e.reason));
    return;
  }
  auto current = po::ReadGameTexts(FolderPath(GamePath));
  if (!current) {
    ShowFailure(say::kCannotGetTexts, current.status());
    return;
  }
  const po::Checked checked = po::CheckCatalogue(parsed.catalogue, *current);
  if (!checked.problems.empty()) {
    QStringList lines;
    for (const po::EntryProblem& p : checked.problems) lines << QString::fromStdString(say::ProblemLine(name, p));
    messages.Show(app::Say(say::kTranslationRefused), lines.join(QLatin1Char('\n')));
    return;
  }
  for (const std::filesystem::path& archive : po::ArchivesChanged(FolderPath(GamePath), checked.translations)) {
    if (!KeepOriginalBeforeChange(archive)) return;
  }
  auto written = po::ApplyTranslations(FolderPath(GamePath), checked.translations);
  if (!written) {
    ShowFailure(say::kCannotChangeTexts, written.status());
    return;
  }
  // The pages show what the archive holds now; their fields did not move.
  if (shownMerc != nullptr) PersListChange(shownMerc);
  if (shownWeapon != nullptr) WeaponListChange(shownWeapon);
  ShowStatus(app::Say(say::kTranslationImported) + QString::number(*written));
}
