#include "sti/writer.h"

#include <string>

#include "base/endian.h"

namespace sti {

namespace {

// Every position in the game's files is signed 32-bit.
constexpr std::int64_t kMaxImageSize = std::int64_t{1} << 31;
constexpr std::int32_t kFlagsOneFrame = 40;
constexpr std::int32_t kFlagsSeveralFrames = 41;
constexpr int kMaxRun = 127;

base::Status Refuse(base::ErrorKind kind, const std::string& what) { return base::Status::Fail(kind, what); }

// The decoder fills each row from its right-most column leftwards, so a row is emitted
// right to left; rows go top-down, each closed by exactly one end-of-row code. Index 0
// always goes out as transparent runs.
void EncodeRow(const std::uint8_t* row, int width, std::vector<std::uint8_t>& out) {
  int x = width - 1;
  while (x >= 0) {
    int n = 0;
    if (row[x] == 0) {
      while (x >= 0 && row[x] == 0 && n < kMaxRun) {
        ++n;
        --x;
      }
      out.push_back(static_cast<std::uint8_t>(0x80 | n));
    } else {
      const std::size_t control = out.size();
      out.push_back(0);
      while (x >= 0 && row[x] != 0 && n < kMaxRun) {
        out.push_back(row[x]);
        ++n;
        --x;
      }
      out[control] = static_cast<std::uint8_t>(n);
    }
  }
  out.push_back(0x00);
}

}  // namespace

base::Result<std::vector<std::uint8_t>> EncodeSti(const std::array<Rgb, 256>& palette,
                                                  const std::vector<FrameToWrite>& frames) {
  if (frames.empty()) return Refuse(base::ErrorKind::InvalidArgument, "an image needs at least one frame");
  if (frames.size() > static_cast<std::size_t>(kMaxDimension)) {
    return Refuse(base::ErrorKind::InvalidArgument,
                  "an image holds at most 32767 frames, not " + std::to_string(frames.size()));
  }
  std::int64_t pixelCount = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const FrameToWrite& f = frames[i];
    const std::string which = "frame " + std::to_string(i + 1);
    if (f.width < 1 || f.width > kMaxDimension || f.height < 1 || f.height > kMaxDimension) {
      return Refuse(base::ErrorKind::InvalidArgument, which + ": size " + std::to_string(f.width) + " x " +
                                                          std::to_string(f.height) + " is outside 1..32767");
    }
    const std::int64_t n = static_cast<std::int64_t>(f.width) * f.height;
    if (static_cast<std::int64_t>(f.pixels.size()) != n) {
      return Refuse(base::ErrorKind::InvalidArgument, which + ": " + std::to_string(f.pixels.size()) +
                                                          " pixels given for " + std::to_string(n));
    }
    pixelCount += n;
  }
  if (pixelCount >= kMaxImageSize) return Refuse(base::ErrorKind::TooLarge, "the image has too many pixels");

  const std::int64_t dataArea = kFrameTableOffset + kFrameRecordSize * static_cast<std::int64_t>(frames.size());
  std::vector<std::uint8_t> out(static_cast<std::size_t>(dataArea), 0);

  std::uint8_t* h = out.data();
  h[0] = 'S';
  h[1] = 'T';
  h[2] = 'C';
  h[3] = 'I';
  base::WriteI32(h + 4, static_cast<std::int32_t>(pixelCount));
  base::WriteI32(h + 16, frames.size() == 1 ? kFlagsOneFrame : kFlagsSeveralFrames);
  base::WriteI16(h + 20, static_cast<std::int16_t>(frames[0].height));
  base::WriteI16(h + 22, static_cast<std::int16_t>(frames[0].width));
  base::WriteI32(h + 24, 256);
  base::WriteI16(h + 28, static_cast<std::int16_t>(frames.size()));
  h[30] = h[31] = h[32] = 8;
  for (std::size_t c = 0; c < palette.size(); ++c) {
    h[kHeaderSize + 3 * c] = palette[c].r;
    h[kHeaderSize + 3 * c + 1] = palette[c].g;
    h[kHeaderSize + 3 * c + 2] = palette[c].b;
  }

  for (std::size_t i = 0; i < frames.size(); ++i) {
    const FrameToWrite& f = frames[i];
    const std::int64_t start = static_cast<std::int64_t>(out.size());
    for (int y = 0; y < f.height; ++y) {
      EncodeRow(f.pixels.data() + static_cast<std::size_t>(y) * f.width, f.width, out);
      // Checked row by row, so a refused image never grows much past the limit.
      if (static_cast<std::int64_t>(out.size()) >= kMaxImageSize) {
        return Refuse(base::ErrorKind::TooLarge, "the image would reach 2 GiB");
      }
    }
    std::uint8_t* rec = out.data() + kFrameTableOffset + kFrameRecordSize * static_cast<std::int64_t>(i);
    base::WriteI32(rec, static_cast<std::int32_t>(start - dataArea));
    base::WriteI32(rec + 4, static_cast<std::int32_t>(static_cast<std::int64_t>(out.size()) - start));
    base::WriteI16(rec + 12, static_cast<std::int16_t>(f.height));
    base::WriteI16(rec + 14, static_cast<std::int16_t>(f.width));
  }
  base::WriteI32(out.data() + 8, static_cast<std::int32_t>(static_cast<std::int64_t>(out.size()) - dataArea));
  return out;
}

}  // namespace sti
