#include "app/dialog_runner.h"

#include <QFileInfo>

namespace app {

std::optional<QString> DialogRunner::RunOpen(DialogSetup& dialog) {
  return Confirmed(dialog, dialogs_.RunOpen(dialog, confirmedFolder_));
}

std::optional<QStringList> DialogRunner::RunOpenMany(DialogSetup& dialog) {
  std::optional<QStringList> chosen = dialogs_.RunOpenMany(dialog, confirmedFolder_);
  if (chosen) Confirmed(dialog, chosen->front());
  return chosen;
}

std::optional<QString> DialogRunner::RunSave(DialogSetup& dialog) {
  return Confirmed(dialog, dialogs_.RunSave(dialog, confirmedFolder_));
}

std::optional<QString> DialogRunner::Confirmed(DialogSetup& dialog, std::optional<QString> chosen) {
  if (chosen) {
    dialog.FileName = *chosen;
    confirmedFolder_ = QFileInfo(*chosen).absolutePath();
  }
  return chosen;
}

}  // namespace app
