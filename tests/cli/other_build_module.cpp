// A picture module as another build of k2tool leaves it beside k2tool: it answers to the
// module's symbol with a table of calls of another interface and version.

#include "cli/picture_io.h"

extern "C" __attribute__((visibility("default"))) const cli::PictureCodec* k2tool_picture_codec() {
  static const cli::PictureCodec codec{cli::kPictureCodecInterface + 1, sizeof(cli::IndexedPicture), "0.0.1"};
  return &codec;
}
