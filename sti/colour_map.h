#pragma once
// True-colour pictures turned into palette indices: mapped onto the colours an image already
// has, or onto a palette made for the picture. Index 0 is the game's transparent colour:
// only pixels with alpha below 128 take it, and no opaque pixel ever does.

#include <array>
#include <cstdint>
#include <vector>

#include "base/status.h"
#include "sti/decoder.h"

namespace sti {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

// width * height pixels, rows top-down, not premultiplied.
struct TrueColourPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgba> pixels;
};

// Below this alpha a pixel is transparent (index 0).
constexpr int kOpaqueAlpha = 128;

enum class Dither {
  None,     // each pixel takes its nearest colour
  Diffuse,  // Floyd-Steinberg: each pixel's error is spread onto its unvisited neighbours
};

// The picture's pixels (rows top-down) as indices into palette: transparent pixels become
// 0, opaque ones the nearest colour (squared RGB distance) among indexes 1 to
// colourCount - 1. InvalidArgument when colourCount leaves no colour for an opaque pixel
// (below 2, or above 256) or the pixels do not match the size.
base::Result<std::vector<std::uint8_t>> MapToPalette(const TrueColourPicture& picture,
                                                     const std::array<Rgb, 256>& palette, int colourCount,
                                                     Dither dither);

// A palette made for the given pictures' opaque pixels: colour 0 black (transparent), then
// every distinct colour when there are at most `most` (1 to 255), else that many by
// median cut.
struct MadePalette {
  std::array<Rgb, 256> colours{};
  int colourCount = 1;  // 0 and the colours made
};
MadePalette QuantisePalette(const std::vector<const TrueColourPicture*>& pictures, int most = 255);

// The mean distance (Euclidean, in RGB units) between each opaque pixel and the colour it
// was given; 0 for a picture without opaque pixels. The measure by which mappers compare.
double MeanColourError(const TrueColourPicture& picture, const std::vector<std::uint8_t>& indices,
                       const std::array<Rgb, 256>& palette);

}  // namespace sti
