/*
 * Passes each request to dialogs_ and remembers where the answer lay, so that a later dialog can
 * open there. The plain runs start in confirmedFolder_, the runs for an action in that action's
 * own folder. A cancelled dialog comes back as an empty optional and leaves both memories as they
 * were.
 */
#include "app/dialog_runner.h"

#include <QFileInfo>

namespace app {

std::optional<QString> DialogRunner::RunOpen(DialogSetup& dialog) {
  return Confirmed(dialog, dialogs_.RunOpen(dialog, confirmedFolder_));
}

std::optional<QStringList> DialogRunner::RunOpenMany(DialogSetup& dialog) {
  std::optional<QStringList> chosen = dialogs_.RunOpenMany(dialog, confirmedFolder_);
  // Relies on a confirmed list holding at least one path.
  if (chosen) Confirmed(dialog, chosen->front());
  return chosen;
}

std::optional<QString> DialogRunner::RunSave(DialogSetup& dialog) {
  return Confirmed(dialog, dialogs_.RunSave(dialog, confirmedFolder_));
}

std::optional<QString> DialogRunner::Confirmed(DialogSetup& dialog, std::optional<QString> chosen) {
  if (chosen) {
    dialog.FileName = *chosen;
    // The file's name is dropped: /k2/a.txt gives /k2.
    confirmedFolder_ = QFileInfo(*chosen).absolutePath();
  }
  return chosen;
}

std::optional<QString> DialogRunner::RunOpenFor(const QString& action, DialogSetup& dialog, const QString& fallback) {
  dialog.FileName.clear();
  return ConfirmedFor(action, dialog, dialogs_.RunOpen(dialog, StartFor(action, fallback)));
}

std::optional<QString> DialogRunner::RunSaveFor(const QString& action, DialogSetup& dialog, const QString& fallback) {
  dialog.FileName.clear();
  return ConfirmedFor(action, dialog, dialogs_.RunSave(dialog, StartFor(action, fallback)));
}

std::optional<QString> DialogRunner::RunFolderFor(const QString& action, const QString& caption,
                                                  const QString& fallback) {
  std::optional<QString> chosen = dialogs_.RunFolder(caption, StartFor(action, fallback));
  // The choice is itself the folder, so it is stored whole, and confirmedFolder_ stays.
  if (chosen) actionFolders_.insert(action, *chosen);
  return chosen;
}

QString DialogRunner::StartFor(const QString& action, const QString& fallback) const {
  return actionFolders_.value(action, fallback);
}

std::optional<QString> DialogRunner::ConfirmedFor(const QString& action, DialogSetup& dialog,
                                                  std::optional<QString> chosen) {
  // This must come first: it sets confirmedFolder_, which the next line copies for the action.
  chosen = Confirmed(dialog, std::move(chosen));
  if (chosen) actionFolders_.insert(action, confirmedFolder_);
  return chosen;
}

}  // namespace app
