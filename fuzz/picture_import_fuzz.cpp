// Picture import as k2tool's "sti import" does it: arbitrary bytes read by Qt as a BMP or PNG
// into an indexed picture, then encoded as an STI image. Whatever the file says, the picture
// holds exactly its pixels, and the image decodes back to the same pixels and colours. Read
// as a picture of any colours (JPEG too), its pixels map onto a palette with holes from
// alpha alone and no colour past the palette's count.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include <sanitizer/common_interface_defs.h>

#include "cli/picture_io.h"
#include "fuzz/fuzz_support.h"
#include "sti/colour_map.h"
#include "sti/decoder.h"
#include "sti/writer.h"

namespace {

cli::IndexedPicture Picture(int width, int height, bool greys) {
  cli::IndexedPicture p;
  p.width = width;
  p.height = height;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    p.colours[i] = greys ? sti::Rgb{v, v, v}
                         : sti::Rgb{v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v * 7)};
  }
  for (int i = 0; i < width * height; ++i) p.pixels.push_back(static_cast<std::uint8_t>(i * 37));
  return p;
}

std::vector<fuzz::Seed> MakeSeeds() {
  std::vector<fuzz::Seed> seeds;
  const struct {
    const char* name;
    int width, height;
    bool greys;
  } pictures[] = {{"wide", 13, 3, false}, {"one-pixel", 1, 1, false}, {"grey", 5, 4, true}};
  for (const auto& p : pictures) {
    for (auto format : {cli::PictureFormat::Bmp, cli::PictureFormat::Png}) {
      auto bytes = cli::EncodePicture(Picture(p.width, p.height, p.greys), format);
      if (!bytes) fuzz::Die("cannot encode a seed picture: " + bytes.status().Describe());
      seeds.push_back({std::string(p.name) + (format == cli::PictureFormat::Bmp ? ".bmp" : ".png"), *bytes});
    }
  }
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The reader points the standard error at the null device while Qt decodes; the
  // sanitizers' reports keep a copy of it, so that a fault inside a decoder is still told.
  static int reportFd = ::dup(2);
  if (reportFd >= 0) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(reportFd)));
  fuzz::HandleMakeSeeds(*argc, *argv, MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A picture that Qt unpacks to many pixels costs the work below time in proportion to its
  // pixels, not to anything the input holds; the fuzzer does better with more inputs.
  constexpr std::int64_t kRoundTripPixels = std::int64_t{1} << 16;

  if (const auto colours = cli::DecodeTrueColour({data, size})) {
    const sti::TrueColourPicture& c = *colours;
    if (c.width < 1 || c.height < 1 || c.pixels.size() != static_cast<std::size_t>(c.width) * c.height) std::abort();
    if (static_cast<std::int64_t>(c.width) * c.height <= kRoundTripPixels) {
      constexpr int kCount = 17;
      const auto indices = sti::MapToPalette(c, Picture(1, 1, false).colours, kCount, sti::Dither::Diffuse);
      if (!indices) std::abort();
      for (std::size_t i = 0; i < c.pixels.size(); ++i) {
        const std::uint8_t index = (*indices)[i];
        if (index >= kCount || (index == 0) != (c.pixels[i].a < sti::kOpaqueAlpha)) std::abort();
      }
    }
  }

  const auto picture = cli::DecodePicture({data, size});
  if (!picture) return 0;
  const cli::IndexedPicture& p = *picture;
  if (p.width < 1 || p.height < 1 || p.pixels.size() != static_cast<std::size_t>(p.width) * p.height) std::abort();

  const bool fitsAnImage = p.width <= sti::kMaxDimension && p.height <= sti::kMaxDimension;
  if (fitsAnImage && static_cast<std::int64_t>(p.width) * p.height > kRoundTripPixels) return 0;

  const auto sti = sti::EncodeSti(p.colours, {sti::FrameToWrite{p.width, p.height, p.pixels}});
  if (!sti) {
    // Only a picture too large for an image is refused.
    if (fitsAnImage && sti.status().kind() != base::ErrorKind::TooLarge) std::abort();
    return 0;
  }
  const auto back = sti::DecodeFrameFromMemory(sti->data(), sti->size(), 1);
  if (!back || back->outcome != sti::Outcome::Decoded) std::abort();
  const sti::DecodedFrame& f = back->frame;
  if (f.width != p.width || f.height != p.height || f.colours != p.colours) std::abort();
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (f.At(x, y) != p.pixels[static_cast<std::size_t>(y) * p.width + x]) std::abort();
    }
  }
  return 0;
}
