// Feeds arbitrary bytes to the in-memory decoder: whatever they say, it must neither read
// nor write outside its buffers, nor allocate far beyond what the input could justify.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sti/decoder.h"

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
  }
  return 0;
}
