#include "app/settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace app {

namespace {

constexpr const char* kGameFolderSetting = "gameFolder";

// The settings file by its path: an ini file in the user's configuration folder on every
// system, so that the tests' QStandardPaths test mode keeps them away from the real one.
QSettings Settings() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  return QSettings(folder + QStringLiteral("/k2editor.ini"), QSettings::IniFormat);
}

}  // namespace

std::optional<QString> RememberedGameFolder() {
  const QString folder = Settings().value(QString::fromLatin1(kGameFolderSetting)).toString();
  if (folder.isEmpty()) return std::nullopt;
  return folder;
}

void RememberGameFolder(const QString& folder) {
  QSettings settings = Settings();
  settings.setValue(QString::fromLatin1(kGameFolderSetting), folder);
  settings.sync();
}

bool KeepsOriginals() { return Settings().value(QStringLiteral("keepOriginals"), true).toBool(); }

void RememberKeepsOriginals(bool keep) {
  QSettings settings = Settings();
  settings.setValue(QStringLiteral("keepOriginals"), keep);
  settings.sync();
}

}  // namespace app
