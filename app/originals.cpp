// The originals of archives: kept before the window's first change to each archive, put
// back or deleted from the game menu. The store is the one k2tool uses (base/backup.h).
#include <QDir>
#include <QLocale>
#include <QStatusBar>

#include <system_error>

#include "app/gamefolder.h"
#include "app/tform1.h"
#include "base/backup.h"
#include "base/path.h"
#include "say/detail.h"
#include "slf/backup.h"

namespace {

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
  return listing + app::Say(say::kBackupsTake).arg(QLocale(QLocale::Russian).toString(static_cast<qlonglong>(bytes)));
}

}  // namespace

bool TForm1::KeepOriginalBeforeChange(const std::filesystem::path& archive) {
  if (!keepOriginals) return true;
  // There is nothing to keep of an archive that is not there; the change says why it fails.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(archive, ec)) return true;
  base::Result<std::filesystem::path> folder = base::DefaultBackupStore();
  base::Status status = folder.status();
  if (folder.ok()) {
    const base::BackupStore store(*folder);
    status = WithProgress(say::kBackingUpProgress, [&](const slf::Progress& progress) {
      base::Result<bool> kept = slf::KeepOriginal(store, archive, progress);
      return kept.ok() ? base::Status::Ok() : kept.status();
    });
  }
  if (status.ok()) return true;
  if (status.kind() == base::ErrorKind::Cancelled) {
    ShowStatus(app::Say(say::kCancelledUnchanged));
    return false;
  }
  return messages.Ask(app::Say(say::kGoOnWithoutBackup), app::Say(say::Detail(status)));
}

void TForm1::N7Click() {
  keepOriginals = N7->isChecked();
  app::RememberKeepsOriginals(keepOriginals);
}

void TForm1::N8Click() {
  // Restoring replaces what the pages show: their edits are settled first.
  if (!SettleEdits(kBothPages)) return;
  WithAgreedStore(say::kConfirmRestore, [&](const base::BackupStore& store, const std::vector<base::Backup>& backups) {
    int restored = 0;
    for (const base::Backup& b : backups) {
      const base::Status status = WithProgress(
          say::kRestoringProgress, [&](const slf::Progress& progress) { return slf::RestoreOriginal(store, b.archive, progress); });
      if (status.kind() == base::ErrorKind::Cancelled) break;
      if (!status.ok()) {
        ShowFailure(say::kCannotRestore, status);
        break;
      }
      ++restored;
    }
    ReadPagesAgain();
    ShowStatus(app::Say(say::kRestored) + QString::number(restored));
  });
}

void TForm1::N9Click() {
  WithAgreedStore(say::kConfirmDeleteBackups, [&](const base::BackupStore& store, const std::vector<base::Backup>& backups) {
    int deleted = 0;
    for (const base::Backup& b : backups) {
      if (const base::Status status = store.Remove(b.archive); !status.ok()) {
        ShowFailure(say::kCannotDeleteBackups, status);
        break;
      }
      ++deleted;
    }
    ShowStatus(app::Say(say::kBackupsDeleted) + QString::number(deleted));
  });
}

void TForm1::WithAgreedStore(
    std::string_view question,
    const std::function<void(const base::BackupStore&, const std::vector<base::Backup>&)>& act) {
  base::Result<std::filesystem::path> folder = base::DefaultBackupStore();
  if (!folder.ok()) return ShowFailure(say::kCannotReadBackups, folder.status());
  const base::BackupStore store(*folder);
  base::Result<std::vector<base::Backup>> backups = store.List();
  if (!backups.ok()) return ShowFailure(say::kCannotReadBackups, backups.status());
  if (backups->empty()) return ShowMessage(app::Say(say::kNoBackups));
  if (!messages.Ask(app::Say(question), StoreListing(*backups))) return;
  act(store, *backups);
}

void TForm1::ReadPagesAgain() {
  if (shownMerc) PersListChange(shownMerc);
  if (shownWeapon) WeaponListChange(shownWeapon);
  if (slfListed) LoadSlfDirectory(SlfArchivePath);
}
