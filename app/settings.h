#pragma once
// What the window remembers between runs, in the program's settings file (QSettings, an
// ini file in the user's configuration folder).

#include <QString>

#include <optional>

namespace app {

// The game folder the user chose in the window. Nothing when none was chosen.
std::optional<QString> RememberedGameFolder();
void RememberGameFolder(const QString& folder);
// Whether the window keeps archives' originals before their first change (yes unless the
// user switched it off).
bool KeepsOriginals();
void RememberKeepsOriginals(bool keep);

}  // namespace app
