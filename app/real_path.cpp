#include "app/real_path.h"

#include "base/path.h"

namespace app {

std::filesystem::path RealPath(const QString& gamePath, const QString& text) {
  if (text.startsWith(gamePath) && text.mid(gamePath.size()).startsWith('\\')) {
    return base::ResolveGamePath(base::PathFromUtf8(gamePath.toStdString()), text.mid(gamePath.size()).toStdString());
  }
  return base::PathFromUtf8(text.toStdString());
}

}  // namespace app
