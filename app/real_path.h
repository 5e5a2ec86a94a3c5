#pragma once
// The file that a page's path text names. The pages spell their archives as the game
// does, GamePath + "\Data\Faces.slf"; on disk the folder may be "data" and the file
// "FACES.SLF".

#include <QString>

#include <filesystem>

namespace app {

// A text that starts with gamePath and a "\" is matched inside the game folder without
// regard to case, as the game's files are named; any other text is a path as it stands.
std::filesystem::path RealPath(const QString& gamePath, const QString& text);

}  // namespace app
