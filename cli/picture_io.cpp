// k2tool's picture calls, as the picture module (or k2tool itself, linked in) offers them.
#include "cli/picture_io.h"

#include "qtpicture/picture.h"

namespace cli {

base::Result<std::vector<std::uint8_t>> EncodePicture(const IndexedPicture& picture, PictureFormat format) {
  return qtpicture::EncodeFrame(picture, format);
}

base::Result<IndexedPicture> DecodePicture(std::span<const std::uint8_t> bytes) {
  return qtpicture::DecodeIndexed(bytes);
}

base::Result<sti::TrueColourPicture> DecodeTrueColour(std::span<const std::uint8_t> bytes) {
  return qtpicture::DecodeTrueColour(bytes);
}

base::Result<sti::TrueColourPicture> FitPicture(const sti::TrueColourPicture& picture, int width, int height) {
  return qtpicture::FitPicture(picture, width, height);
}

}  // namespace cli
