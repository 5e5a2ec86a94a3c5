#include "sti/import.h"

#include <gtest/gtest.h>

#include <string>

#include "sti_builder.h"
#include "support/archive_builder.h"

namespace {

using base::ErrorKind;
using sti::Rgb;
using sti::Rgba;
using sti::TrueColourPicture;
using stitest::Bytes;

// A palette none of whose colours a test picture holds: a made colour always shows.
std::array<Rgb, 256> Marked() {
  std::array<Rgb, 256> p{};
  for (int i = 0; i < 256; ++i) p[i] = {static_cast<std::uint8_t>(i), 7, 7};
  return p;
}

// Three flat colours with a transparent column at the left.
TrueColourPicture ThreeColours(int w = 9, int h = 4) {
  const Rgba inks[] = {{200, 30, 30, 255}, {30, 160, 40, 255}, {20, 40, 180, 255}};
  TrueColourPicture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.pixels.push_back(x == 0 ? Rgba{9, 9, 9, 0} : inks[(x + y) % 3]);
  return p;
}

TrueColourPicture AllTransparent() { return {3, 2, std::vector<Rgba>(6, Rgba{50, 50, 50, 10})}; }

TrueColourPicture Gradient() {
  TrueColourPicture p{64, 8, {}};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x) p.pixels.push_back(Rgba{static_cast<std::uint8_t>(x * 4), 0, 0, 255});
  return p;
}

// Every choice the two programs make: an image's palette kept (k2tool's --palette-from,
// the window's default), a palette made over an image's own for its one frame (the
// window), a palette made from nothing (k2tool's --quantise); and what leaves no colour.
TEST(ImportColours, ThePicturesTakeTheColoursChosen) {
  struct Case {
    const char* what;
    std::vector<TrueColourPicture> pictures;
    int count;
    bool make;
    ErrorKind kind;
    int madeCount;  // the colours the frames may use
    bool exact;     // every opaque pixel keeps its colour
  };
  const Case cases[] = {
      {"kept, 200 colours", {ThreeColours()}, 200, false, ErrorKind::None, 200, false},
      {"made over an image's 50", {ThreeColours()}, 50, true, ErrorKind::None, 4, true},
      {"made over 2: one colour for all", {ThreeColours()}, 2, true, ErrorKind::None, 2, false},
      {"made for two pictures from 256", {ThreeColours(), ThreeColours(5, 5)}, 256, true, ErrorKind::None, 4, true},
      {"made for a picture without opaque pixels", {AllTransparent()}, 256, true, ErrorKind::None, 2, true},
      {"kept, only the transparent colour", {ThreeColours()}, 1, false, ErrorKind::InvalidArgument, 0, false},
      {"made, only the transparent colour", {ThreeColours()}, 1, true, ErrorKind::InvalidArgument, 0, false},
      {"kept, no colours", {ThreeColours()}, 0, false, ErrorKind::InvalidArgument, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sti::ImportColours colours;
    colours.palette = {Marked(), c.count};
    colours.makePalette = c.make;
    const auto imported = sti::MapPictures(c.pictures, colours);
    ASSERT_EQ(imported.status().kind(), c.kind) << imported.status().Describe();
    if (!imported.ok()) continue;
    EXPECT_EQ(imported->madePalette, c.make);
    EXPECT_EQ(imported->palette.count, c.madeCount);
    // Colour 0 and the colours past those made are the image's as they were.
    EXPECT_EQ(imported->palette.colours[0], Marked()[0]);
    for (std::size_t i = static_cast<std::size_t>(c.make ? c.madeCount : 0); i < 256; ++i)
      ASSERT_EQ(imported->palette.colours[i], Marked()[i]) << "colour " << i;
    ASSERT_EQ(imported->frames.size(), c.pictures.size());
    for (std::size_t k = 0; k < c.pictures.size(); ++k) {
      const TrueColourPicture& picture = c.pictures[k];
      const sti::FrameToWrite& frame = imported->frames[k];
      ASSERT_EQ(frame.width, picture.width);
      ASSERT_EQ(frame.height, picture.height);
      ASSERT_EQ(frame.pixels.size(), picture.pixels.size());
      for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const Rgba& p = picture.pixels[i];
        const std::uint8_t index = frame.pixels[i];
        ASSERT_LT(index, c.madeCount);
        ASSERT_EQ(index == 0, p.a < sti::kOpaqueAlpha) << "pixel " << i;
        if (c.exact && index != 0) {
          ASSERT_EQ(imported->palette.colours[index], (Rgb{p.r, p.g, p.b})) << "pixel " << i;
        }
      }
    }
  }
}

