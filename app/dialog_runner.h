#pragma once
// Runs the window's shared dialogs and keeps the folder in which one was last confirmed.
// The process's working folder is never moved: what follows a dialog (adding the chosen
// file, extracting into the chosen folder) takes the folder from here.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/seams.h"

namespace app {

class DialogRunner {
 public:
  explicit DialogRunner(FileDialogs& dialogs) : dialogs_(dialogs) {}

  // Runs the dialog as it is set up, opening in the folder last confirmed. The chosen
  // full path, which also becomes the dialog's FileName, or nothing when cancelled.
  std::optional<QString> RunOpen(DialogSetup& dialog);
  // As RunOpen, for several files of one folder; the first becomes the FileName.
  std::optional<QStringList> RunOpenMany(DialogSetup& dialog);
  std::optional<QString> RunSave(DialogSetup& dialog);

  // The window's own actions (beyond the shared dialogs' rules): each dialog starts in
  // the folder last confirmed for that action, else in fallback (the game folder), with
  // no name filled in. Confirming one still counts as a confirmed folder.
  std::optional<QString> RunOpenFor(const QString& action, DialogSetup& dialog, const QString& fallback);
  std::optional<QString> RunSaveFor(const QString& action, DialogSetup& dialog, const QString& fallback);
  std::optional<QString> RunFolderFor(const QString& action, const QString& caption, const QString& fallback);

  // A folder chosen under caption, opening at startFolder; it is not a confirmed folder.
  std::optional<QString> RunFolder(const QString& caption, const QString& startFolder) {
    return dialogs_.RunFolder(caption, startFolder);
  }

  // The folder in which a dialog was last confirmed (empty before the first).
  const QString& ConfirmedFolder() const { return confirmedFolder_; }

 private:
  std::optional<QString> Confirmed(DialogSetup& dialog, std::optional<QString> chosen);

  QString StartFor(const QString& action, const QString& fallback) const;
  std::optional<QString> ConfirmedFor(const QString& action, DialogSetup& dialog, std::optional<QString> chosen);

  FileDialogs& dialogs_;
  QString confirmedFolder_;
  QHash<QString, QString> actionFolders_;  // the folder last confirmed for each action
};

}  // namespace app
