#pragma once
// 8-bit palette pictures in BMP and PNG files, through Qt's own image readers and writers.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"
#include "sti/decoder.h"

namespace cli {

struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height indices, rows top-down
  std::array<sti::Rgb, 256> colours{};
};

enum class PictureFormat { Bmp, Png };

// The file's bytes: an 8-bit palettized BMP or an 8-bit indexed PNG with all 256 colours.
base::Result<std::vector<std::uint8_t>> EncodePicture(const IndexedPicture& picture, PictureFormat format);

// A BMP or PNG picture with a colour table (at most 256 colours; those missing are
// black). A grey picture without one reads as indices into a grey ramp.
base::Result<IndexedPicture> DecodePicture(std::span<const std::uint8_t> bytes);

}  // namespace cli
