#pragma once
// 8-bit palette pictures in BMP and PNG files, through Qt's own image readers and writers.
// Only picture import and export need Qt, so this code lives in a module of its own that
// k2tool loads when one of them runs (see cli/picture_loader.h); the rest of k2tool loads
// no Qt library at all.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"
#include "sti/colour_map.h"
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

// Any BMP, PNG or JPEG picture as true colour (a JPEG turned as its orientation says).
base::Result<sti::TrueColourPicture> DecodeTrueColour(std::span<const std::uint8_t> bytes);

// The picture scaled smoothly to fit width x height with its aspect ratio kept, centred on
// a transparent picture of exactly that size. A picture of that size comes back as it is.
base::Result<sti::TrueColourPicture> FitPicture(const sti::TrueColourPicture& picture, int width, int height);

// What the picture module hands k2tool: the calls above, and what it was built as, so
// that a module left from another build is refused rather than called.
struct PictureCodec {
  int interfaceVersion = 0;
  std::size_t pictureSize = 0;  // sizeof(IndexedPicture) in the module
  const char* programVersion = "";
  base::Result<std::vector<std::uint8_t>> (*encode)(const IndexedPicture&, PictureFormat) noexcept = nullptr;
  base::Result<IndexedPicture> (*decode)(std::span<const std::uint8_t>) noexcept = nullptr;
  base::Result<sti::TrueColourPicture> (*decodeTrueColour)(std::span<const std::uint8_t>) noexcept = nullptr;
  base::Result<sti::TrueColourPicture> (*fit)(const sti::TrueColourPicture&, int, int) noexcept = nullptr;
};
// Raised whenever PictureCodec or the calls' types change.
constexpr int kPictureCodecInterface = 2;
// The one symbol the module exports: extern "C" const PictureCodec* k2tool_picture_codec().
constexpr const char* kPictureCodecSymbol = "k2tool_picture_codec";

}  // namespace cli
