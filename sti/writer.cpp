/*
 * Turns palette indices into run-length coded image bytes, either as a whole new image or by
 * swapping one frame inside an existing one. Both paths check a frame's size and pixel count
 * before the row encoder indexes its pixels. A frame record stores its data's offset from the end
 * of the record table, not from the start of the image, so both paths compute that end first.
 */
#include "sti/writer.h"

#include <algorithm>
#include <string>

#include "base/endian.h"

namespace sti {

namespace {

// Every position in the game's files is signed 32-bit.
constexpr std::int64_t kMaxImageSize = std::int64_t{1} << 31;
constexpr std::int32_t kFlagsOneFrame = 40;
constexpr std::int32_t kFlagsSeveralFrames = 41;
// The top bit of a control byte marks a transparent run, which leaves seven bits for the count.
// Longer runs are split: 130 zeros go out as 0xFF, 0x83.
constexpr int kMaxRun = 127;

base::Status Refuse(base::ErrorKind kind, base::Reason reason) { return base::Status::Fail(kind, reason); }

// The decoder fills each row from its right-most column leftwards, so a row is emitted
// right to left; rows go top-down, each closed by exactly one end-of-row code. Index 0
// always goes out as transparent runs.
void EncodeRow(const std::uint8_t* row, int width, std::vector<std::uint8_t>& out) {
  // For the row 0, 0, 5, 7 the walk starts at the 7 and emits 02 07 05 for the two colours, 82 for
  // the two zeros, then 00.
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
      // The count is known only after the run, so its byte is reserved and remembered by index; a
      // pointer could dangle once push_back reallocates.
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
  // Each run above covers at least one column, so no run's control byte can be 0.
  out.push_back(0x00);
}

base::Status CheckFrame(const FrameToWrite& f) {
  if (f.width < 1 || f.width > kMaxDimension || f.height < 1 || f.height > kMaxDimension)
    return Refuse(base::ErrorKind::InvalidArgument, base::Reason::FrameSizeOutOfBounds).With({f.width, f.height});
  const std::int64_t n = static_cast<std::int64_t>(f.width) * f.height;
  if (static_cast<std::int64_t>(f.pixels.size()) != n)
    return Refuse(base::ErrorKind::InvalidArgument, base::Reason::PixelsDoNotMatch);
  return base::Status::Ok();
}

std::vector<std::uint8_t> EncodeFrame(const FrameToWrite& f) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < f.height; ++y) EncodeRow(f.pixels.data() + static_cast<std::size_t>(y) * f.width, f.width, out);
  return out;
}

}  // namespace

