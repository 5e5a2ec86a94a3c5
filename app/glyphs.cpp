/*
 * Paints the program's small pictures in memory, a new one at each call, and hands them out as
 * images, pixmaps or an icon. The application object must exist before a pixmap is made or text is
 * drawn.
 */
#include "app/glyphs.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

#include "app/layout.h"

namespace app {

QPixmap CheckMarkGlyph() {
  QImage image(13, 13, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  const QRgb red = qRgb(0xFF, 0, 0);
  // A thick tick: down from the left to the bottom third, then up to the top right.
  const int tick[][2] = {{2, 6}, {3, 7}, {4, 8}, {5, 9}, {6, 8}, {7, 7}, {8, 6}, {9, 5}, {10, 4}, {11, 3}};
  for (const auto& p : tick) {
    // Each point is the middle of three pixels: {5, 9} fills rows 8 to 10 of column 5. The points
    // must stay a pixel away from the top and bottom edges.
    for (int dy = 0; dy < 3; ++dy) image.setPixel(p[0], p[1] + dy - 1, red);
  }
  return QPixmap::fromImage(image);
}

QPixmap ArrowGlyph(bool pointsLeft) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Pointing right; mirrored for left.
  const QPolygon arrow({QPoint(2, 6), QPoint(8, 6), QPoint(8, 2), QPoint(13, 7), QPoint(13, 8), QPoint(8, 13),
                        QPoint(8, 9), QPoint(2, 9)});
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(QColor(0, 0, 0xFF));
  painter.drawPolygon(arrow);
  // The painter has to let go of the image before it is replaced or converted.
  painter.end();
  // Column x goes to 15 - x, so the tip at 13 lands on 2.
  if (pointsLeft) image = image.mirrored(true, false);
  return QPixmap::fromImage(image);
}

QImage ProgramIconImage() {
  // The sixteen colours of the classic palette; the icon uses a few of them.
  static const QRgb palette16[16] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                                     0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                     0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
  // QPainter cannot paint on an indexed image, so the icon is painted in full colour and reduced
  // at the end.
  QImage canvas(32, 32, QImage::Format_RGB32);
  canvas.fill(QColor(palette16[0]));
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor(palette16[11]), 2));
  painter.setBrush(QColor(palette16[1]));
  painter.drawEllipse(QRect(2, 5, 27, 21));
  // "K2" in blocky strokes.
  painter.setPen(QPen(QColor(palette16[11]), 2));
  // The K is an upright and two diagonals; the 2 follows as top, right side, slant and base.
  painter.drawLine(9, 10, 9, 21);
  painter.drawLine(10, 15, 14, 10);
  painter.drawLine(10, 16, 14, 21);
  painter.drawLine(17, 11, 22, 11);
  painter.drawLine(22, 11, 22, 15);
  painter.drawLine(22, 15, 17, 20);
  painter.drawLine(17, 21, 23, 21);
  painter.end();
  QList<QRgb> table(palette16, palette16 + 16);
  // Without antialiasing only colours of the table were painted, so each pixel finds its exact
  // match and needs no dithering.
  return canvas.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
}

QIcon ProgramIcon() { return QIcon(QPixmap::fromImage(ProgramIconImage())); }

QImage AboutLogo() {
  QImage canvas(200, 82, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QColor yellow(0xFF, 0xE0, 0x20);
  painter.setPen(QPen(yellow, 4));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QRectF(20, 6, 160, 70));
  painter.setPen(QPen(yellow, 1.5));
  // The inner oval lies 10 pixels in at the sides and 7 at top and bottom, sharing the outer one's
  // centre.
  painter.drawEllipse(QRectF(30, 13, 140, 56));
  QFont font = LayoutFont(30);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRectF(30, 13, 140, 56), Qt::AlignCenter, QStringLiteral("K2"));
  painter.end();
  // The logo is a JPEG picture: pass it through the coder once, as a file would give it.
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  // If the JPEG coder fails either way, the picture as painted is returned, so the window still
  // has its logo.
  if (!canvas.save(&buffer, "JPG", 90)) return canvas;
  QImage decoded;
  if (!decoded.loadFromData(jpeg, "JPG")) return canvas;
  return decoded;
}

}  // namespace app
