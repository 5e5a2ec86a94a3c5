#pragma once
// What the window and k2tool's picture import share of Qt's pictures: a QImage's colours
// as the core's true-colour picture, and fitting a picture to a frame of another size.
// Header-only, for the two Qt front ends.

#include <QImage>

#include <cstddef>
#include <cstring>

#include "sti/colour_map.h"

namespace qtpicture {

// image scaled to fit width x height and centred on a transparent canvas of that size,
// as straight (not premultiplied) RGBA. A null image when Qt has no room to scale it.
inline QImage FitToFrame(const QImage& image, int width, int height) {
  // Scaled with premultiplied alpha, so that transparent pixels lend no colour to their
  // neighbours.
  const QImage scaled = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                            .scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGBA8888);
  if (scaled.isNull()) return {};
  QImage canvas(width, height, QImage::Format_RGBA8888);
  if (canvas.isNull()) return {};
  canvas.fill(Qt::transparent);
  const int left = (width - scaled.width()) / 2, top = (height - scaled.height()) / 2;
  for (int y = 0; y < scaled.height(); ++y) {
    std::memcpy(canvas.scanLine(top + y) + 4 * left, scaled.constScanLine(y),
                static_cast<std::size_t>(scaled.width()) * 4);
  }
  return canvas;
}

// The picture's pixels as straight RGBA, row by row; an empty picture when Qt has no room
// to convert them.
inline sti::TrueColourPicture ToTrueColour(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  sti::TrueColourPicture out;
  if (rgba.isNull()) return out;
  out.width = rgba.width();
  out.height = rgba.height();
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width, rgba.constScanLine(y),
                static_cast<std::size_t>(out.width) * 4);
  }
  return out;
}

}  // namespace qtpicture
