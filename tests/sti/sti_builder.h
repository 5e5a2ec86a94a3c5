#pragma once
// Builds STI images byte for byte in tests: header, palette area, frame records and
// explicit run-length bytes.

#include <cstdint>
#include <optional>
#include <vector>

#include "sti/decoder.h"

namespace stitest {

using Bytes = std::vector<std::uint8_t>;

inline void PutI16(Bytes& b, std::size_t at, std::int32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutI32(Bytes& b, std::size_t at, std::int32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
}

// The code as the format states it, one pixel at a time: what the decoder's wide copies
// must give, pad bytes and pixels never reached included.
inline Bytes DecodeOnePixelAtATime(int width, int height, const Bytes& data) {
  const int stride = (width + 3) / 4 * 4;
  const int pad = stride - width;
  Bytes px(static_cast<std::size_t>(stride) * height, 0);
  std::int64_t p = static_cast<std::int64_t>(stride) * height - 1 - pad;
  for (std::size_t i = 0; i < data.size() && p >= 0; ++i) {
    const int n = data[i] & 0x7F;
    if (n == 0) {
      p -= pad;
    } else if (data[i] & 0x80) {
      p -= n;
    } else {
      for (int k = 1; k <= n && i + k < data.size() && p >= 0; ++k) px[static_cast<std::size_t>(p--)] = data[i + k];
      i += static_cast<std::size_t>(n);
    }
  }
  return px;
}

struct FrameLayout {
  std::int32_t width = 0;  // written as 16 bits, so 40000 reads back negative
  std::int32_t height = 0;
  Bytes data;
  std::optional<std::int32_t> dataOffset;  // default: where the builder put the data
  std::optional<std::int32_t> dataLength;  // default: data.size()
};

struct StiBuilder {
  std::uint8_t flags = 40;
  std::int32_t colourCount = 256;
  std::optional<std::int32_t> headerFrameCount;  // default: frames.size()
  std::vector<sti::Rgb> palette;                 // the rest of the palette area is 0xFF
  std::vector<FrameLayout> frames;

  StiBuilder& Frame(std::int32_t w, std::int32_t h, Bytes data) {
    frames.push_back({w, h, std::move(data), std::nullopt, std::nullopt});
    return *this;
  }

  Bytes Build() const {
    Bytes out(static_cast<std::size_t>(sti::kFrameTableOffset) + 16 * frames.size(), 0);
    out[16] = flags;
    PutI16(out, 24, colourCount);
    const std::int32_t count = headerFrameCount.value_or(static_cast<std::int32_t>(frames.size()));
    PutI16(out, 28, count);
    for (std::size_t i = 64; i < 832; ++i) out[i] = 0xFF;
    for (std::size_t c = 0; c < palette.size(); ++c) {
      out[64 + 3 * c] = palette[c].r;
      out[65 + 3 * c] = palette[c].g;
      out[66 + 3 * c] = palette[c].b;
    }
    // Data offsets count from where the decoder puts the data area: after as many
    // records as the header's count says, however many there really are.
    const std::int64_t area = 832 + 16 * static_cast<std::int64_t>(static_cast<std::int16_t>(count));
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const FrameLayout& f = frames[i];
      const std::size_t rec = 832 + 16 * i;
      PutI32(out, rec, f.dataOffset.value_or(static_cast<std::int32_t>(static_cast<std::int64_t>(out.size()) - area)));
      PutI32(out, rec + 4, f.dataLength.value_or(static_cast<std::int32_t>(f.data.size())));
      PutI16(out, rec + 12, f.height);
      PutI16(out, rec + 14, f.width);
      out.insert(out.end(), f.data.begin(), f.data.end());
    }
    return out;
  }
};

inline base::Result<sti::LoadedImage> Decode(const Bytes& b, int frame = 1) {
  return sti::DecodeFrameFromMemory(b.data(), b.size(), frame);
}

}  // namespace stitest
