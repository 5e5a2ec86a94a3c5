/*
 * Builds the windows' serif font, sized in pixels so that it does not change with the screen's
 * dots per inch.
 */
#include "app/layout.h"

#include <QStringList>

namespace app {

QFont LayoutFont(int pixelSize) {
  QFont font(QStringLiteral("Times New Roman"));
  font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                    QStringLiteral("DejaVu Serif"), QStringLiteral("Serif")});
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace app
