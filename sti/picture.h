#pragma once
// A frame as a picture file holds it: rows top-down, unpadded, with its colour table. What
// the BMP and PNG files of both programs are encoded from (see qtpicture/picture.h).

#include <array>
#include <cstdint>
#include <vector>

#include "sti/decoder.h"

namespace sti {

struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height indices, rows top-down
  std::array<Rgb, 256> colours{};
};

enum class PictureFormat { Bmp, Png };

// A decoded (bottom-up, padded) frame as a picture's rows.
IndexedPicture PictureOf(const DecodedFrame& frame);

}  // namespace sti
