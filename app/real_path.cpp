/*
 * Turns path texts into filesystem paths, resolving those under the game folder there.
 */
#include "app/real_path.h"

#include "base/path.h"

namespace app {

std::filesystem::path PathOf(const QString& text) { return base::PathFromUtf8(text.toStdString()); }

std::filesystem::path RealPath(const QString& gamePath, const QString& text) {
  // The backslash test keeps C:\Game2 from matching C:\Game.
  if (text.startsWith(gamePath) && text.mid(gamePath.size()).startsWith('\\')) {
    return base::ResolveGamePath(PathOf(gamePath), text.mid(gamePath.size()).toStdString());
  }
  return PathOf(text);
}

}  // namespace app
