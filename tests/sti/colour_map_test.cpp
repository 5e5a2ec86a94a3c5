#include "sti/colour_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <set>
#include <tuple>
#include <string>

namespace {

using sti::Dither;
using sti::Rgb;
using sti::Rgba;
using sti::TrueColourPicture;

// A photograph stand-in: smooth gradients in all three channels with a little noise, so
// that nearly every pixel has a colour of its own.
TrueColourPicture Photograph(int w = 96, int h = 80) {
  TrueColourPicture p{w, h, {}};
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 29) - 4;
      const auto c = [&](double v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v) + noise, 0, 255));
      };
      p.pixels.push_back(Rgba{c(255.0 * x / w), c(255.0 * y / h), c(128 + 100 * std::sin((x + y) / 9.0)), 255});
    }
  }
  return p;
}

// A drawing: a few flat colours in bands, black among them.
TrueColourPicture Drawing() {
  const Rgba inks[] = {
      {0, 0, 0, 255}, {200, 30, 30, 255}, {30, 160, 40, 255}, {250, 250, 240, 255}, {20, 40, 180, 255}};
  TrueColourPicture p{33, 17, {}};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.pixels.push_back(inks[(x / 4 + y / 3) % 5]);
  return p;
}

// A 6 x 6 x 6 colour cube behind colour 0, the way a game's own palette covers colours.
std::array<Rgb, 256> Cube() {
  std::array<Rgb, 256> p{};
  int i = 1;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p[i++] = Rgb{static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                     static_cast<std::uint8_t>(b * 51)};
  return p;
}

constexpr int kCubeCount = 217;

TEST(MapToPalette, TransparencyComesFromAlphaAloneAndNoColourPastTheCount) {
  // Colour 0 is black, as the transparent colour often is; 3 is a near-black. Colours past
  // the count match the pixels exactly and must never be taken.
  std::array<Rgb, 256> palette{};
  palette[1] = {250, 250, 250};
  palette[2] = {200, 0, 0};
  palette[3] = {10, 10, 10};
  palette[4] = {0, 0, 0};    // past the count
  palette[5] = {201, 0, 0};  // past the count
  const TrueColourPicture picture{4,
                                  2,
                                  {{0, 0, 0, 255},
                                   {0, 0, 0, 128},
                                   {0, 0, 0, 127},
                                   {201, 0, 0, 0},
                                   {201, 0, 0, 255},
                                   {255, 255, 255, 200},
                                   {9, 9, 9, 255},
                                   {90, 90, 90, 1}}};
  for (const Dither dither : {Dither::None, Dither::Diffuse}) {
    SCOPED_TRACE(dither == Dither::None ? "nearest" : "diffused");
    const auto got = sti::MapToPalette(picture, palette, 4, dither);
    ASSERT_TRUE(got.ok()) << got.status().Describe();
    const std::vector<std::uint8_t> want{3, 3, 0, 0, 2, 1, 3, 0};
    EXPECT_EQ(*got, want);
  }
}

int Distance2(const Rgba& p, const Rgb& c) {
  return (p.r - c.r) * (p.r - c.r) + (p.g - c.g) * (p.g - c.g) + (p.b - c.b) * (p.b - c.b);
}

TEST(MapToPalette, KeepsTheErrorSmallOnPhotographsAndDrawings) {
  for (const TrueColourPicture& picture : {Photograph(), Drawing()}) {
    SCOPED_TRACE(picture.width);
    // Without diffusion every pixel takes a colour as near as any of 1..216; in a cube of
    // step 51 none is farther than 44.2 away.
    const auto nearest = sti::MapToPalette(picture, Cube(), kCubeCount, Dither::None);
    ASSERT_TRUE(nearest.ok());
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
      int best = 1 << 30;
      for (int c = 1; c < kCubeCount; ++c) best = std::min(best, Distance2(picture.pixels[i], Cube()[c]));
      ASSERT_EQ(Distance2(picture.pixels[i], Cube()[(*nearest)[i]]), best) << i;
      ASSERT_LE(best, 44 * 44 + 88);
    }
    EXPECT_LT(sti::MeanColourError(picture, *nearest, Cube()), 28.0);
    // Diffusion trades a little of each pixel's error for truer areas.
    const auto diffused = sti::MapToPalette(picture, Cube(), kCubeCount, Dither::Diffuse);
    ASSERT_TRUE(diffused.ok());
    EXPECT_LT(sti::MeanColourError(picture, *diffused, Cube()), 36.0);
    for (std::uint8_t index : *diffused) ASSERT_NE(index, 0);
  }
}

