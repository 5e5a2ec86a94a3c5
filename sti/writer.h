#pragma once
// Encoding frames into an STI image with the run-length code that the decoder reads.

#include <array>
#include <cstdint>
#include <span>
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

// The image with frame (1-based) replaced by a new one, every other byte kept: the other
// frames' data and records, the palette and the header, except the fields the new frame
// changes (the first frame's size, the header's pixel count and data size). The new data
// takes the old frame's place when it fits there or the frame's data ends the image, and
// goes after the last frame otherwise, so that no other frame moves.
// Damaged or OutOfRange for an image the decoder would refuse; InvalidArgument for an
// image whose frames are not run-length coded (flags other than 40 and 41) or a frame
// outside 1..frame count; TooLarge when the image would reach 2 GiB.
base::Result<std::vector<std::uint8_t>> ReplaceFrame(std::span<const std::uint8_t> image, int frame,
                                                     const FrameToWrite& replacement);

}  // namespace sti