TEST(ImportColours, DitheringIsTheCallersChoice) {
  sti::ImportColours colours;
  colours.palette.colours[1] = {0, 0, 0};
  colours.palette.colours[2] = {255, 0, 0};
  colours.palette.count = 3;
  const auto plain = sti::MapPictures({Gradient()}, colours);
  colours.dither = sti::Dither::Diffuse;
  const auto diffused = sti::MapPictures({Gradient()}, colours);
  ASSERT_TRUE(plain.ok() && diffused.ok());
  // Plain mapping cuts the gradient at its middle; diffusion mixes the two colours there.
  const auto& row = plain->frames[0].pixels;
  EXPECT_EQ(std::count(row.begin(), row.begin() + 64, 1), 32);
  EXPECT_NE(diffused->frames[0].pixels, plain->frames[0].pixels);
}

// What a picture in place of the first frame needs of the image it goes into.
TEST(ImportTarget, TheFirstFrameAndWhetherItsPaletteIsItsOwn) {
  const sti::FrameToWrite small{5, 3, Bytes(15, 1)}, other{2, 2, Bytes(4, 2)};
  struct Case {
    const char* what;
    Bytes image;
    ErrorKind kind;
    int count;
    bool mayMake;
  };
  stitest::StiBuilder fewColours;
  fewColours.colourCount = 1;
  fewColours.Frame(5, 3, {0x85, 0, 0x85, 0, 0x85, 0});
  stitest::StiBuilder notCoded;
  notCoded.flags = 4;
  notCoded.Frame(5, 3, {});
  Bytes cut = *sti::EncodeSti(Marked(), {small});
  cut.resize(840);
  const Case cases[] = {
      {"one frame", *sti::EncodeSti(Marked(), {small}), ErrorKind::None, 256, true},
      {"two frames share the palette", *sti::EncodeSti(Marked(), {small, other}), ErrorKind::None, 256, false},
      {"no colour but the transparent one", fewColours.Build(), ErrorKind::None, 1, false},
      {"frames not run-length coded", notCoded.Build(), ErrorKind::InvalidArgument, 0, false},
      {"cut short", cut, ErrorKind::Damaged, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto target = sti::ReadImportTarget(c.image);
    ASSERT_EQ(target.status().kind(), c.kind) << target.status().Describe();
    if (!target.ok()) continue;
    EXPECT_EQ(target->width, 5);
    EXPECT_EQ(target->height, 3);
    EXPECT_EQ(target->palette.count, c.count);
    EXPECT_EQ(target->mayMakePalette, c.mayMake);
    if (c.count == 256) {
      EXPECT_EQ(target->palette.colours, Marked());
    }
  }
}

// The new frame goes in; a made palette changes colours 1 to count - 1 and no other byte
// of the palette, a kept one none at all.
TEST(ImportTarget, ReplacingTheFirstFrameWritesOnlyTheColoursMade) {
  const Bytes old = *sti::EncodeSti(Marked(), {sti::FrameToWrite{5, 3, Bytes(15, 1)}});
  for (bool make : {false, true}) {
    SCOPED_TRACE(make ? "made" : "kept");
    const auto target = sti::ReadImportTarget(old);
    ASSERT_TRUE(target.ok());
    sti::ImportColours colours;
    colours.palette = target->palette;
    colours.makePalette = make;
    const auto imported = sti::MapPictures({ThreeColours()}, colours);
    ASSERT_TRUE(imported.ok());
    const auto replaced = sti::ReplaceFirstFrame(old, *imported);
    ASSERT_TRUE(replaced.ok()) << replaced.status().Describe();
    const auto back = sti::DecodeFrameFromMemory(replaced->data(), replaced->size(), 1);
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back->frame.width, 9);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 9; ++x) ASSERT_EQ(back->frame.At(x, y), imported->frames[0].pixels[y * 9 + x]);
    const std::size_t madeEnd = make ? 64 + 3 * 4 : 64 + 3;
    EXPECT_TRUE(std::equal(old.begin() + 64, old.begin() + 67, replaced->begin() + 64));
    EXPECT_TRUE(std::equal(old.begin() + static_cast<std::ptrdiff_t>(madeEnd), old.begin() + 832,
                           replaced->begin() + static_cast<std::ptrdiff_t>(madeEnd)));
    EXPECT_EQ(back->frame.colours, imported->palette.colours);
  }
  sti::ImportedFrames two;
  two.palette = {Marked(), 256};
  two.frames = {sti::FrameToWrite{1, 1, {1}}, sti::FrameToWrite{1, 1, {2}}};
  EXPECT_EQ(sti::ReplaceFirstFrame(old, two).status().kind(), ErrorKind::InvalidArgument);
}

}  // namespace

