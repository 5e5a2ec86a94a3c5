#include "sti/decoder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/endian.h"
#include "base/path.h"
#include "base/text.h"
#include "slf/archive.h"
#include "slf/format.h"

namespace sti {

namespace {

constexpr std::int64_t kFlagsOffset = 16;
constexpr std::int64_t kColourCountOffset = 24;
constexpr std::int64_t kFrameCountOffset = 28;
constexpr std::int64_t kPaletteOffset = 64;
// One control byte yields at most 127 pixels, so a frame can never fill more than this
// many pixels per byte of its data.
constexpr std::int64_t kMaxPixelsPerDataByte = 127;

// The bytes an image is read from: a buffer in memory, or an open file with the image at
// some base offset. Offsets are relative to the image's start; a range is readable only
// when it lies wholly inside the buffer or file, so the decoding below never has to trust
// what the image says about itself.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual bool Contains(std::int64_t offset, std::int64_t n) const = 0;
  // Only called for ranges that Contains() accepted.
  virtual base::Status Read(std::int64_t offset, std::uint8_t* out, std::size_t n) = 0;
  // The range's bytes in place, for a source in memory; others give nullptr and are Read.
  virtual const std::uint8_t* View(std::int64_t) const { return nullptr; }
  // The file the image lies in; empty for one in memory.
  virtual std::filesystem::path File() const = 0;
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(static_cast<std::int64_t>(size)) {}
  bool Contains(std::int64_t offset, std::int64_t n) const override {
    return offset >= 0 && n >= 0 && offset <= size_ && n <= size_ - offset;
  }
  base::Status Read(std::int64_t offset, std::uint8_t* out, std::size_t n) override {
    if (n != 0) std::memcpy(out, data_ + offset, n);
    return base::Status::Ok();
  }
  const std::uint8_t* View(std::int64_t offset) const override { return data_ + offset; }
  std::filesystem::path File() const override { return {}; }

 private:
  const std::uint8_t* data_;
  std::int64_t size_;
};

class FileSource final : public ByteSource {
 public:
  FileSource(base::File& file, std::int64_t base, std::int64_t fileSize)
      : file_(file), base_(base), fileSize_(fileSize) {}
  // An image inside an archive may name bytes before its own start; that is harmless as
  // long as they are still inside the file.
  bool Contains(std::int64_t offset, std::int64_t n) const override {
    const std::int64_t at = base_ + offset;
    return at >= 0 && n >= 0 && at <= fileSize_ && n <= fileSize_ - at;
  }
  base::Status Read(std::int64_t offset, std::uint8_t* out, std::size_t n) override {
    return file_.ReadAt(base_ + offset, out, n);
  }
  std::filesystem::path File() const override { return file_.path(); }