TEST(MapToPalette, DiffusionKeepsTheMeanOfAnArea) {
  // Mid grey with only black and white to take: the nearest colour turns it all white (or
  // all black); diffusion mixes the two in the right share.
  std::array<Rgb, 256> palette{};
  palette[1] = {0, 0, 0};
  palette[2] = {255, 255, 255};
  const TrueColourPicture grey{40, 40, std::vector<Rgba>(1600, Rgba{100, 100, 100, 255})};
  const auto mean = [&](Dither dither) {
    const auto got = sti::MapToPalette(grey, palette, 3, dither);
    double sum = 0;
    for (std::uint8_t i : *got) sum += palette[i].r;
    return sum / static_cast<double>(got->size());
  };
  EXPECT_EQ(mean(Dither::None), 0.0);
  EXPECT_NEAR(mean(Dither::Diffuse), 100.0, 4.0);
}

TEST(MapToPalette, RefusesAPaletteWithoutAnOpaqueColourOrAWrongSize) {
  const TrueColourPicture one{1, 1, {Rgba{}}};
  for (const int count : {0, 1, 257}) {
    EXPECT_EQ(sti::MapToPalette(one, Cube(), count, Dither::None).status().kind(), base::ErrorKind::InvalidArgument)
        << count;
  }
  const TrueColourPicture wrong{2, 2, {Rgba{}}};
  EXPECT_EQ(sti::MapToPalette(wrong, Cube(), 10, Dither::None).status().kind(), base::ErrorKind::InvalidArgument);
}

TEST(QuantisePalette, KeepsTheColoursOfADrawingExactly) {
  TrueColourPicture drawing = Drawing();
  drawing.pixels[0].a = 0;  // a hole with a colour of its own, which gets no entry
  drawing.pixels[0].r = 77;
  const sti::MadePalette made = sti::QuantisePalette({&drawing});
  EXPECT_EQ(made.colourCount, 6);
  EXPECT_EQ(made.colours[0], (Rgb{0, 0, 0}));
  std::set<std::tuple<int, int, int>> inks;
  for (int i = 1; i < made.colourCount; ++i) inks.insert({made.colours[i].r, made.colours[i].g, made.colours[i].b});
  EXPECT_EQ(inks.count({77, 0, 0}), 0u);
  const auto mapped = sti::MapToPalette(drawing, made.colours, made.colourCount, Dither::None);
  ASSERT_TRUE(mapped.ok());
  EXPECT_EQ(sti::MeanColourError(drawing, *mapped, made.colours), 0.0);
  EXPECT_EQ((*mapped)[0], 0);
  // Black stays a colour of its own, never the hole.
  EXPECT_NE((*mapped)[4], 0);
}

TEST(QuantisePalette, MakesAPaletteThatBeatsAFixedOneOnAPhotograph) {
  const auto photo = Photograph();
  const sti::MadePalette made = sti::QuantisePalette({&photo});
  EXPECT_EQ(made.colourCount, 256);
  EXPECT_EQ(sti::QuantisePalette({&photo}).colours, made.colours) << "the same pictures, the same palette";
  const auto mapped = sti::MapToPalette(photo, made.colours, made.colourCount, Dither::None);
  const auto cube = sti::MapToPalette(photo, Cube(), kCubeCount, Dither::None);
  const double madeError = sti::MeanColourError(photo, *mapped, made.colours);
  EXPECT_LT(madeError, 16.0);
  EXPECT_LT(madeError, sti::MeanColourError(photo, *cube, Cube()));
  // An image of fewer colours gets no more than it holds.
  const sti::MadePalette few = sti::QuantisePalette({&photo}, 15);
  EXPECT_EQ(few.colourCount, 16);
  for (std::size_t i = 16; i < 256; ++i) ASSERT_EQ(few.colours[i], (Rgb{})) << i;
}

}  // namespace
