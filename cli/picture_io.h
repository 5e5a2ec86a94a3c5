#pragma once
// k2tool's picture calls: what it needs of qtpicture/ for picture import and export. Only
// they need Qt, so they live in a module of its own that k2tool loads when one of them runs
// (see cli/picture_loader.h); the rest of k2tool loads no Qt library at all.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"
#include "sti/colour_map.h"
#include "sti/picture.h"

namespace cli {

using IndexedPicture = sti::IndexedPicture;
using PictureFormat = sti::PictureFormat;

// qtpicture's EncodeFrame, DecodeIndexed, DecodeTrueColour and FitPicture.
base::Result<std::vector<std::uint8_t>> EncodePicture(const IndexedPicture& picture, PictureFormat format);
base::Result<IndexedPicture> DecodePicture(std::span<const std::uint8_t> bytes);
base::Result<sti::TrueColourPicture> DecodeTrueColour(std::span<const std::uint8_t> bytes);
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
