/*
 * Runs the k2tool program on small files built in a scratch folder and checks its exit code, its
 * messages and the files it leaves. Sample frames and colours are encoded to an STI image, the
 * tool exports or imports it, and the result is decoded or compared byte for byte. Most failure
 * tests look for exit code 1 and no output file, while bad usage gives 2. The picture tests are
 * compiled only with K2TOOL_WITH_PICTURES, and those about the separately loaded module also need
 * K2TOOL_PICTURE_MODULE. Relative names in the commands refer to the scratch folder, so inputs
 * must be written there before the tool runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "cli/tool_runner.h"
#include "sti/colour_map.h"
#include "sti/decoder.h"
#include "sti/sti_builder.h"
#include "sti/writer.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ArchiveBuilder;
using testsupport::Bytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Frames of odd widths (so rows are padded) with transparent and literal runs.
std::vector<sti::FrameToWrite> Frames() {
  std::vector<sti::FrameToWrite> frames;
  for (const auto& [w, h] : {std::pair{7, 5}, std::pair{13, 3}}) {
    sti::FrameToWrite f{w, h, {}};
    // Row by row from the top, with each index below 20 so that it has an entry in FewColours. In
    // the first frame row 0 is 0, 3, 6, 9, 12, 15, 18, and row 1 reaches the transparent 0 again
    // at x = 5, as 15 + 5 = 20.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) f.pixels.push_back(static_cast<std::uint8_t>((x * 3 + y * 5) % 20));
    frames.push_back(f);
  }
  return frames;
}

// Few colours set and the rest black: a writer that trims the table would lose them.
std::array<sti::Rgb, 256> FewColours() {
  std::array<sti::Rgb, 256> p{};
  // The factors keep each channel within a byte: entry 0 is (0, 255, 0) and entry 19 is (228, 65,
  // 133). Entries 20 to 255 stay black from the value initialisation.
  for (int i = 0; i < 20; ++i)
    p[i] = {static_cast<std::uint8_t>(i * 12), static_cast<std::uint8_t>(255 - i * 10),
            static_cast<std::uint8_t>(i * 7)};
  return p;
}

// The result is unwrapped at once, so pass only frames and colours that the writer accepts.
Bytes Sti(const std::array<sti::Rgb, 256>& palette, const std::vector<sti::FrameToWrite>& frames) {
  return *sti::EncodeSti(palette, frames);
}

// ToolTest supplies the scratch folder `dir` and the `Tool` runner; the second base makes the
// class usable with TEST_F.
class StiCommands : public clitest::ToolTest, public ::testing::Test {};

TEST_F(StiCommands, InfoGivesFramesFlagsColoursAndSizes) {
  const Bytes image = Sti(FewColours(), Frames());
  WriteFile(dir / "two.sti", image);
  auto o = Tool({"sti", "info", "two.sti"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "frames: 2\nflags: 41\ncolours: 256\nframe 1: 7x5\nframe 2: 13x3\n");

  // The image is not the first member, so reading from the start of the archive would not find it.
  // The lookups below differ from the stored names in letter case and must still match. In the
  // escaped name, the backslash after \x1B also ends the hex escape, so the digits 02 are not
  // drawn into it.
  WriteFile(dir / "faces.slf",
            ArchiveBuilder{}.Add("x", {1, 2, 3}).Add("BIGFACES\\02.sti", image).Add("esc\x1B\\02.sti", image).Build());
  EXPECT_EQ(Tool({"sti", "info", "bigfaces\\02.STI", "--from", "faces.slf"}).out, o.out);
  // A member's name as slf list shows it.
  EXPECT_EQ(Tool({"sti", "info", "ESC␛\\02.sti", "--from", "faces.slf"}).out, o.out);

  // A header count of 0 still means one frame to the decoder.
  stitest::StiBuilder zero;
  zero.headerFrameCount = 0;
  zero.colourCount = 16;
  zero.flags = 4;
  // Each row is one run byte, 0x80 plus the width, followed by a 0 that ends the row. Three pixels
  // give 0x83 0x00, and two rows need the pair twice.
  zero.Frame(3, 2, {0x83, 0x00, 0x83, 0x00});
  WriteFile(dir / "zero.sti", zero.Build());
  EXPECT_EQ(Tool({"sti", "info", "zero.sti"}).out, "frames: 1\nflags: 4\ncolours: 16\nframe 1: 3x2\n");
}

TEST_F(StiCommands, InfoOnWhatCannotBeFoundFails) {
  WriteFile(dir / "faces.slf", ArchiveBuilder{}.Add("x", {1}).Build());
  auto o = Tool({"sti", "info", "none.sti"});
  EXPECT_EQ(o.code, 1);
  // rfind with position 0 can match only at the very start, so this tests the prefix and leaves
  // the rest of the message free.
  EXPECT_EQ(o.err.rfind("Невозможно открыть файл: ", 0), 0u) << o.err;
  o = Tool({"sti", "info", "02.sti", "--from", "faces.slf"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err.rfind("Файл не найден в архиве: ", 0), 0u) << o.err;
}

#ifdef K2TOOL_WITH_PICTURES

// Picks the source palette of a round trip: the first value uses FewColours, the other two use
// Greys in one direction or the other.
enum class Palette { kColours, kGreysDown, kGreysUp };

// Only greys: from white down, or colour i = grey i, which an image library may take for
// a grey picture with no table at all.
std::array<sti::Rgb, 256> Greys(bool up) {
  std::array<sti::Rgb, 256> p{};
  for (int i = 0; i < 256; ++i) {
    // Both directions stay within 0 to 255. Entry 10 is grey 10 when going up and grey 245 when
    // going down.
    const auto v = static_cast<std::uint8_t>(up ? i : 255 - i);
    p[i] = {v, v, v};
  }
  return p;
}

// The extension carries its leading dot: the test appends it to a file stem, and the test name
// drops its first character.
struct RoundTrip {
  const char* extension;
  Palette palette;
};

// The leading underscore joins the text to the extension, giving names such as png_greys_up. Test
// names may hold only letters, digits and underscores, and must be unique in the suite.
const char* PaletteName(Palette p) {
  switch (p) {
    case Palette::kColours:
      return "_colours";
    case Palette::kGreysDown:
      return "_greys_down";
    default:
      return "_greys_up";
  }
}

class PictureRoundTrip : public clitest::ToolTest, public ::testing::TestWithParam<RoundTrip> {};

// Export each frame, import the pictures again: the same pixels and the same 256 colours.
TEST_P(PictureRoundTrip, GivesBackThePixelsAndThePalette) {
  const std::string ext = GetParam().extension;
  const Palette palette = GetParam().palette;
  const Bytes source = Sti(palette == Palette::kColours ? FewColours() : Greys(palette == Palette::kGreysUp), Frames());
  WriteFile(dir / "src.sti", source);
  // Without --frame the first frame is exported; the later comparison with frame 1 of the source
  // relies on that.
  ASSERT_EQ(Tool({"sti", "export", "src.sti", "f1" + ext}).code, 0);
  const auto o = Tool({"sti", "export", "src.sti", "f2" + ext, "--frame", "2"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "");

  // The round trip alone would not show that the picture file itself is paletted, so the raw
  // header is checked too. Frame 2 is used because its width of 13 differs from frame 1's 7, which
  // also shows that --frame was obeyed.
  const Bytes f2 = ReadFile(dir / ("f2" + ext));
  if (ext == ".bmp" || ext == ".BMP") {
    // A BMP starts with a 14-byte file header and a 40-byte information header, 54 in all. The
    // width is at offset 18 and the bits per pixel at 28.
    ASSERT_GT(f2.size(), 54u);
    EXPECT_EQ(f2[0], 'B');
    EXPECT_EQ(f2[28], 8) << "bits per pixel";
    EXPECT_EQ(testsupport::GetI32(f2, 18), 13);
  } else {
    // A PNG has an 8-byte signature, then 8 bytes of chunk length and type, so IHDR data begins at
    // 16. Width and height take 8 bytes, which puts the bit depth at 24 and the colour type at 25.
    ASSERT_GT(f2.size(), 26u);
    EXPECT_EQ(f2[1], 'P');
    EXPECT_EQ(f2[24], 8) << "bit depth";
    EXPECT_EQ(f2[25], 3) << "colour type: palette";
  }

  // The last name is the output, and the pictures before it become frames in the order given.
  // Swapping them would break the comparison by frame number below.
  ASSERT_EQ(Tool({"sti", "import", "f1" + ext, "f2" + ext, "back.sti"}).code, 0);
  const Bytes back = ReadFile(dir / "back.sti");
  // Frames are counted from 1 here, as in the tool's --frame option. Both sides go through the
  // same decoder, so the check is on pixels and colours and not on how the runs were encoded.
  for (int frame = 1; frame <= 2; ++frame) {
    const auto want = sti::DecodeFrameFromMemory(source.data(), source.size(), frame);
    const auto got = sti::DecodeFrameFromMemory(back.data(), back.size(), frame);
    ASSERT_TRUE(got.ok()) << got.status().Describe();
    EXPECT_EQ(got->frameCount, 2);
    EXPECT_EQ(got->frame.width, want->frame.width);
    EXPECT_EQ(got->frame.height, want->frame.height);
    EXPECT_EQ(got->frame.pixels, want->frame.pixels) << "frame " << frame;
    EXPECT_EQ(got->frame.colours, want->frame.colours);
  }
}

INSTANTIATE_TEST_SUITE_P(K2tool, PictureRoundTrip,
                         ::testing::Values(RoundTrip{".png", Palette::kColours}, RoundTrip{".bmp", Palette::kColours},
                                           RoundTrip{".png", Palette::kGreysDown},
                                           RoundTrip{".BMP", Palette::kGreysDown}, RoundTrip{".png", Palette::kGreysUp},
                                           RoundTrip{".bmp", Palette::kGreysUp}),
                         [](const auto& info) {
                           // Skips the dot, which a test name may not contain: ".BMP" with greys
                           // down becomes BMP_greys_down.
                           return std::string(info.param.extension + 1) + PaletteName(info.param.palette);
                         });

TEST_F(StiCommands, ExportFromAnArchiveMemberEqualsTheLooseExport) {
  const Bytes image = Sti(FewColours(), Frames());
  WriteFile(dir / "src.sti", image);
  // Gun01.sti holds two bytes that are no image, so taking the first member instead of the named
  // one makes the export fail. The command also spells the wanted name in another letter case.
  WriteFile(dir / "items.slf", ArchiveBuilder{}.Add("Gun01.sti", {9, 9}).Add("Gun57.sti", image).Build());
  ASSERT_EQ(Tool({"sti", "export", "gun57.STI", "a.png", "--from", "items.slf", "--frame", "2"}).code, 0);
  ASSERT_EQ(Tool({"sti", "export", "src.sti", "b.png", "--frame", "2"}).code, 0);
  EXPECT_EQ(ReadFile(dir / "a.png"), ReadFile(dir / "b.png"));
}

#ifndef _WIN32
TEST_F(StiCommands, ExportedAndImportedFilesHaveTheModeTheUmaskLeaves) {
  WriteFile(dir / "src.sti", Sti(FewColours(), Frames()));
  // A new file asks for 0666 and the umask removes bits from it: 0077 leaves 0600, and 0002 leaves
  // 0664. A tool that moves a private work file into place without adjusting its mode would fail
  // the second case.
  for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{0077, 0600}, {0002, 0664}}) {
    SCOPED_TRACE(mask);
    // The mask in decimal names the files, 63 for octal 0077 and 2 for 0002. Each pass therefore
    // creates new files and cannot inherit the mode of an earlier one.
    const std::string n = std::to_string(mask);
    clitest::UmaskScope scope(mask);
    ASSERT_EQ(Tool({"sti", "export", "src.sti", n + ".png"}).code, 0);
    ASSERT_EQ(Tool({"sti", "import", n + ".png", n + ".sti"}).code, 0);
    EXPECT_EQ(clitest::ModeOf(dir / (n + ".png")), mode);
    EXPECT_EQ(clitest::ModeOf(dir / (n + ".sti")), mode);
  }
}
#endif

// One refused export: `what` becomes part of the test name, so it may hold only letters, digits
// and underscores, and `args` is the whole command line.
struct ExportRefusal {
  const char* what;
  std::vector<std::string> args;
};

class ExportFailure : public clitest::ToolTest, public ::testing::TestWithParam<ExportRefusal> {};

// Every case gets the same set of input files and differs only in its arguments. The cases write
// to out.png or out.gif; one with another output name needs its own check at the end.
TEST_P(ExportFailure, WritesNothing) {
  WriteFile(dir / "two.sti", Sti(FewColours(), Frames()));
  stitest::StiBuilder hidden;
  hidden.flags = 4;
  hidden.Frame(3, 1, {0x83, 0x00});
  WriteFile(dir / "flags4.sti", hidden.Build());
  stitest::StiBuilder odd;
  odd.flags = 7;
  odd.Frame(3, 1, {0x83, 0x00});
  WriteFile(dir / "flags7.sti", odd.Build());
  WriteFile(dir / "items.slf", ArchiveBuilder{}.Add("Gun01.sti", {9, 9}).Build());

  const auto o = Tool(GetParam().args);
  EXPECT_EQ(o.code, 1) << o.err;
  // The first newline is also the last character, so a message takes exactly one line. Later tests
  // use the same check.
  EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
  EXPECT_FALSE(fs::exists(dir / "out.png"));
  EXPECT_FALSE(fs::exists(dir / "out.gif"));
}

// The frame cases sit just outside the valid range: two.sti has frames 1 and 2, so 0 and 3 are
// refused. The archive holds Gun01.sti but not Gun02.sti.
INSTANTIATE_TEST_SUITE_P(
    K2tool, ExportFailure,
    ::testing::Values(ExportRefusal{"flags_4", {"sti", "export", "flags4.sti", "out.png"}},
                      ExportRefusal{"flags_7", {"sti", "export", "flags7.sti", "out.png"}},
                      ExportRefusal{"frame_past_the_end", {"sti", "export", "two.sti", "out.png", "--frame", "3"}},
                      ExportRefusal{"frame_0", {"sti", "export", "two.sti", "out.png", "--frame", "0"}},
                      ExportRefusal{"missing_file", {"sti", "export", "none.sti", "out.png"}},
                      ExportRefusal{"missing_member", {"sti", "export", "Gun02.sti", "out.png", "--from", "items.slf"}},
                      ExportRefusal{"unknown_format", {"sti", "export", "two.sti", "out.gif"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(StiCommands, ImportRefusesWhatIsNotAPalettePicture) {
  // A 2 x 1 BMP of 24-bit colours.
  Bytes bmp(54 + 8, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  // The header fields in order: file size 62, start of the pixel data 54, information header size
  // 40, width 2, height 1, one plane, 24 bits per pixel. The picture is valid, so the refusal must
  // come from its lack of a palette.
  testsupport::PutI32(bmp, 2, static_cast<std::int32_t>(bmp.size()));
  testsupport::PutI32(bmp, 10, 54);
  testsupport::PutI32(bmp, 14, 40);
  testsupport::PutI32(bmp, 18, 2);
  testsupport::PutI32(bmp, 22, 1);
  bmp[26] = 1;
  bmp[28] = 24;
  WriteFile(dir / "rgb.bmp", bmp);
  WriteFile(dir / "text.png", {'n', 'o', 't'});
  WriteFile(dir / "two.sti", Sti(FewColours(), Frames()));
  ASSERT_EQ(Tool({"sti", "export", "two.sti", "whole.png"}).code, 0);
  const Bytes whole = ReadFile(dir / "whole.png");
  WriteFile(dir / "cut.png", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)));
  // Whole, but its image data is no zlib stream.
  Bytes damaged = whole;
  // Searches for the four letters without the literal's closing zero. The iterator then points at
  // the chunk type, so idat[4] is the first byte of the chunk's data, where the zlib header names
  // its compression method; 0 is not a method zlib knows.
  const auto idat = std::search(damaged.begin(), damaged.end(), std::begin("IDAT"), std::end("IDAT") - 1);
  ASSERT_NE(idat, damaged.end());
  idat[4] = 0;
  WriteFile(dir / "damaged.png", damaged);
  // A BMP that ends before its last rows.
  ASSERT_EQ(Tool({"sti", "export", "two.sti", "whole.bmp"}).code, 0);
  const Bytes wholeBmp = ReadFile(dir / "whole.bmp");
  // The exported frame is 7 pixels wide, stored as 8 bytes a row, so dropping 10 bytes removes one
  // whole row and part of another while the headers stay intact.
  WriteFile(dir / "cut.bmp", Bytes(wholeBmp.begin(), wholeBmp.end() - 10));
  // none.png is never written and stands for a missing input. All the inputs share one output
  // name, so the absence of out.sti is checked after each run.
  for (const char* input : {"rgb.bmp", "text.png", "cut.png", "damaged.png", "cut.bmp", "none.png"}) {
    const auto o = Tool({"sti", "import", input, "out.sti"});
    EXPECT_EQ(o.code, 1) << input;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    EXPECT_FALSE(fs::exists(dir / "out.sti")) << input;
  }
}


// An RGBA PNG, its image data in stored (uncompressed) deflate blocks, as any program may
// write one; pixels rows top-down.
Bytes RgbaPng(int w, int h, const std::vector<sti::Rgba>& px) {
  // PNG stores its numbers high byte first: 520 is written as 00 00 02 08. The Adler-32 sum at the
  // end of the zlib data uses the same order, but the stored-block lengths do not.
  const auto be32 = [](Bytes& b, std::uint32_t v) {
    for (int k = 3; k >= 0; --k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  // CRC-32 worked out bit by bit without a table. The term 0u - (c & 1u) is all ones when the low
  // bit is set and zero otherwise, so the polynomial is applied only when a 1 is shifted out.
  const auto crc = [](const Bytes& b, std::size_t from) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < b.size(); ++i) {
      c ^= b[i];
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The length counts the data alone, while the checksum covers the type and the data. That is why
  // `start` is taken after the length has been written.
  const auto chunk = [&](const char* type, const Bytes& data) {
    be32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    be32(png, crc(png, start));
  };
  Bytes ihdr;
  be32(ihdr, static_cast<std::uint32_t>(w));
  be32(ihdr, static_cast<std::uint32_t>(h));
  // 8 bits per channel, colour type 6 (RGBA), then the standard compression and filter methods and
  // no interlacing.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", ihdr);
  Bytes raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < w; ++x) {
      const sti::Rgba& p = px[static_cast<std::size_t>(y) * w + x];
      raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
    }
  }
  Bytes z{0x78, 0x01};
  // A stored block holds at most 65535 bytes, so longer data is split. The `at == 0` part lets
  // empty data still produce one final block of length 0, which a deflate stream needs.
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    // The first byte is 1 on the last block and 0 before it; then come the length and its
    // complement, low byte first. The 16 x 8 photo has 8 * (1 + 64) = 520 bytes, so its only block
    // starts 01 08 02 F7 FD.
    z.push_back(at + n >= raw.size() ? 1 : 0);
    z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(~n),
                       static_cast<std::uint8_t>(~n >> 8)});
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    if (n == 0) break;
  }
  // Adler-32 over the uncompressed bytes, filter bytes included: `a` sums the bytes starting from
  // 1 and `b` sums the values of `a`, both modulo 65521. The result holds `b` in its upper half.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, b << 16 | a);
  chunk("IDAT", z);
  chunk("IEND", {});
  return png;
}

// 16 x 8: a colour gradient, its left column transparent (alpha 0 and 127), one pixel of
// pure black with alpha 128 at (5, 3).
std::vector<sti::Rgba> Photo() {
  std::vector<sti::Rgba> px;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      sti::Rgba p{static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 30), 90, 255};
      // 127 and 128 lie on either side of the threshold: the tests expect alpha 127 to become a
      // hole and alpha 128 to become a solid pixel.
      if (x == 0) p.a = y % 2 ? 127 : 0;
      if (x == 5 && y == 3) p = {0, 0, 0, 128};
      px.push_back(p);
    }
  }
  return px;
}

// An image of 20 colours, black at 0 and near-black at 7, as the palette to map onto.
Bytes PaletteImage() {
  stitest::StiBuilder b;
  b.colourCount = 20;
  for (int i = 0; i < 20; ++i) b.palette.push_back(FewColours()[static_cast<std::size_t>(i)]);
  // Black at the transparent index is an exact match for an opaque black pixel. A mapper that also
  // searched entry 0 would turn that pixel into a hole, and the near-black at 7 is the closest
  // entry it may use instead.
  b.palette[0] = {0, 0, 0};
  b.palette[7] = {8, 8, 8};
  // Two transparent pixels are enough, because only the colour table of this image is used.
  b.Frame(2, 1, {0x82, 0x00});
  return b.Build();
}

TEST_F(StiCommands, ImportOfAnyColoursMapsOntoAnImagesPalette) {
  WriteFile(dir / "photo.png", RgbaPng(16, 8, Photo()));
  WriteFile(dir / "pal.sti", PaletteImage());
  // An empty string means a run without the option, and it must not be passed as an argument of
  // its own. The second run writes over the first run's out.sti, so an existing output that is not
  // an input has to be accepted.
  for (const char* dither : {"", "--dither"}) {
    SCOPED_TRACE(dither);
    std::vector<std::string> args{"sti", "import", "photo.png", "out.sti", "--palette-from", "pal.sti"};
    if (*dither) args.push_back(dither);
    const auto o = Tool(args);
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const auto got = stitest::Decode(ReadFile(dir / "out.sti"));
    ASSERT_TRUE(got.ok()) << got.status().Describe();
    ASSERT_EQ(got->frame.width, 16);
    ASSERT_EQ(got->frame.height, 8);
    const auto palette = stitest::Decode(PaletteImage());
    // The palette is carried over entry by entry and not reordered. Only the 20 colours the
    // palette image defines are compared.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(got->frame.colours[i], palette->frame.colours[i]) << i;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int index = got->frame.At(x, y);
        // Holes from alpha alone; no colour the palette image lacks.
        if (x == 0) {
          EXPECT_EQ(index, 0) << x << "," << y;
        } else {
          EXPECT_GE(index, 1) << x << "," << y;
          EXPECT_LT(index, 20) << x << "," << y;
        }
      }
    }
    // Checked only without dithering, since dithering passes errors on from neighbouring pixels
    // and may move this one to another entry.
    if (!*dither) {
      EXPECT_EQ(got->frame.At(5, 3), 7) << "opaque black takes the near-black, not the hole";
    }
  }
}

TEST_F(StiCommands, ImportOfAnyColoursWithANewPaletteKeepsADrawingsColours) {
  // The first and last inks have the same black and differ only in alpha, so colour alone cannot
  // tell a hole from ink. Three solid colours fit easily in a new palette, which is why an exact
  // match is expected below.
  const sti::Rgba inks[] = {{0, 0, 0, 255}, {200, 10, 10, 255}, {10, 200, 10, 255}, {0, 0, 0, 0}};
  std::vector<sti::Rgba> px;
  for (int i = 0; i < 9 * 5; ++i) px.push_back(inks[i % 4]);
  WriteFile(dir / "drawing.png", RgbaPng(9, 5, px));
  const auto o = Tool({"sti", "import", "drawing.png", "out.sti", "--quantise"});
  ASSERT_EQ(o.code, 0) << o.err;
  const auto got = stitest::Decode(ReadFile(dir / "out.sti"));
  ASSERT_TRUE(got.ok());
  for (int i = 0; i < 9 * 5; ++i) {
    // Undoes the row-by-row filling: i = 10 is column 1 of row 1. As 9 is not a multiple of 4,
    // each row starts with a different ink from the row above.
    const int index = got->frame.At(i % 9, i / 9);
    if (px[i].a == 0) {
      EXPECT_EQ(index, 0) << i;
      continue;
    }
    ASSERT_NE(index, 0) << i;
    EXPECT_EQ(got->frame.colours[index], (sti::Rgb{px[i].r, px[i].g, px[i].b})) << i;
  }
}

TEST_F(StiCommands, ImportFitsPicturesToASizeKeepingTheirShape) {
  WriteFile(dir / "photo.png", RgbaPng(16, 8, Photo()));
  ASSERT_EQ(Tool({"sti", "import", "photo.png", "out.sti", "--quantise", "--fit", "8x8"}).code, 0);
  const auto got = stitest::Decode(ReadFile(dir / "out.sti"));
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got->frame.width, 8);
  ASSERT_EQ(got->frame.height, 8);
  // 16 x 8 becomes 8 x 4, centred: two transparent rows above and below.
  for (int x = 0; x < 8; ++x) {
    for (int y : {0, 1, 6, 7}) EXPECT_EQ(got->frame.At(x, y), 0) << x << "," << y;
    // The condition x > 0 leaves out the left column, which is transparent in the photo itself and
    // so says nothing about where the scaled picture was placed.
    for (int y = 2; y < 6 && x > 0; ++y) EXPECT_NE(got->frame.At(x, y), 0) << x << "," << y;
  }
  // A picture already of that size is taken as it is.
  ASSERT_EQ(Tool({"sti", "import", "photo.png", "a.sti", "--quantise", "--fit", "16x8"}).code, 0);
  ASSERT_EQ(Tool({"sti", "import", "photo.png", "b.sti", "--quantise"}).code, 0);
  EXPECT_EQ(ReadFile(dir / "a.sti"), ReadFile(dir / "b.sti"));
}

TEST_F(StiCommands, ImportOfAnyColoursWithoutAPaletteIsRefusedNamingBothOptions) {
  WriteFile(dir / "photo.png", RgbaPng(16, 8, Photo()));
  const auto o = Tool({"sti", "import", "photo.png", "out.sti"});
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "Картинке без палитры нужен --palette-from STI или --quantise: photo.png\n");
  EXPECT_FALSE(fs::exists(dir / "out.sti"));
  // An image without a colour besides the transparent one gives nothing to map onto.
  stitest::StiBuilder one;
  one.colourCount = 1;
  one.Frame(1, 1, {0x81, 0x00});
  WriteFile(dir / "one.sti", one.Build());
  for (const char* from : {"one.sti", "none.sti"}) {
    const auto r = Tool({"sti", "import", "photo.png", "out.sti", "--palette-from", from});
    EXPECT_EQ(r.code, 1) << from;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.sti"));
  }
}

TEST_F(StiCommands, ExportAllWritesEveryFrameNumberedFromTheOutputsStem) {
  std::vector<sti::FrameToWrite> three = Frames();
  three.push_back(three[0]);
  // Frame 3 would otherwise be the same as frame 1. Changing its first pixel from 0 to 19 makes an
  // export that writes the wrong one of the two visible.
  three.back().pixels[0] = 19;
  WriteFile(dir / "three.sti", Sti(FewColours(), three));
  // The output folder has to be there beforehand, as the tool does not create a missing one;
  // ExportAllIsWholeOrAbsent depends on that too.
  fs::create_directories(dir / "out");
  const auto o = Tool({"sti", "export", "three.sti", "out/face.png", "--all"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out, "");
  for (int k = 1; k <= 3; ++k) {
    // The expected bytes come from exporting the same frame alone, so --all must give exactly what
    // --frame gives for each number.
    ASSERT_EQ(Tool({"sti", "export", "three.sti", "one.png", "--frame", std::to_string(k)}).code, 0);
    EXPECT_EQ(ReadFile(dir / "out" / ("face_00" + std::to_string(k) + ".png")), ReadFile(dir / "one.png")) << k;
  }
  EXPECT_FALSE(fs::exists(dir / "out" / "face_004.png"));
  EXPECT_FALSE(fs::exists(dir / "out" / "face.png"));
}

// All frames are one output: on a failure nothing of the run is left, and the message names
// the real cause, never a work file.
TEST_F(StiCommands, ExportAllIsWholeOrAbsent) {
  WriteFile(dir / "two.sti", Sti(FewColours(), Frames()));
  // A file cannot take the place of a folder. The first frame has a free name, so this is a
  // failure partway through the set, and face_001.png must not remain.
  fs::create_directories(dir / "out" / "face_002.png");  // the second frame's place is taken by a folder
  struct Case {
    const char* output;
    const char* named;  // in the message
  };
  // The first case fails because the output's folder does not exist, and it must not be created
  // either; the second fails on a single frame's name.
  for (const Case& c : {Case{"missing/face.png", "missing"}, Case{"out/face.png", "face_002.png"}}) {
    SCOPED_TRACE(c.output);
    const std::set<std::string> before = testsupport::FilesIn(dir / "out");
    const auto o = Tool({"sti", "export", "two.sti", c.output, "--all"});
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("k2tmp"), std::string::npos) << o.err;
    EXPECT_EQ(testsupport::FilesIn(dir / "out"), before);
    EXPECT_FALSE(fs::exists(dir / "missing"));
  }
}

// Whatever the command, an output that is one of its inputs is refused, naming the input,
// and nothing is written.
TEST_F(StiCommands, NoOutputGoesOverAnInput) {
  WriteFile(dir / "two.sti", Sti(FewColours(), Frames()));
  ASSERT_EQ(Tool({"sti", "export", "two.sti", "a.png", "--frame", "1"}).code, 0);
  // With --all and a.png as output, the frames go to a_001.png and a_002.png. The image has two
  // frames, so the second would land on the input, although the output as typed is a different
  // name.
  WriteFile(dir / "a_002.png", ReadFile(dir / "two.sti"));  // an image under a picture's name
  // Creates the game folder whose Data/Binarydata.slf the two text cases below try to write over.
  ASSERT_EQ(Tool({"demo", "game"}).code, 0);
  fs::create_directories(dir / "Data");
  // The archive holds a member with its own file name, so extracting it into Data would write over
  // the archive being read.
  WriteFile(dir / "Data" / "Faces.slf", ArchiveBuilder().Add("Y\\Faces.slf", Bytes{'f', 'a', 'c', 'e', 's'}).Build());
  struct Case {
    std::vector<std::string> args;
    const char* input;   // the one the output would destroy, which the message names
    const char* output;  // the file that would be written over it
  };
  const Case cases[] = {
      {{"sti", "export", "a_002.png", "a.png", "--all"}, "a_002.png", "a_002.png"},
      {{"sti", "import", "a.png", "a.png"}, "a.png", "a.png"},
      {{"sti", "import", "a.png", "two.sti", "--palette-from", "two.sti"}, "two.sti", "two.sti"},
      {{"text", "export", "game", "game/Data/Binarydata.slf"}, "game/Data/Binarydata.slf", "game/Data/Binarydata.slf"},
      // Where names differ by case, the game's lookup could take this new file for the archive.
      {{"text", "export", "game", "game/Data/BINARYDATA.SLF"}, "game/Data/Binarydata.slf", "game/Data/Binarydata.slf"},
      {{"slf", "extract", "Data/Faces.slf", "-C", "Data"}, "Data/Faces.slf", "Data/Faces.slf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const std::set<std::string> before = testsupport::FilesIn(dir.path());
    const std::set<std::string> gameBefore = testsupport::FilesIn(dir / "game" / "Data");
    // Both the contents and the folder listings are recorded, because a refused command must
    // neither change the input nor leave a new file beside it.
    const Bytes outputBefore = ReadFile(dir / c.output);
    const auto o = Tool(c.args);
    EXPECT_EQ(o.code, 1) << o.err;
    // Windows spells the name as its folder holds it, letter case aside.
    const auto lower = [](std::string text) {
      // The cast to unsigned char is needed: tolower is undefined for negative values other than
      // EOF, and the UTF-8 bytes of the Russian messages are negative where char is signed.
      for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return text;
    };
    EXPECT_NE(lower(o.err).find(lower(fs::path(c.input).filename().string())), std::string::npos) << o.err;
    EXPECT_EQ(ReadFile(dir / c.output), outputBefore);
    EXPECT_EQ(testsupport::FilesIn(dir.path()), before);
    EXPECT_EQ(testsupport::FilesIn(dir / "game" / "Data"), gameBefore);
  }
}

// A fit larger than a frame may be is refused by its size, as the output that cannot be
// made, before any picture is read (here the picture is not even there).
TEST_F(StiCommands, AFitTooLargeIsRefusedBeforeAnyPictureIsRead) {
  // The limit is 4096 * 4096 = 16777216 pixels, and 4097 x 4096 exceeds it by a single column of
  // 4096. The second size has sides the option still accepts, unlike the 40000 that counts as bad
  // usage in the test below.
  for (const char* fit : {"4097x4096", "32767x32767"}) {
    const auto o = Tool({"sti", "import", "missing.png", "out.sti", "--quantise", "--fit", fit});
    EXPECT_EQ(o.code, 1) << fit;
    std::string size(fit);
    // The message writes the size with a spaced multiplication sign, so "4097x4096" becomes "4097
    // × 4096" in the expected text.
    size.replace(size.find('x'), 1, " × ");
    EXPECT_EQ(o.err, "Невозможно сохранить файл!: out.sti: картинка " + size +
                         " слишком велика: в кадре может быть не больше 16777216 точек\n");
    EXPECT_FALSE(fs::exists(dir / "out.sti"));
  }
}

#endif  // K2TOOL_WITH_PICTURES

// Options that cannot go together, or a size that is none: bad usage, nothing written.
TEST_F(StiCommands, PictureOptionsThatDoNotFitAreBadUsage) {
  WriteFile(dir / "two.sti", Sti(FewColours(), Frames()));
  // The sizes cover what a loose number parser would let through: a leading space or plus, text
  // after the end, a capital X. 4294967306 is 2^32 + 10 and would wrap to a plausible 10 in 32
  // bits. a.png is never written, so the arguments must be refused before the picture is opened.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"sti", "export", "two.sti", "out.png", "--all", "--frame", "2"},
           {"sti", "import", "a.png", "out.sti", "--quantise", "--palette-from", "two.sti"},
           {"sti", "import", "a.png", "out.sti", "--fit", "8x8"},
           {"sti", "import", "a.png", "out.sti", "--dither"},
           {"sti", "import", "a.png", "out.sti", "--quantise", "--fit", "8"},
           {"sti", "import", "a.png", "out.sti", "--quantise", "--fit", "0x5"},
           {"sti", "import", "a.png", "out.sti", "--quantise", "--fit", "8x8x"},
           {"sti", "import", "a.png", "out.sti", "--quantise", "--fit", "40000x5"},
           {"sti", "import", "a.png", "out.sti", "--quantise", "--fit", "4294967306x10"},
           {"sti", "import", "a.png", "out.sti", "--quantise", "--fit", " 10x10"},
           {"sti", "import", "a.png", "out.sti", "--quantise", "--fit", "10x 10"},
           {"sti", "import", "a.png", "out.sti", "--quantise", "--fit", "+10x10"},
           {"sti", "import", "a.png", "out.sti", "--quantise", "--fit", "10X10"}}) {
    const auto o = Tool(args);
    // 2 marks bad usage, apart from the 1 of a command that was understood but failed. This test
    // is also built without picture support, so the arguments must be checked before the tool
    // reports that pictures are unavailable.
    EXPECT_EQ(o.code, 2) << args.back() << ": " << o.err;
    EXPECT_FALSE(fs::exists(dir / "out.png"));
    EXPECT_FALSE(fs::exists(dir / "out.sti"));
  }
}

#ifdef K2TOOL_WITH_PICTURES

#ifdef K2TOOL_PICTURE_MODULE

// Only the picture commands need Qt, from the module beside k2tool.
TEST_F(StiCommands, PlainCommandsNeedNoQtLibrary) {
  // ldd lists the libraries needed at start-up; a module opened later at run time does not appear.
  // Its error output is merged in so that a failure is shown in the test's message.
  const std::string command = "ldd " + clitest::Quote(K2TOOL_PATH) + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string libraries;
  char chunk[4096];
  while (const std::size_t n = fread(chunk, 1, sizeof chunk, pipe)) libraries.append(chunk, n);
  ASSERT_EQ(pclose(pipe), 0) << libraries;
  EXPECT_EQ(libraries.find("Qt"), std::string::npos) << libraries;
}

// A k2tool copied without its module, beside a module that is no library, or beside the
// module of another build: the picture commands say which in one line and write nothing;
// the other commands work as ever.
TEST_F(StiCommands, WithoutItsModulePicturesAreRefusedAndTheRestWorks) {
  WriteFile(dir / "two.sti", Sti(FewColours(), Frames()));
  // Made with the complete tool, so that the import below has a valid picture and can fail only
  // because of the module.
  ASSERT_EQ(Tool({"sti", "export", "two.sti", "a.png"}).code, 0);
  WriteFile(dir / "faces.slf", ArchiveBuilder{}.Add("two.sti", ReadFile(dir / "two.sti")).Build());
  // `put` prepares the module's place beside the copied tool, and `why` is the exact reason the
  // message must end with.
  struct Case {
    std::string what;
    std::function<void(const fs::path& module)> put;
    std::string_view why;
  };
  const Case cases[] = {
      {"no module", [](const fs::path&) {}, "модуля картинок нет ни рядом с k2tool, ни там, куда его кладёт установка"},
      {"no library",
       [](const fs::path& module) {
         WriteFile(module, {'n', 'o', 't'});
       },
       "модуль картинок не загружается: файл повреждён, это не модуль k2tool или ему не хватает библиотек Qt"},
      {"another build", [](const fs::path& module) { fs::copy_file(K2TOOL_OTHER_PICTURE_MODULE, module); },
       "модуль картинок от другой сборки k2tool: нужен тот, что собран вместе с этим k2tool"},
  };
  // The real module cut short, as a copy that broke off: the system would load its header
  // and die on the pages that are missing.
  const fs::path real = clitest::ToolPath().parent_path() / K2TOOL_PICTURE_MODULE;
  const Bytes whole = ReadFile(real);
  std::vector<Case> cutShort;
  // The sizes run from little more than the headers to all but the last 64 bytes, and each must be
  // shorter than the real module. The lambdas hold `whole` by reference, so it has to outlive the
  // loop that calls them.
  for (const std::size_t size : {std::size_t{1000}, std::size_t{40000}, whole.size() - 64}) {
    cutShort.push_back({"cut to " + std::to_string(size),
                        [&whole, size](const fs::path& module) {
                          WriteFile(module, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
                        },
                        cases[1].why});
  }
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), cutShort.begin(), cutShort.end());

  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    // Each case has a folder of its own, so a module placed by one cannot be found by another. The
    // folder names contain spaces, which tests such paths as well.
    const fs::path alone = dir.path() / c.what;
    fs::create_directories(alone);
    fs::copy_file(K2TOOL_PATH, alone / "k2tool", fs::copy_options::overwrite_existing);
    c.put(alone / K2TOOL_PICTURE_MODULE);
    const std::string tool = (alone / "k2tool").string();
    // The message shows resolved paths, so the expected one is made canonical; a scratch folder
    // reached through a symbolic link would otherwise not match.
    std::string module = (fs::canonical(alone) / K2TOOL_PICTURE_MODULE).string();
    // A missing module: both places looked in are named, beside k2tool and where an install puts it.
    if (c.why == cases[0].why)
      module += ", " +
                (fs::canonical(alone) / K2TOOL_PICTURE_MODULE_DIR / K2TOOL_PICTURE_MODULE).lexically_normal().string();
    for (const auto& args :
         {std::vector<std::string>{"sti", "export", "two.sti", "out.png"}, {"sti", "import", "a.png", "out.sti"}}) {
      const auto o = clitest::Run(args, dir.path(), tool);
      EXPECT_EQ(o.code, 1) << o.err;
      EXPECT_EQ(o.err.rfind("Импорт и экспорт картинок недоступны: ", 0), 0u) << o.err;
      EXPECT_NE(o.err.find(K2TOOL_PICTURE_MODULE), std::string::npos) << o.err;
      EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
      EXPECT_EQ(o.err, "Импорт и экспорт картинок недоступны: " + module + ": " + std::string(c.why) + "\n");
      EXPECT_TRUE(o.out.empty()) << o.out;
    }
    EXPECT_FALSE(fs::exists(dir / "out.png"));
    EXPECT_FALSE(fs::exists(dir / "out.sti"));
    const auto listed = clitest::Run({"slf", "list", "faces.slf"}, dir.path(), tool);
    EXPECT_EQ(listed.code, 0) << listed.err;
    EXPECT_EQ(listed.out, "two.sti\n");
    // The complete tool's output is the reference, so losing the module must not change what a
    // plain command prints.
    EXPECT_EQ(clitest::Run({"sti", "info", "two.sti"}, dir.path(), tool).out, Tool({"sti", "info", "two.sti"}).out);
  }
}

// Installed, k2tool finds its module in the library folder, by the same way from its own folder
// as the install takes (bin/ to LIBDIR/k2tool/).
TEST_F(StiCommands, InstalledItFindsItsModuleInTheLibraryFolder) {
  WriteFile(dir / "two.sti", Sti(FewColours(), Frames()));
  const fs::path bin = dir.path() / "root" / "bin";
  // The relative step is resolved by text before the folders are made. No module is put beside the
  // copy in bin, so a successful export shows that it was found in the library folder.
  const fs::path modules = (bin / K2TOOL_PICTURE_MODULE_DIR).lexically_normal();
  fs::create_directories(bin);
  fs::create_directories(modules);
  fs::copy_file(K2TOOL_PATH, bin / "k2tool");
  fs::copy_file(K2TOOL_PICTURE_MODULE_PATH, modules / K2TOOL_PICTURE_MODULE);
  const auto o = clitest::Run({"sti", "export", "two.sti", "out.png"}, dir.path(), bin / "k2tool");
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(fs::exists(dir / "out.png"));
}

#endif

#else

// The message starts as it does when the module is missing. a.png does not exist, so the import
// must be refused for lack of picture support and not for the missing file.
TEST_F(StiCommands, PicturesAreLeftOutOfABuildWithoutQt) {
  WriteFile(dir / "two.sti", Sti(FewColours(), Frames()));
  for (const auto& args :
       {std::vector<std::string>{"sti", "export", "two.sti", "out.png"}, {"sti", "import", "a.png", "out.sti"}}) {
    const auto o = Tool(args);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err.rfind("Импорт и экспорт картинок недоступны: ", 0), 0u) << o.err;
  }
  EXPECT_FALSE(fs::exists(dir / "out.png"));
}

#endif

}  // namespace
