// The "Игра" menu's translation actions: every text of the game out to a PO file, and a
// translation from one written back, all or nothing.
#include "app/translation_actions.h"

#include <QDir>
#include <QStringList>

#include "app/originals.h"
#include "app/tform1.h"
#include "app/real_path.h"
#include "base/path.h"
#include "base/replace.h"
#include "pages/merc_page.h"
#include "pages/weapon_page.h"
#include "po/po_file.h"
#include "po/translation.h"
#include "say/sentences.h"
#include "say/translation_reasons.h"

namespace app {

void TranslationActions::N5ExportTextsClick() {
  if (!form.HasGameFolder()) {
    form.ShowStatus(app::Say(say::kNoGameFolder));
    return;
  }
  form.SaveDialog.DefaultExt = QStringLiteral("po");
  form.SaveDialog.Filter = app::Say(say::kPoFilesFilter);
  form.SaveDialog.OnCanClose = nullptr;
  const std::optional<QString> chosen =
      form.dialogRunner.RunSaveFor(QStringLiteral("export-texts"), form.SaveDialog, form.GamePath);
  if (!chosen) return;
  // Never over one of the archives the texts come from.
  if (base::Status st = base::NotOverAGameFile(app::PathOf(*chosen), po::TextArchives(app::PathOf(form.GamePath)));
      !st) {
    form.ShowFailure(say::kCannotSave, st);
    return;
  }
  // The texts as the game holds them: an edit not yet applied is no part of them.
  auto texts = po::ReadGameTexts(app::PathOf(form.GamePath));
  if (!texts) {
    form.ShowFailure(say::kCannotGetTexts, texts.status());
    return;
  }
  const std::string bytes = po::ExportCatalogue(
      *texts, [](std::size_t limit) { return say::Fill(say::kLimitComment, {std::to_string(limit)}); });
  const auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (base::Status st = base::WriteFileWhole(app::PathOf(*chosen), span); !st) {
    form.ShowFailure(say::kCannotSave, st);
    return;
  }
  form.ShowStatus(app::Say(say::kTranslationExported) + QDir::toNativeSeparators(*chosen));
}

void TranslationActions::N5ImportTextsClick() {
  if (!form.HasGameFolder()) {
    form.ShowStatus(app::Say(say::kNoGameFolder));
    return;
  }
  // Both pages read their entry again afterwards: their edits are settled first.
  if (!form.SettleEdits(TForm1::kBothPages)) return;
  form.OpenDialog.DefaultExt = QStringLiteral("po");
  form.OpenDialog.Filter = app::Say(say::kPoFilesFilter);
  form.OpenDialog.OnCanClose = nullptr;
  const std::optional<QString> chosen =
      form.dialogRunner.RunOpenFor(QStringLiteral("import-texts"), form.OpenDialog, form.GamePath);
  if (!chosen) return;
  const std::string name = QDir::toNativeSeparators(*chosen).toStdString();

  auto bytes = po::ReadTranslationFile(app::PathOf(*chosen));
  if (!bytes) {
    form.ShowFailure(say::kCannotReadTranslation, bytes.status());
    return;
  }
  const po::Parsed parsed = po::Parse(*bytes);
  if (!parsed.ok()) {
    const po::ParseError& e = parsed.errors.front();
    form.messages.Show(app::Say(say::kCannotReadTranslation),
                       QString::fromStdString(name + ':' + std::to_string(e.line) + ": " + say::SyntaxReason(e)));
    return;
  }
  auto current = po::ReadGameTexts(app::PathOf(form.GamePath));
  if (!current) {
    form.ShowFailure(say::kCannotGetTexts, current.status());
    return;
  }
  const po::Checked checked = po::CheckCatalogue(parsed.catalogue, *current);
  if (!checked.problems.empty()) {
    QStringList lines;
    for (const po::EntryProblem& p : checked.problems) lines << QString::fromStdString(say::ProblemLine(name, p));
    form.messages.Show(app::Say(say::kTranslationRefused), lines.join(QLatin1Char('\n')));
    return;
  }
  for (const std::filesystem::path& archive : po::ArchivesChanged(app::PathOf(form.GamePath), checked.translations)) {
    if (!form.originals->KeepOriginalBeforeChange(archive)) return;
  }
  auto written = po::ApplyTranslations(app::PathOf(form.GamePath), checked.translations);
  if (!written) {
    form.ShowFailure(say::kCannotChangeTexts, written.status());
    return;
  }
  // The pages show what the archive holds now; their fields did not move.
  if (form.mercPage->Shown() != nullptr) form.PersListChange(form.mercPage->Shown());
  if (form.weaponPage->Shown() != nullptr) form.WeaponListChange(form.weaponPage->Shown());
  form.ShowStatus(
      app::Say(say::kTranslationImported).arg(app::Count(static_cast<std::int64_t>(*written), say::kTextForms)));
}

}  // namespace app
