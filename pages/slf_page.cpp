// The SLF manager page: list any archive, extract, add and delete its members.
#include <QListWidget>

#include <filesystem>
#include <vector>

#include "app/application.h"
#include "app/member_list.h"
#include "app/progress.h"
#include "app/real_path.h"
#include "app/tform1.h"
#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "slf/archive.h"
#include "slf/extract.h"

namespace fs = std::filesystem;

namespace {

// The rows of the selected entries, top to bottom (selectedItems() gives them in the
// order the user picked them).
std::vector<int> SelectedRows(const QListWidget* list) {
  std::vector<int> rows;
  for (int row = 0; row < list->count(); ++row) {
    if (list->item(row)->isSelected()) rows.push_back(row);
  }
  return rows;
}

}  // namespace

void TForm1::ConnectSlfPage() {
  connect(SlfOpenButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::SlfOpenButtonClick));
  connect(SlfExtractButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::SlfExtractButtonClick));
  connect(SlfAddButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::SlfAddButtonClick));
  connect(SlfDeleteButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::SlfDeleteButtonClick));
}

void TForm1::SlfOpenButtonClick() {
  OpenDialog.DefaultExt.clear();
  OpenDialog.Filter = app::Say(say::kAllFilesFilter);
  OpenDialog.OnCanClose = Check(&TForm1::OpenDialogCanClose);
  const std::optional<QString> chosen = dialogRunner.RunOpen(OpenDialog);
  if (!chosen) return;
  // Kept even when the listing then fails: the page shows that file's name.
  SlfArchivePath = *chosen;
  LoadSlfDirectory(SlfArchivePath);
}

void TForm1::SlfExtractButtonClick() {
  struct Pick {
    int row;
    QString listed;
  };
  std::vector<Pick> picks;
  QString preset;
  for (int row : SelectedRows(SlfListBox)) {
    picks.push_back({row, app::StoredMemberName(SlfListBox->item(row))});
    // The dialog shows the names as the list does.
    preset += app::FileNamePart(SlfListBox->item(row)->text()) + QStringLiteral("  ");
  }
  if (picks.empty()) return;

  SaveDialog.Filter = app::Say(say::kAllFilesFilter);
  SaveDialog.FileName = preset;
  // The dialog only chooses the folder; the name typed in it is not used.
  if (!dialogRunner.RunSave(SaveDialog)) return;
  const fs::path folder = base::PathFromUtf8(dialogRunner.ConfirmedFolder().toStdString());

  // The directory as the file holds it now: a replacement made on another page since the
  // listing has moved every member.
  base::Result<slf::Archive> archive = slf::Archive::Open(app::RealPath(GamePath, SlfArchivePath));
  if (!archive.ok()) {
    ShowFailure(say::kCannotReadArchive, archive.status());
    return;
  }
  for (const Pick& pick : picks) {
    const std::optional<std::string> listed = app::ToCp1251(pick.listed);
    if (static_cast<std::size_t>(pick.row) >= archive->EntryCount() || !listed ||
        archive->Entry(static_cast<std::size_t>(pick.row)).name() != *listed) {
      (void)archive->Close();
      LoadSlfDirectory(SlfArchivePath);
      ShowMessage(app::Say(say::kListStale));
      return;
    }
  }
  // The members up to the first that cannot be given a name on disk: that one stops the
  // extraction, as a failure to write it would.
  std::vector<ExtractPick> jobs;
  bool unnamed = false;
  for (const Pick& pick : picks) {
    const slf::EntryView entry = archive->Entry(static_cast<std::size_t>(pick.row));
    const std::optional<std::vector<std::string>> names = slf::OutputNames(entry.name(), false);
    if (!names) {
      unnamed = true;
      break;
    }
    jobs.push_back({static_cast<std::size_t>(pick.row), folder / base::PathFromUtf8(base::Cp1251ToUtf8(names->back()))});
  }
  bool cancelled = false;
  base::Status status;
  const std::size_t placed = ExtractPicks(*archive, jobs, cancelled, status);
  if (!status.ok()) {
    // A range outside the file is the archive's fault; anything else is the output's.
    ShowFailure(status.kind() == base::ErrorKind::OutOfRange ? say::kCannotReadArchive : say::kCannotSave, status);
    return;
  }
  if (unnamed && !cancelled) {
    ShowMessage(app::Say(say::kCannotSave));
    return;
  }
  ShowStatus(app::Say(cancelled ? say::kExtractCancelled : say::kExtracted) + QString::number(placed));
}

std::size_t TForm1::ExtractPicks(slf::Archive& archive, const std::vector<ExtractPick>& picks, bool& cancelled,
                                 base::Status& status) {
  // All written aside first, then put in place in list order: a failure or a cancel keeps
  // the files placed before it, each whole, and leaves nothing of the rest. Two members of
  // one bare name go to one file: the later one is what stays.
  std::vector<slf::ExtractJob> jobs;
  jobs.reserve(picks.size());
  for (const ExtractPick& pick : picks) jobs.push_back({archive.Entry(pick.row), pick.target});
  app::ProgressShown shown(this, true);
  const auto progress = [&](std::size_t done, std::size_t total) {
    if (scriptedProgress) return scriptedProgress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
    return shown.Step(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total),
                      app::Say(say::kExtractingProgress).arg(done).arg(total));
  };
  slf::ExtractOutcome outcome = slf::ExtractMembers(archive, jobs, progress);
  cancelled = outcome.cancelled;
  status = cancelled ? base::Status::Ok() : outcome.status;
  return outcome.placed;
}

void TForm1::SlfAddButtonClick() {
  // An archive listed with no entries takes a member too; with none listed there is
  // nothing to add to.
  if (!slfListed) return;
  OpenDialog.DefaultExt.clear();
  OpenDialog.Filter = app::Say(say::kAllFilesFilter);
  OpenDialog.OnCanClose = nullptr;
  const std::optional<QString> chosen = dialogRunner.RunOpen(OpenDialog);
  if (!chosen) return;

  // No separator is put in: a subfolder is typed with its trailing "\".
  const QString storedName = SlfEdit->text() + app::FileNamePart(*chosen);
  const std::optional<std::string> stored = TextForCore(storedName);
  if (!stored) return;
  for (int row = 0; row < SlfListBox->count(); ++row) {
    const std::optional<std::string> listed = app::ToCp1251(app::StoredMemberName(SlfListBox->item(row)));
    if (listed && base::EqualsIgnoreCaseCp1251(*listed, *stored)) {
      ShowMessage(app::Say(say::kAlreadyThere));
      return;
    }
  }
  const bool added = AddFileToSlf(SlfArchivePath, storedName);
  LoadSlfDirectory(SlfArchivePath);
  if (added) ShowStatus(app::Say(say::kAdded) + storedName);
}

void TForm1::SlfDeleteButtonClick() {
  if (SlfListBox->count() == 0) return;
  QStringList names;
  for (int row : SelectedRows(SlfListBox)) names << app::StoredMemberName(SlfListBox->item(row));
  // Members go only when the user says so; with nothing selected the archive is rebuilt
  // with all its members, and nothing is asked.
  if (!names.isEmpty() && !messages.Ask(app::Say(say::kConfirmDelete).arg(names.size()), QString())) return;
  std::size_t dropped = 0;
  const bool deleted = DeleteFromSlf(SlfArchivePath, names, &dropped);
  LoadSlfDirectory(SlfArchivePath);
  if (deleted) ShowStatus(app::Say(say::kDeleted) + QString::number(dropped));
}