 private:
  base::File& file_;
  std::int64_t base_;
  std::int64_t fileSize_;
};

base::Status Fail(const ByteSource& src, base::ErrorKind kind, base::Reason reason) {
  return base::Status::Fail(kind, reason).In(src.File());
}

// Reads a range that the image needs; outside the source it is a `kind` failure.
base::Status ReadRange(ByteSource& src, std::int64_t offset, std::uint8_t* out, std::size_t n, base::ErrorKind kind,
                       base::Reason cut) {
  if (!src.Contains(offset, static_cast<std::int64_t>(n))) return Fail(src, kind, cut);
  return src.Read(offset, out, n);
}

base::Result<ImageInfo> ReadInfo(ByteSource& src) {
  std::uint8_t header[kHeaderSize];
  if (base::Status st =
          ReadRange(src, 0, header, sizeof header, base::ErrorKind::Damaged, base::Reason::ImageHeaderCut);
      !st.ok()) {
    return st;
  }
  ImageInfo info;
  info.flags = header[kFlagsOffset];
  info.colourCount = base::ReadI16(header + kColourCountOffset);
  info.headerFrameCount = base::ReadI16(header + kFrameCountOffset);
  info.frameCount = info.headerFrameCount > 1 ? info.headerFrameCount : 1;
  return info;
}

base::Status CheckFrameNumber(const ByteSource& src, const ImageInfo& info, int frame) {
  if (frame < 1 || frame > info.frameCount) {
    return Fail(src, base::ErrorKind::OutOfRange, base::Reason::NoSuchFrame).With({frame, info.frameCount});
  }
  return base::Status::Ok();
}

struct FrameRecord {
  std::int32_t dataOffset = 0;
  std::int32_t dataLength = 0;
  int height = 0;
  int width = 0;
};

base::Result<FrameRecord> ReadRecord(ByteSource& src, int frame) {
  std::uint8_t bytes[kFrameRecordSize];
  const std::int64_t at = kFrameTableOffset + kFrameRecordSize * (frame - 1);
  if (base::Status st = ReadRange(src, at, bytes, sizeof bytes, base::ErrorKind::Damaged, base::Reason::FrameRecordCut);
      !st.ok()) {
    return st;
  }
  FrameRecord rec;
  rec.dataOffset = base::ReadI32(bytes);
  rec.dataLength = base::ReadI32(bytes + 4);
  rec.height = base::ReadI16(bytes + 12);
  rec.width = base::ReadI16(bytes + 14);
  // Read as signed 16-bit, anything above 32767 is negative.
  if (rec.width <= 0 || rec.height <= 0) {
    return Fail(src, base::ErrorKind::Damaged, base::Reason::FrameSizeNotPicture).With({rec.width, rec.height});
  }
  return rec;
}

// Reverses the order of the eight bytes of v. Written as shifts so that the compiler
// turns it into its one byte-swap instruction.
constexpr std::uint64_t ReverseBytes(std::uint64_t v) {
  v = ((v & 0x00FF00FF00FF00FFull) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFull);
  v = ((v & 0x0000FFFF0000FFFFull) << 16) | ((v >> 16) & 0x0000FFFF0000FFFFull);
  return (v << 32) | (v >> 32);
}

// Writes n bytes of src to dst in reverse order: src[0] to dst[n - 1], src[n - 1] to
// dst[0]. Eight bytes at a time, each group reversed in a register; nothing outside
// src[0, n) is read nor outside dst[0, n) written.
void CopyReversed(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  while (n >= 8) {
    n -= 8;
    std::uint64_t v;
    std::memcpy(&v, src, 8);
    v = ReverseBytes(v);
    std::memcpy(dst + n, &v, 8);
    src += 8;
  }
  for (std::size_t k = 0; k < n; ++k) dst[n - 1 - k] = src[k];
}

// Writes the first 16 bytes of src to dst in reverse order, src[15] first and src[0]
// last, each byte kept where keep (16 bytes of 0xFF or 0) says so and zero elsewhere.
inline void Store16Reversed(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* keep) {
  std::uint64_t lo, hi, keepLo, keepHi;
  std::memcpy(&lo, src, 8);
  std::memcpy(&hi, src + 8, 8);
  std::memcpy(&keepLo, keep, 8);
  std::memcpy(&keepHi, keep + 8, 8);
  lo = ReverseBytes(lo & keepLo);
  hi = ReverseBytes(hi & keepHi);
  std::memcpy(dst, &hi, 8);
  std::memcpy(dst + 8, &lo, 8);
}

// kKeep + 16 - r: r bytes of 0xFF, then zeros, for any r in 0..16.
constexpr std::uint8_t kKeep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// How far the quick loop below may reach past a run: a run (at most 127 bytes), its
// control byte, and the 16 bytes of one more group.
constexpr std::int64_t kQuickMargin = 1 + 127 + 16;

// The run-length code: a control byte c with n = c & 0x7F is an end of row (n == 0),
// n transparent pixels (high bit set) or n literal pixels that follow it. Pixels go from
// the top row's right-most column leftwards and downwards; only an end of row steps over
// the pad. Whatever the stream says, nothing is read past len nor written below index 0.
// Below the position the buffer is all zero, so transparent pixels and pad only move it.
//
// Far from both ends a literal run is moved 16 bytes at a time, its last group whole
// too: the group's bytes past the run are written as zeros, on pixels still to come,
// which keeps the buffer below the position zero. Near either end each run is cut to
// what both buffers hold.
void DecodeRuns(const std::uint8_t* data, std::size_t len, DecodedFrame& frame) {
  std::uint8_t* const px = frame.pixels.data();
  const std::int64_t pad = frame.pad;
  std::int64_t p = static_cast<std::int64_t>(frame.height) * frame.stride - 1 - pad;
  std::size_t i = 0;

  // A group lies at [p - 16g - 15, p - 16g] for g <= 7, inside the buffer for p >= 127;
  // the last group read ends at i + 1 + 127 < len.
  while (p >= kQuickMargin && static_cast<std::int64_t>(len - i) >= kQuickMargin) {
    const std::uint8_t c = data[i];
    const std::int64_t n = c & 0x7F;
    if (n == 0) {
      p -= pad;
    } else if (c & 0x80) {
      p -= n;
    } else {
      const std::uint8_t* run = data + i + 1;
      const std::int64_t whole = n / 16;
      for (std::int64_t g = 0; g < whole; ++g) Store16Reversed(px + p - 16 * g - 15, run + 16 * g, kKeep);
      Store16Reversed(px + p - 16 * whole - 15, run + 16 * whole, kKeep + 16 - n % 16);
      p -= n;
      i += static_cast<std::size_t>(n);
    }
    ++i;
  }

  while (i < len && p >= 0) {
    const std::uint8_t c = data[i];
    const std::size_t n = c & 0x7F;
    if (n == 0) {
      p -= pad;
    } else if (c & 0x80) {
      p -= static_cast<std::int64_t>(n);
    } else {
      // A literal run fills px[p] leftwards: its first byte lands right-most. It is cut
      // where the data ends or where the buffer does (its first byte, index 0).
      const std::size_t inData = std::min(n, len - i - 1);
      const std::size_t count = std::min(inData, static_cast<std::size_t>(p) + 1);
      CopyReversed(px + (p + 1 - static_cast<std::int64_t>(count)), data + i + 1, count);
      p -= static_cast<std::int64_t>(count);
      i += n;
    }
    ++i;
  }
}

base::Result<LoadedImage> Decode(ByteSource& src, int frame) {
  base::Result<ImageInfo> info = ReadInfo(src);
  if (!info) return info.status();
  if (base::Status st = CheckFrameNumber(src, *info, frame); !st.ok()) return st;

  LoadedImage image;
  image.frameCount = info->frameCount;
  image.flags = info->flags;
  image.colourCount = info->colourCount;
  if (info->flags == 4) {
    image.outcome = Outcome::NotShown;
    return image;
  }

  const int colours = std::clamp(info->colourCount, 0, 256);
  std::uint8_t palette[256 * 3];
  if (base::Status st = ReadRange(src, kPaletteOffset, palette, static_cast<std::size_t>(colours) * 3,
                                  base::ErrorKind::Damaged, base::Reason::PaletteCut);
      !st.ok()) {
    return st;
  }
  for (int c = 0; c < colours; ++c) {
    image.frame.colours[c] = Rgb{palette[3 * c], palette[3 * c + 1], palette[3 * c + 2]};
  }

  base::Result<FrameRecord> rec = ReadRecord(src, frame);
  if (!rec) return rec.status();
  if (rec->dataLength < 0) return Fail(src, base::ErrorKind::Damaged, base::Reason::NegativeFrameLength);
  const std::int64_t dataStart = kFrameTableOffset +
                                 kFrameRecordSize * static_cast<std::int64_t>(info->headerFrameCount) + rec->dataOffset;
  if (!src.Contains(dataStart, rec->dataLength)) {
    return Fail(src, base::ErrorKind::OutOfRange, base::Reason::FrameDataOutside);
  }
  // Checked before anything is allocated, so that a few bytes cannot ask for a gigabyte.
  const std::int64_t pixelCount = static_cast<std::int64_t>(rec->width) * rec->height;
  if (pixelCount > kMaxPixelsPerDataByte * rec->dataLength) {
    return Fail(src, base::ErrorKind::Damaged, base::Reason::FrameCannotBeCoded)
        .With({rec->width, rec->height, rec->dataLength});
  }

  DecodedFrame& out = image.frame;
  out.width = rec->width;
  out.height = rec->height;
  out.stride = (rec->width + 3) & ~3;
  out.pad = out.stride - out.width;
  out.pixels.assign(static_cast<std::size_t>(out.height) * static_cast<std::size_t>(out.stride), 0);

  if (info->flags != 40 && info->flags != 41) {
    image.outcome = Outcome::Undecoded;
    return image;
  }
  const auto length = static_cast<std::size_t>(rec->dataLength);
  const std::uint8_t* runs = length != 0 ? src.View(dataStart) : nullptr;
  std::vector<std::uint8_t> data;
  if (!runs) {
    data.resize(length);
    if (base::Status st = src.Read(dataStart, data.data(), length); !st.ok()) return st;
    runs = data.data();
  }
  DecodeRuns(runs, length, out);
  image.outcome = Outcome::Decoded;
  return image;
}

}  // namespace