namespace {

// Each file's first two bytes give its picture's size; a third byte makes it undecodable.
base::Result<TrueColourPicture> FakeDecode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != 2) return base::Status::Fail(ErrorKind::InvalidArgument, base::Reason::PictureUnreadable);
  return ThreeColours(bytes[0], bytes[1]);
}

}  // namespace

// The one import behind both programs: every file read before any is decoded, a picture
// fitted only when asked, the colours asked for only once all are read, and the step that
// failed told with the file it failed on.
TEST(ImportPictures, ReadsDecodesFitsAndMapsInThatOrder) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "a", Bytes{9, 4});
  testsupport::WriteFile(dir / "b", Bytes{5, 5});
  testsupport::WriteFile(dir / "bad", Bytes{5, 5, 5});
  struct Case {
    const char* what;
    std::vector<std::string> files;
    bool giveColours;
    int paletteCount;
    sti::ImportStep step;
    std::size_t picture;
  };
  const Case cases[] = {
      {"two pictures, the second fitted", {"a", "b"}, true, 256, sti::ImportStep::Done, 0},
      {"a file missing after one that cannot be decoded", {"bad", "none"}, true, 256, sti::ImportStep::ReadFile, 1},
      {"a picture that cannot be decoded", {"a", "bad"}, true, 256, sti::ImportStep::ReadPicture, 1},
      {"no colours given", {"a"}, false, 256, sti::ImportStep::Colours, 0},
      {"no colour for an opaque pixel", {"a"}, true, 1, sti::ImportStep::Map, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<int, int>> fitted;
    int coloursAsked = 0;
    sti::ImportRequest request;
    for (const std::string& f : c.files) request.files.push_back(dir / f);
    request.steps.decode = FakeDecode;
    request.steps.fit = [&](const TrueColourPicture& p, int w, int h) -> base::Result<TrueColourPicture> {
      fitted.push_back({p.width, p.height});
      return ThreeColours(w, h);
    };
    request.fitTo = [](const TrueColourPicture& p) -> std::optional<std::pair<int, int>> {
      if (p.width == 9) return std::nullopt;
      return std::pair{7, 3};
    };
    request.colours = [&]() -> std::optional<sti::ImportColours> {
      ++coloursAsked;
      if (!c.giveColours) return std::nullopt;
      sti::ImportColours colours;
      colours.palette.colours = Marked();
      colours.palette.count = c.paletteCount;
      return colours;
    };
    const sti::ImportOutcome out = sti::ImportPictures(request);
    EXPECT_EQ(out.step, c.step);
    if (c.step == sti::ImportStep::ReadFile || c.step == sti::ImportStep::ReadPicture) {
      EXPECT_EQ(out.picture, c.picture);
      EXPECT_FALSE(out.status.ok());
      EXPECT_EQ(coloursAsked, 0);
    }
    if (c.step == sti::ImportStep::Map) {
      EXPECT_FALSE(out.status.ok());
    }
    if (c.step != sti::ImportStep::Done) continue;
    EXPECT_EQ(coloursAsked, 1);
    EXPECT_EQ(fitted, (std::vector<std::pair<int, int>>{{5, 5}}));
    ASSERT_EQ(out.imported.frames.size(), 2u);
    EXPECT_EQ(out.imported.frames[0].width, 9);
    EXPECT_EQ(out.imported.frames[1].width, 7);
    EXPECT_EQ(out.imported.frames[1].height, 3);
  }
}
