#pragma once
// Decoding one frame of an STI image, loose or a member of an archive, into an
// 8-bit bottom-up frame with its 256-entry colour table.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "base/status.h"

namespace sti {

constexpr std::int64_t kHeaderSize = 64;
constexpr std::int64_t kFrameTableOffset = 832;  // 64 + 256 * 3
constexpr std::int64_t kFrameRecordSize = 16;
constexpr int kMaxDimension = 32767;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct DecodedFrame {
  int width = 0;
  int height = 0;
  int stride = 0;  // width rounded up to a multiple of 4
  int pad = 0;     // stride - width
  // height * stride palette indices; the first row in memory is the picture's bottom row.
  std::vector<std::uint8_t> pixels;
  // Always 256 colours; those beyond the file's colour count are black.
  std::array<Rgb, 256> colours{};
  // Index of the picture's pixel (x, y), y counted from the top.
  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(height - 1 - y) * stride + x]; }
};

enum class Outcome {
  Decoded,    // flags 40 or 41: pixels decoded
  NotShown,   // flags 4: nothing to show (the caller keeps what it showed)
  Undecoded,  // any other flags: the frame's size with its pixels left zero
};

struct LoadedImage {
  int frameCount = 1;  // the header's frame count when above 1, else 1
  int flags = 0;
  int colourCount = 0;  // as the header says
  Outcome outcome = Outcome::Decoded;
  DecodedFrame frame;  // empty for NotShown
};

// Reads the header (flags, colours, frame count) of the image at base in an open file.
struct ImageInfo {
  int flags = 0;
  int colourCount = 0;
  int headerFrameCount = 0;
  int frameCount = 1;  // the decoder's result: headerFrameCount when above 1, else 1
};

// The image at byte offset base of an open file (0 for a loose file).
base::Result<ImageInfo> ReadImageInfo(base::File& file, std::int64_t base);
// The size of frame (1-based) without decoding it.
struct FrameSize {
  int width = 0;
  int height = 0;
};
base::Result<FrameSize> ReadFrameSize(base::File& file, std::int64_t base, int frame);
// Decodes frame (1..frameCount) of the image at base.
// OutOfRange: a frame number outside 1..frameCount, or frame data (offset, length) that
// lies outside the file.
// Damaged: a file too short for the 64-byte header, for the palette's colour-count
// triples or for the frame's record; a width or height of 0 or above 32767; a negative
// data length; a frame of more pixels than its data could fill (127 per byte), refused
// before anything is allocated.
// Flags 4 needs only the header: NotShown with the frame count. Every other flags value
// is checked alike and gives the frame's size; only 40 and 41 have their pixels decoded.
// A stream that yields too many pixels, or a literal run cut off by the end of the data,
// is cut short where the buffer or the data ends; pixels it never reaches stay 0.
base::Result<LoadedImage> DecodeFrame(base::File& file, std::int64_t base, int frame);

// The same on a buffer in memory (used by the writer's tests and the fuzzer).
base::Result<LoadedImage> DecodeFrameFromMemory(const std::uint8_t* data, std::size_t size, int frame);

// Where an image lies: a loose file, or a member (Windows-1251 name) of an archive.
struct ImageSource {
  std::filesystem::path file;
  std::optional<std::string> member;
};

// Opens the file (through slf::Archive for an archive), finds the member and decodes
// frame. An unopenable file is OpenFailed; a member the archive lacks is NotFound (it is
// never decoded from the archive's own first bytes).
base::Result<LoadedImage> LoadImage(const ImageSource& source, int frame);

}  // namespace sti
