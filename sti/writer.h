#pragma once
// Encoding frames into an STI image with the run-length code that the decoder reads.

#include <array>
#include <cstdint>
#include <vector>

#include "base/status.h"
#include "sti/decoder.h"

namespace sti {

// One frame to encode: width * height palette indices, rows top-down, left to right.
struct FrameToWrite {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// The bytes of a complete STI image (64-byte header, 256 x 3 palette, frame records,
// data) whose frames the decoder turns back into exactly these pixels.
base::Result<std::vector<std::uint8_t>> EncodeSti(const std::array<Rgb, 256>& palette,
                                                  const std::vector<FrameToWrite>& frames);

}  // namespace sti
