// The entry point of the picture module, the one library of k2tool that links Qt.
//
// k2tool carries its own copy of the C++ runtime (see cli/CMakeLists.txt) and this module
// uses the system's, through Qt. Only plain data crosses between them, in memory both free
// with the C library's malloc and free; an exception never does: one that would leave a
// call ends the process here, as it ended it when the picture code was linked in.

#include "cli/picture_io.h"

namespace {

base::Result<std::vector<std::uint8_t>> Encode(const cli::IndexedPicture& picture, cli::PictureFormat format) noexcept {
  return cli::EncodePicture(picture, format);
}

base::Result<cli::IndexedPicture> Decode(std::span<const std::uint8_t> bytes) noexcept {
  return cli::DecodePicture(bytes);
}

base::Result<sti::TrueColourPicture> DecodeColours(std::span<const std::uint8_t> bytes) noexcept {
  return cli::DecodeTrueColour(bytes);
}

base::Result<sti::TrueColourPicture> Fit(const sti::TrueColourPicture& picture, int width, int height) noexcept {
  return cli::FitPicture(picture, width, height);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const cli::PictureCodec* k2tool_picture_codec() {
  static const cli::PictureCodec codec{cli::kPictureCodecInterface,
                                       sizeof(cli::IndexedPicture),
                                       K2_PROGRAM_VERSION,
                                       &Encode,
                                       &Decode,
                                       &DecodeColours,
                                       &Fit};
  return &codec;
}
