#pragma once
// What the layouts in forms/ give the windows but uic does not apply by itself: the
// layouts' font with faces that stand in for it, and where the windows open.

#include <QFont>
#include <QPoint>

namespace app {

// The layouts' 8-point font at 96 pixels per inch.
inline constexpr int kLayoutFontPixels = 11;

// "Times New Roman" at pixelSize, falling back on serif faces that look like it where it
// is not installed.
QFont LayoutFont(int pixelSize = kLayoutFontPixels);

// The left and top of forms/Unit1.ui and forms/Unit2.ui. uic applies only the layouts'
// sizes, so the windows take their sizes from setupUi() and their positions from here.
inline constexpr QPoint kMainWindowPosition{199, 127};
inline constexpr QPoint kAboutBoxPosition{259, 212};

}  // namespace app
