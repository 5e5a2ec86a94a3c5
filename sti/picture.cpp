/*
 * Copies a decoded frame into a tightly packed picture, flipping the row order and dropping row
 * padding; a width or height of zero or less gives an empty picture.
 */
#include "sti/picture.h"

#include <cstring>

namespace sti {

IndexedPicture PictureOf(const DecodedFrame& frame) {
  IndexedPicture picture;
  if (frame.width <= 0 || frame.height <= 0) return picture;
  picture.width = frame.width;
  picture.height = frame.height;
  picture.colours = frame.colours;
  // Widening before the multiplication keeps the product from overflowing int.
  picture.pixels.resize(static_cast<std::size_t>(frame.width) * frame.height);
  // The frame's first row in memory is the picture's bottom row.
  for (int y = 0; y < frame.height; ++y) {
    std::memcpy(picture.pixels.data() + static_cast<std::size_t>(y) * frame.width,
                frame.pixels.data() + static_cast<std::size_t>(frame.height - 1 - y) * frame.stride,
                static_cast<std::size_t>(frame.width));
  }
  return picture;
}

}  // namespace sti
