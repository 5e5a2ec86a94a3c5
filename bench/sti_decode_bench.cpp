// Decoding one 640 x 480 frame beside a memcpy of the frame's bytes: the least that
// turning the run-length code into pixels can cost is writing the pixels once.
//
// Three frames: an opaque picture (noise in every pixel: literal runs of 127), a sprite
// (a figure of noise inside transparent margins, as most of the game's pictures are), and
// a speckled picture (noise with a transparent pixel at random, one in 40: runs of random
// length, the worst case for the processor's guesses about where a run ends).

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "sti/decoder.h"
#include "sti/writer.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Each timed run decodes (or copies) this many times, so that the clock's own cost is lost
// in the work.
constexpr int kRepeats = 50;

// Keeps the compiler from dropping work whose result is never read.
void Keep(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

std::uint64_t Next(std::uint64_t& x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

// Noise; index 0 is transparent, and one pixel in `oneIn` is (none when oneIn is 0).
std::vector<std::uint8_t> Picture(unsigned oneIn) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(kWidth) * kHeight);
  std::uint64_t x = 7;
  for (std::size_t i = 0; i < px.size(); ++i) {
    const std::uint64_t r = Next(x);
    px[i] = oneIn != 0 && r % oneIn == 0 ? 0 : static_cast<std::uint8_t>(1 + (r >> 8) % 255);
  }
  return px;
}

// An ellipse of noise in the middle, transparent around it.
std::vector<std::uint8_t> Sprite() {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(kWidth) * kHeight, 0);
  std::uint64_t x = 11;
  for (int y = 0; y < kHeight; ++y) {
    for (int c = 0; c < kWidth; ++c) {
      const double dx = (c - kWidth / 2.0) / (kWidth * 0.4), dy = (y - kHeight / 2.0) / (kHeight * 0.45);
      if (dx * dx + dy * dy <= 1)
        px[static_cast<std::size_t>(y) * kWidth + c] = static_cast<std::uint8_t>(1 + Next(x) % 255);
    }
  }
  return px;
}

// A buffer that starts on a page boundary.
class PageBuffer {
 public:
  PageBuffer(std::size_t n, std::uint8_t fill)
      : bytes_(static_cast<std::uint8_t*>(std::aligned_alloc(4096, (n + 4095) / 4096 * 4096))) {
    if (!bytes_) bench::Die("out of memory");
    std::memset(bytes_, fill, n);
  }
  ~PageBuffer() { std::free(bytes_); }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  std::uint8_t* data() { return bytes_; }

 private:
  std::uint8_t* bytes_;
};

std::vector<std::uint8_t> Encode(std::vector<std::uint8_t> pixels) {
  std::array<sti::Rgb, 256> palette{};
  for (int i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 9};
  auto image = sti::EncodeSti(palette, {sti::FrameToWrite{kWidth, kHeight, std::move(pixels)}});
  if (!image) bench::Die("cannot encode the frame: " + image.status().Describe());
  return *image;
}

void Row(bench::Table& table, const std::string& what, const std::vector<std::uint8_t>& image, int runs) {
  // The reference copies what the decoder produces: the frame's rows with their pad.
  // Both buffers start on a page: this system's memcpy runs several times slower when
  // the two lie a few bytes apart modulo a page, which would flatter the decoder.
  const std::size_t frameBytes = static_cast<std::size_t>((kWidth + 3) / 4 * 4) * kHeight;
  PageBuffer from(frameBytes, 1), to(frameBytes, 0);
  const auto check = sti::DecodeFrameFromMemory(image.data(), image.size(), 1);
  if (!check || check->frame.pixels.size() != frameBytes) bench::Die("the frame does not decode");
  table.Compare({"decode a 640 x 480 frame, " + what, "memcpy of its " + std::to_string(frameBytes) + " bytes", "<= 4"},
                runs,
                {{},
                 [&] {
                   for (int k = 0; k < kRepeats; ++k) {
                     auto r = sti::DecodeFrameFromMemory(image.data(), image.size(), 1);
                     Keep(r->frame.pixels.data());
                   }
                 }},
                {{}, [&] {
                   for (int k = 0; k < kRepeats; ++k) {
                     std::memcpy(to.data(), from.data(), frameBytes);
                     Keep(to.data());
                   }
                 }});
}

}  // namespace

int main() {
  const int runs = bench::Runs(31);
  bench::Table table("STI decoding (" + std::to_string(kRepeats) + " frames per run)");
  Row(table, "opaque picture", Encode(Picture(0)), runs);
  Row(table, "sprite", Encode(Sprite()), runs);
  Row(table, "speckled picture", Encode(Picture(40)), runs);
  table.Print();
  return 0;
}
