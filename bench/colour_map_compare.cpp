// Mapping true colour onto a palette: Qt's own conversion beside ours, on synthetic
// photographs and drawings, as the mean colour error against the source and the time
// taken. Prints one Markdown table.

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "sti/colour_map.h"

namespace {

using sti::Rgb;
using sti::Rgba;
using sti::TrueColourPicture;

// The pixels depend only on the size and the seed, so a run can be repeated with the same picture;
// the unsigned multiply-and-add wraps on overflow by design.
TrueColourPicture Photograph(int w, int h, unsigned seed) {
  TrueColourPicture p{w, h, {}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, so the noise runs from -8 to 7. They are taken because the
      // low bits of such a generator repeat after short cycles.
      const int noise = static_cast<int>(seed >> 28) - 8;
      // Clamping comes before the narrowing cast, since a value such as 258 would otherwise wrap
      // to 2 and leave a dark speck in a bright area.
      const auto c = [&](double v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v) + noise, 0, 255));
      };
      // Distance is in units of the width, from a centre at pixel (128, 108) in a 320 × 240
      // picture; the colours darken as it grows.
      const double r = std::hypot(x - w * 0.4, y - h * 0.45) / w;  // a face-like blob of skin tones
      p.pixels.push_back(Rgba{c(200 - 120 * r + 20 * std::sin(x / 7.0)), c(150 - 100 * r + 30 * std::cos(y / 5.0)),
                              c(110 - 60 * r + 80.0 * x / w), 255});
    }
  }
  return p;
}

TrueColourPicture Drawing(int w, int h) {
  const Rgba inks[] = {{0, 0, 0, 255},     {200, 30, 30, 255},  {30, 160, 40, 255}, {250, 250, 240, 255},
                       {20, 40, 180, 255}, {230, 200, 40, 255}, {120, 70, 30, 255}};
  TrueColourPicture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Integer division makes flat curved bands with hard edges: at x = 40, y = 10 it is (40 +
      // 30) / 17 = 4, which picks the blue ink. The modulus below must match the number of inks.
      const int band = (x * x / 40 + y * 3) / 17;
      Rgba ink = inks[band % 7];
      if ((x + y) % 23 == 0) ink = inks[0];  // outlines
      p.pixels.push_back(ink);
    }
  return p;
}

// A fixed palette of the kind a game ships: a 6 x 6 x 6 cube and a grey ramp.
std::array<Rgb, 256> GamePalette(int& count) {
  std::array<Rgb, 256> p{};
  // Entry 0 stays black and is never handed out as a colour, so filling starts at 1.
  int i = 1;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p[i++] = Rgb{static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                     static_cast<std::uint8_t>(b * 51)};
  // The cube takes entries 1 to 216 and these 39 greys take 217 to 255, the last being 6 + 38 *
  // 6.5 = 253, so the array is exactly full.
  for (int k = 0; k < 39; ++k) {
    const auto v = static_cast<std::uint8_t>(6 + k * 6.5);
    p[i++] = Rgb{v, v, v};
  }
  // This is one past the last used index, here 256, and not the number of usable colours, which is
  // 255.
  count = i;
  return p;
}

// Qt's conversion, given colours 1 .. count - 1 only, so that it too never takes 0.
std::vector<std::uint8_t> QtMap(const TrueColourPicture& picture, const std::array<Rgb, 256>& palette, int count,
                                Qt::ImageConversionFlags flags) {
  // QImage wraps these pixels without copying them, so the picture must outlive the image, and
  // Rgba must stay four bytes in the order r, g, b, a.
  QImage image(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height, picture.width * 4,
               QImage::Format_RGBA8888);
  QList<QRgb> table;
  for (int i = 1; i < count; ++i) table.append(qRgb(palette[i].r, palette[i].g, palette[i].b));
  const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, table, flags);
  std::vector<std::uint8_t> out;
  // Qt's index 0 stands for palette entry 1, so adding 1 returns to the palette's own numbering.
  // Reading through pixelIndex also avoids the padding Qt puts at the end of a row, as with a
  // width of 106.
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) out.push_back(static_cast<std::uint8_t>(indexed.pixelIndex(x, y) + 1));
  return out;
}

double Millis(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  struct Source {
    std::string name;
    TrueColourPicture picture;
  };
  const std::vector<Source> sources{{"photograph A, 320 × 240", Photograph(320, 240, 1)},
                                    {"photograph B, 106 × 98", Photograph(106, 98, 7)},
                                    {"drawing, 320 × 240", Drawing(320, 240)}};
  int gameCount = 0;
  const std::array<Rgb, 256> game = GamePalette(gameCount);
  std::printf("| picture | palette | Qt, nearest | Qt, diffused | ours, nearest | ours, diffused |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const Source& s : sources) {
    // The palette is made once per picture and outside the timed calls, so its cost is in none of
    // the figures.
    const sti::MadePalette made = sti::QuantisePalette({&s.picture});
    for (const bool own : {false, true}) {
      const std::array<Rgb, 256>& palette = own ? made.colours : game;
      const int count = own ? made.colourCount : gameCount;
      std::vector<std::uint8_t> qn, qd;
      base::Result<std::vector<std::uint8_t>> on = std::vector<std::uint8_t>{}, od = std::vector<std::uint8_t>{};
      // Qt's times include building its colour table and reading every index back out, as both
      // happen inside QtMap.
      const double tqn = Millis([&] { qn = QtMap(s.picture, palette, count, Qt::ThresholdDither | Qt::AvoidDither); });
      const double tqd = Millis([&] { qd = QtMap(s.picture, palette, count, Qt::DiffuseDither); });
      const double ton = Millis([&] { on = sti::MapToPalette(s.picture, palette, count, sti::Dither::None); });
      const double tod = Millis([&] { od = sti::MapToPalette(s.picture, palette, count, sti::Dither::Diffuse); });
      std::printf("| %s | %s | %.2f (%.1f ms) | %.2f (%.1f ms) | %.2f (%.1f ms) | %.2f (%.1f ms) |\n", s.name.c_str(),
                  own ? "made (median cut)" : "fixed (cube and greys)", sti::MeanColourError(s.picture, qn, palette),
                  tqn, sti::MeanColourError(s.picture, qd, palette), tqd, sti::MeanColourError(s.picture, *on, palette),
                  ton, sti::MeanColourError(s.picture, *od, palette), tod);
    }
  }
  return 0;
}
