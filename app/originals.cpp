// The originals of archives: kept before the window's first change to each archive, put
// back or deleted from the game menu. The store is the one k2tool uses (base/backup.h).
#include "app/originals.h"

#include <QDir>
#include <QLocale>
#include <QStatusBar>

#include <system_error>

#include "app/settings.h"
#include "app/tform1.h"
#include "base/backup.h"
#include "base/path.h"
#include "pages/merc_page.h"
#include "pages/slf_page.h"
#include "pages/weapon_page.h"
#include "say/detail.h"
#include "slf/backup.h"

namespace {

// Gives a path with the platform's own separators, for text the user reads.
QString Shown(const std::filesystem::path& path) {
  return QDir::toNativeSeparators(QString::fromStdString(base::PathToUtf8(path)));
}

// The list a question about the whole store shows: each archive, then the space taken.
QString StoreListing(const std::vector<base::Backup>& backups) {
  QString listing;
  std::int64_t bytes = 0;
  for (const base::Backup& b : backups) {
    listing += Shown(b.archive) + QLatin1Char('\n');
    bytes += b.bytes;
  }
  // The sizes are summed as 64-bit numbers and grouped the Russian way: backups of 1000000 and
  // 234567 bytes show as 1 234 567. The ungrouped sum goes to PluralForm, which picks the word for
  // bytes that fits the number.
  const QString grouped = QLocale(QLocale::Russian).toString(static_cast<qlonglong>(bytes));
  return listing + app::Say(say::kBackupsTake).arg(grouped, app::Say(say::PluralForm(bytes, say::kByteForms)));
}

}  // namespace

namespace app {

Originals::Originals(TForm1& form) : form(form), keepOriginals(app::KeepsOriginals()) {}

bool Originals::KeepOriginalBeforeChange(const std::filesystem::path& archive) {
  // With the switch off, callers get the same answer as after a successful backup and go straight
  // on to their change.
  if (!keepOriginals) return true;
  // There is nothing to keep of an archive that is not there; the change says why it fails.
  std::error_code ec;
  // The error_code form does not throw for a path that cannot be examined; it gives false, which
  // counts here as not there.
  if (!std::filesystem::is_regular_file(archive, ec)) return true;
  base::Result<std::filesystem::path> folder = base::DefaultBackupStore();
  // Starts as the folder's own status, so a store that cannot be found and a copy that fails both
  // end at the same question below.
  base::Status status = folder.status();
  if (folder.ok()) {
    const base::BackupStore store(*folder);
    status = form.WithProgress(say::kBackingUpProgress, [&](const slf::Progress& progress) {
      // The bool inside the result is not used: either value counts as success, and only a failure
      // matters here.
      base::Result<bool> kept = slf::KeepOriginal(store, archive, progress);
      return kept.ok() ? base::Status::Ok() : kept.status();
    });
  }
  if (status.ok()) return true;
  // A cancel is already the user's answer, so the change is dropped without asking. Only a real
  // failure leads to the question, where a yes lets the change go on with no original kept.
  if (status.kind() == base::ErrorKind::Cancelled) {
    form.ShowStatus(app::Say(say::kCancelledUnchanged));
    return false;
  }
  return form.messages.Ask(app::Say(say::kGoOnWithoutBackup), app::Say(say::Detail(status)));
}

void Originals::N7Click() {
  // The member is updated together with the setting, because KeepOriginalBeforeChange looks only
  // at the member.
  keepOriginals = form.N7->isChecked();
  app::RememberKeepsOriginals(keepOriginals);
}

void Originals::N8Click() {
  // Restoring replaces what the pages show: their edits are settled first.
  if (!form.SettleEdits(TForm1::kBothPages)) return;
  WithAgreedStore(say::kConfirmRestore, [&](const base::BackupStore& store, const std::vector<base::Backup>& backups) {
    std::vector<std::filesystem::path> archives;
    for (const base::Backup& b : backups) archives.push_back(b.archive);
    // All of them or none: a failure names those already put back, if any.
    slf::CommitResult restored;
    const base::Status status = form.WithProgress(say::kRestoringProgress, [&](const slf::Progress& progress) {
      // restored lives outside the lambda because WithProgress hands back only a status, while the
      // list of archives already put back is needed below.
      restored = slf::RestoreOriginals(store, archives, progress);
      return restored.status;
    });
    // Done before the status is judged, as a failed run may still have put some archives back.
    ReadPagesAgain();
    if (status.kind() == base::ErrorKind::Cancelled) return form.ShowStatus(app::Say(say::kCancelledUnchanged));
    if (!status.ok()) {
      std::vector<std::string> done;
      for (const std::filesystem::path& path : restored.done) done.push_back(Shown(path).toStdString());
      form.ShowFailure(say::WithDone(say::kCannotRestore, done), status);
      // With five archives and two put back before a failure, the message names those two and the
      // status line then counts 2. With none put back, the failure is all that is told.
      if (restored.done.empty()) return;
    }
    const std::size_t count = status.ok() ? archives.size() : restored.done.size();
    form.ShowStatus(app::Say(say::kRestored).arg(app::Count(static_cast<std::int64_t>(count), say::kArchiveForms)));
  });
}

void Originals::N9Click() {
  WithAgreedStore(say::kConfirmDeleteBackups,
                  [&](const base::BackupStore& store, const std::vector<base::Backup>& backups) {
                    int deleted = 0;
                    // Backups go one at a time and the first failure ends the loop: if the third
                    // of five fails, two are gone and the status line says 2. It also appears
                    // after a failure, then with 0 if the first one failed.
                    for (const base::Backup& b : backups) {
                      if (const base::Status status = store.Remove(b.archive); !status.ok()) {
                        form.ShowFailure(say::kCannotDeleteBackups, status);
                        break;
                      }
                      ++deleted;
                    }
                    form.ShowStatus(app::Say(say::kDeleted).arg(app::Count(deleted, say::kBackupForms)));
                  });
}

// Shared by restoring and deleting, so both show the same listing and neither can act without a
// yes. act gets the very list the user saw, not a fresh one, and runs before this returns, so
// callers may capture their locals by reference.
void Originals::WithAgreedStore(
    std::string_view question,
    const std::function<void(const base::BackupStore&, const std::vector<base::Backup>&)>& act) {
  base::Result<std::filesystem::path> folder = base::DefaultBackupStore();
  if (!folder.ok()) return form.ShowFailure(say::kCannotReadBackups, folder.status());
  const base::BackupStore store(*folder);
  base::Result<std::vector<base::Backup>> backups = store.List();
  if (!backups.ok()) return form.ShowFailure(say::kCannotReadBackups, backups.status());
  if (backups->empty()) return form.ShowMessage(app::Say(say::kNoBackups));
  if (!form.messages.Ask(app::Say(question), StoreListing(*backups))) return;
  act(store, *backups);
}

// Runs the pages' own change handlers again for the entry they already show; a page showing
// nothing is skipped. Unwritten edits would be overwritten, so callers settle them first, as
// N8Click and ChooseModFile do.
void Originals::ReadPagesAgain() {
  if (form.mercPage->Shown()) form.PersListChange(form.mercPage->Shown());
  if (form.weaponPage->Shown()) form.WeaponListChange(form.weaponPage->Shown());
  if (form.slfPage->Listed()) form.LoadSlfDirectory(form.SlfArchivePath);
}

}  // namespace app
