#pragma once
// Paths of the window's texts as the core takes them, and the file that a page's path text names. The pages spell their
// archives as the game does, GamePath + "\Data\Faces.slf"; on disk the folder may be "data" and the file "FACES.SLF".

#include <QString>

#include <filesystem>

namespace app {

// A path as the window holds it (a QString, UTF-16) as the core takes it.
std::filesystem::path PathOf(const QString& text);

// A text that starts with gamePath and a "\" is matched inside the game folder without
// regard to case, as the game's files are named; any other text is a path as it stands.
std::filesystem::path RealPath(const QString& gamePath, const QString& text);

}  // namespace app