base::Result<ImageInfo> ReadImageInfo(base::File& file, std::int64_t base) {
  base::Result<std::int64_t> size = file.Size();
  if (!size) return size.status();
  FileSource src(file, base, *size);
  return ReadInfo(src);
}

base::Result<FrameSize> ReadFrameSize(base::File& file, std::int64_t base, int frame) {
  base::Result<std::int64_t> size = file.Size();
  if (!size) return size.status();
  FileSource src(file, base, *size);
  base::Result<ImageInfo> info = ReadInfo(src);
  if (!info) return info.status();
  if (base::Status st = CheckFrameNumber(src, *info, frame); !st.ok()) return st;
  base::Result<FrameRecord> rec = ReadRecord(src, frame);
  if (!rec) return rec.status();
  return FrameSize{rec->width, rec->height};
}

base::Result<LoadedImage> DecodeFrame(base::File& file, std::int64_t base, int frame) {
  base::Result<std::int64_t> size = file.Size();
  if (!size) return size.status();
  FileSource src(file, base, *size);
  return Decode(src, frame);
}

base::Result<LoadedImage> DecodeFrameFromMemory(const std::uint8_t* data, std::size_t size, int frame) {
  MemorySource src(data, data ? size : 0);
  return Decode(src, frame);
}

base::Result<LoadedImage> LoadImage(const ImageSource& source, int frame) {
  base::File file;
  if (!source.member) {
    if (base::Status st = file.Open(source.file, "rb"); !st.ok()) return st;
    return DecodeFrame(file, 0, frame);
  }
  auto archive = slf::Archive::Open(source.file);
  if (!archive) return archive.status();
  const std::optional<std::size_t> index = archive->Find(*source.member);
  if (!index) {
    return base::Status::Fail(base::ErrorKind::NotFound, base::Reason::NoSuchMember)
        .In(source.file)
        .Member(*source.member);
  }
  return DecodeFrame(archive->file(), archive->Entry(*index).dataOffset(), frame);
}

}  // namespace sti