base::Result<std::vector<std::uint8_t>> ReplaceFrame(std::span<const std::uint8_t> image, int frame,
                                                     const FrameToWrite& replacement) {
  if (base::Status st = CheckFrame(replacement); !st) return st;
  // The decoder's checks first: what it cannot read is not rewritten.
  auto decoded = DecodeFrameFromMemory(image.data(), image.size(), 1);
  if (!decoded) return decoded.status();
  const std::int32_t flags = image[16];
  if (flags != kFlagsOneFrame && flags != kFlagsSeveralFrames) {
    return Refuse(base::ErrorKind::InvalidArgument, base::Reason::FlagsNotCoded).With({flags});
  }
  const int headerCount = base::ReadI16(image.data() + 28);
  if (headerCount < 1 || frame < 1 || frame > headerCount) {
    return Refuse(base::ErrorKind::InvalidArgument, base::Reason::NoSuchFrame).With({frame, std::max(headerCount, 1)});
  }
  // The decode above covered frame 1; this one checks the frame whose record supplies the offset
  // and length used below.
  if (auto old = DecodeFrameFromMemory(image.data(), image.size(), frame); !old) return old.status();

  const std::int64_t dataArea = kFrameTableOffset + kFrameRecordSize * headerCount;
  const std::int64_t record = kFrameTableOffset + kFrameRecordSize * (frame - 1);
  const std::int64_t oldOffset = base::ReadI32(image.data() + record);
  const std::int64_t oldLength = base::ReadI32(image.data() + record + 4);
  const std::int64_t oldPixels = std::int64_t{base::ReadI16(image.data() + record + 12)} *
                                 base::ReadI16(image.data() + record + 14);
  const std::vector<std::uint8_t> data = EncodeFrame(replacement);
  const std::int64_t newLength = static_cast<std::int64_t>(data.size());
  const std::int64_t imageSize = static_cast<std::int64_t>(image.size());

  std::int64_t at = dataArea + oldOffset;  // where the new data goes
  std::int64_t end = imageSize;            // the new image's size
  // Take an image of 1000 bytes. Old data at 900, 100 long, ends it: 60 new bytes cut the image to
  // 960, 150 stretch it to 1050. Old data at 800, 100 long, does not: 60 new bytes go in at 800
  // and the image keeps its size, while 150 are appended at 1000.
  if (at + oldLength == imageSize) {
    end = at + newLength;
  } else if (newLength > oldLength) {
    at = imageSize;
    end = imageSize + newLength;
  }
  // Tested before the new buffer is allocated; below this limit the offset, length and data size
  // fit their signed 32-bit fields.
  if (end >= kMaxImageSize) return Refuse(base::ErrorKind::TooLarge, base::Reason::ImageTooLarge);

  // Only the part that survives is copied, since end may be smaller than the old image; resize
  // then makes room for growth.
  std::vector<std::uint8_t> out(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(std::min(imageSize, end)));
  out.resize(static_cast<std::size_t>(end), 0);
  std::copy(data.begin(), data.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  std::uint8_t* h = out.data();
  std::uint8_t* rec = h + record;
  base::WriteI32(rec, static_cast<std::int32_t>(at - dataArea));
  base::WriteI32(rec + 4, static_cast<std::int32_t>(newLength));
  base::WriteI16(rec + 12, static_cast<std::int16_t>(replacement.height));
  base::WriteI16(rec + 14, static_cast<std::int16_t>(replacement.width));
  // The total is adjusted by the difference, not recounted: 1000 stored, 200 old and 300 new
  // pixels give 1100. The clamp keeps it in the field's range if the stored total disagrees with
  // the frames.
  const std::int64_t pixels = std::int64_t{base::ReadI32(h + 4)} - oldPixels +
                              std::int64_t{replacement.width} * replacement.height;
  base::WriteI32(h + 4, static_cast<std::int32_t>(std::clamp<std::int64_t>(pixels, 0, kMaxImageSize - 1)));
  base::WriteI32(h + 8, static_cast<std::int32_t>(end - dataArea));
  if (frame == 1) {
    base::WriteI16(h + 20, static_cast<std::int16_t>(replacement.height));
    base::WriteI16(h + 22, static_cast<std::int16_t>(replacement.width));
  }
  return out;
}

base::Result<std::vector<std::uint8_t>> EncodeSti(const std::array<Rgb, 256>& palette,
                                                  const std::vector<FrameToWrite>& frames) {
  if (frames.empty()) return Refuse(base::ErrorKind::InvalidArgument, base::Reason::NoFrames);
  if (frames.size() > static_cast<std::size_t>(kMaxDimension)) {
    return Refuse(base::ErrorKind::InvalidArgument, base::Reason::TooManyFrames)
        .With({static_cast<std::int64_t>(frames.size())});
  }
  std::int64_t pixelCount = 0;
  for (const FrameToWrite& f : frames) {
    if (base::Status st = CheckFrame(f); !st) return st;
    pixelCount += static_cast<std::int64_t>(f.width) * f.height;
  }
  if (pixelCount >= kMaxImageSize) return Refuse(base::ErrorKind::TooLarge, base::Reason::TooManyPixels);

  // Records have a fixed size, so the data's start is known before any frame is encoded. Bytes not
  // set below stay zero.
  const std::int64_t dataArea = kFrameTableOffset + kFrameRecordSize * static_cast<std::int64_t>(frames.size());
  std::vector<std::uint8_t> out(static_cast<std::size_t>(dataArea), 0);

  // Usable only until the frame loop: EncodeRow grows the vector, which can move its storage, so
  // later writes call out.data() again.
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
        return Refuse(base::ErrorKind::TooLarge, base::Reason::ImageTooLarge);
      }
    }
    // Frames lie back to back: if the first encodes to 5 bytes, its record gets offset 0 and
    // length 5, and the second starts at offset 5.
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
