#pragma once
// What the window remembers between runs, in the program's settings file (QSettings, an
// ini file in the user's configuration folder).

#include <QString>

class QWidget;

#include <optional>

namespace app {

// The game folder the user chose in the window. Nothing when none was chosen.
std::optional<QString> RememberedGameFolder();
void RememberGameFolder(const QString& folder);
// Whether the window keeps archives' originals before their first change (yes unless the
// user switched it off).
bool KeepsOriginals();
void RememberKeepsOriginals(bool keep);
// The main window's size and place as the user left them, restored at the program's start
// (never smaller than the window's least size, and brought back onto a screen when the
// screen it was on is gone). Nothing changes when none was kept.
void RestoreWindowGeometry(QWidget& window);
void RememberWindowGeometry(const QWidget& window);

}  // namespace app
