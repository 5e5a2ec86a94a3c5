#include "app/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>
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

void RestoreWindowGeometry(QWidget& window) {
  const QByteArray kept = Settings().value(QStringLiteral("windowGeometry")).toByteArray();
  if (kept.isEmpty() || !window.restoreGeometry(kept)) return;
  // Qt brings most such windows back itself; a place whose centre lies on no screen is put
  // on the primary one.
  const QRect frame = window.frameGeometry();
  if (QGuiApplication::screenAt(frame.center()) != nullptr) return;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect room = screen->availableGeometry();
    window.move(room.topLeft() + QPoint(std::max(0, (room.width() - frame.width()) / 2),
                                        std::max(0, (room.height() - frame.height()) / 2)));
  }
}

void RememberWindowGeometry(const QWidget& window) {
  QSettings settings = Settings();
  settings.setValue(QStringLiteral("windowGeometry"), window.saveGeometry());
  settings.sync();
}

}  // namespace app
