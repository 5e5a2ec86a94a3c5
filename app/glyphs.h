#pragma once
// The window's little pictures, drawn here rather than shipped as files.

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace app {

// 13 x 13: a red check mark, its white background drawn transparent. The apply buttons.
QPixmap CheckMarkGlyph();
// 16 x 16: a blue arrow outlined in black on white, pointing left or right.
QPixmap ArrowGlyph(bool pointsLeft);
// 32 x 32, 16 colours: the window's and the program's icon.
QImage ProgramIconImage();
QIcon ProgramIcon();
// 200 x 82: the yellow oval emblem on black, passed through the JPEG coder.
QImage AboutLogo();

}  // namespace app
