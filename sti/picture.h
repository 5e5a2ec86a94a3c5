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

// The most points a picture read or a frame fitted may have: one import holds a point up to
// four times over at four bytes (the decoded picture, its RGBA copy, the fitted canvas and
// its conversion), and stays within 256 MiB. A larger picture is refused by its size before
// anything is allocated for it.
inline constexpr std::int64_t kMostPicturePoints = std::int64_t{16} << 20;

// OK for a picture of width x height within kMostPicturePoints; else TooLarge
// (PictureTooLarge) with the size and that bound. Inline: the picture module, which carries
// no code of the core, checks with it too.
inline base::Status PictureSizeFits(std::int64_t width, std::int64_t height) {
  if (width * height <= kMostPicturePoints) return base::Status::Ok();
  return base::Status::Fail(base::ErrorKind::TooLarge, base::Reason::PictureTooLarge)
      .With({width, height, kMostPicturePoints});
}

// A decoded (bottom-up, padded) frame as a picture's rows.
IndexedPicture PictureOf(const DecodedFrame& frame);

}  // namespace sti
