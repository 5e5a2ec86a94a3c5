// Feeds arbitrary bytes to the in-memory decoder: whatever they say, it must neither read
// nor write outside its buffers, nor allocate far beyond what the input could justify,
// and every frame it decodes must hold what decoding one pixel at a time gives.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/endian.h"
#include "fuzz/fuzz_support.h"
#include "sti/decoder.h"
#include "sti/sti_builder.h"
#include "sti/writer.h"

namespace {

// Images from the writer: one frame, several frames, and one with the flags that show nothing.
std::vector<fuzz::Seed> MakeSeeds() {
  std::array<sti::Rgb, 256> palette{};
  for (int i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2), 7};
  auto frame = [](int w, int h) {
    sti::FrameToWrite f{w, h, {}};
    for (int i = 0; i < w * h; ++i) f.pixels.push_back(static_cast<std::uint8_t>(i % 5 == 0 ? 0 : i * 3));
    return f;
  };
  auto encode = [&](const std::vector<sti::FrameToWrite>& frames) {
    auto bytes = sti::EncodeSti(palette, frames);
    if (!bytes) fuzz::Die("cannot encode a seed image: " + bytes.status().Describe());
    return *bytes;
  };
  std::vector<fuzz::Seed> seeds;
  seeds.push_back({"one-frame", encode({frame(7, 3)})});
  seeds.push_back({"three-frames", encode({frame(1, 1), frame(130, 2), frame(5, 9)})});
  // Large enough, and with runs long enough, for the decoder's 16-byte copies.
  sti::FrameToWrite wide{301, 7, {}};
  for (int i = 0; i < 301 * 7; ++i) wide.pixels.push_back(static_cast<std::uint8_t>(i % 97 == 0 ? 0 : 1 + i % 251));
  seeds.push_back({"long-runs", encode({wide})});
  fuzz::Bytes notShown = encode({frame(2, 2)});
  notShown[16] = 4;  // flags
  seeds.push_back({"not-shown", notShown});
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::HandleMakeSeeds(*argc, *argv, MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (int frame = 1; frame <= 3; ++frame) {
    const auto r = sti::DecodeFrameFromMemory(data, size, frame);
    if (!r.ok()) continue;
    const sti::DecodedFrame& f = r->frame;
    if (r->frameCount < 1) std::abort();
    if (r->outcome == sti::Outcome::NotShown) continue;
    // The frame must be as large as it claims, and never more than the data can fill.
    if (f.width < 1 || f.height < 1 || f.stride % 4 != 0 || f.pad != f.stride - f.width || f.pad > 3) std::abort();
    if (f.pixels.size() != static_cast<std::size_t>(f.height) * static_cast<std::size_t>(f.stride)) std::abort();
    if (static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height) > 127 * size) std::abort();
    if (r->outcome != sti::Outcome::Decoded) continue;
    // Where the frame's data lies, as the decoder found it (it checked that it fits).
    const std::uint8_t* record = data + sti::kFrameTableOffset + sti::kFrameRecordSize * (frame - 1);
    const std::int64_t start = sti::kFrameTableOffset + sti::kFrameRecordSize * base::ReadI16(data + 28) +
                               base::ReadI32(record);
    const std::int64_t length = base::ReadI32(record + 4);
    const fuzz::Bytes runs(data + start, data + start + length);
    if (f.pixels != stitest::DecodeOnePixelAtATime(f.width, f.height, runs)) std::abort();
  }
  return 0;
}
