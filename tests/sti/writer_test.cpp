/*
 * Checks sti::EncodeSti and sti::ReplaceFrame by building images in memory and reading them back
 * with the decoder. The random pictures come from fixed seeds, so a failure repeats with the same
 * standard library. ExpectDecodesTo carries the round trips: it compares one decoded frame, its
 * palette and its pad bytes with the picture written, so an image handed to it must be encoded
 * with TestPalette. Layout is pinned separately, by a complete expected image for encoding and by
 * comparing old with new bytes for replacement. The remaining cases fix the error kinds for
 * refused input.
 */
#include "sti/writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "sti/decoder.h"
#include "sti_builder.h"

namespace {

using base::ErrorKind;
using stitest::Bytes;

std::array<sti::Rgb, 256> TestPalette() {
  std::array<sti::Rgb, 256> p{};
  for (int i = 0; i < 256; ++i) {
    // Red alone makes each entry unique, and the channels run differently, so a shifted entry or
    // swapped channels show. The cast wraps blue: entry 40 is {40, 215, 24}, as 280 - 256 = 24.
    p[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)};
  }
  return p;
}

// About a third transparent, so that runs of both kinds and their boundaries occur.
sti::FrameToWrite RandomFrame(std::mt19937& rng, int width, int height) {
  sti::FrameToWrite f{width, height, {}};
  // The index range starts at 1, so transparent pixels come only from the kind draw and stay near
  // one third.
  std::uniform_int_distribution<int> kind(0, 2), index(1, 255);
  for (int i = 0; i < width * height; ++i) f.pixels.push_back(kind(rng) == 0 ? 0 : index(rng));
  return f;
}

// Frames count from 1. A failed ASSERT leaves only this helper, so the calling test carries on
// with its next case.
void ExpectDecodesTo(const Bytes& image, int frame, const sti::FrameToWrite& f, int frameCount) {
  const auto r = sti::DecodeFrameFromMemory(image.data(), image.size(), frame);
  ASSERT_TRUE(r.ok()) << r.status().Describe();
  ASSERT_EQ(r->outcome, sti::Outcome::Decoded);
  EXPECT_EQ(r->frameCount, frameCount);
  ASSERT_EQ(r->frame.width, f.width);
  ASSERT_EQ(r->frame.height, f.height);
  EXPECT_EQ(r->frame.colours, TestPalette());
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      ASSERT_EQ(r->frame.At(x, y), f.pixels[static_cast<std::size_t>(y) * f.width + x]) << x << "," << y;
    }
    // Rows are padded to a stride, width 5 to 8 for example, and the buffer holds the bottom row
    // first, hence height - 1 - y. A run that strays over a row's end would leave a non-zero byte
    // here.
    for (int x = f.width; x < r->frame.stride; ++x) {
      ASSERT_EQ(r->frame.pixels[static_cast<std::size_t>(f.height - 1 - y) * r->frame.stride + x], 0)
          << "pad written in row " << y;
    }
  }
}

TEST(StiWriter, RandomPicturesRoundTrip) {
  std::mt19937 rng(20240611);
  // Widths 1 to 9 meet every pad size from 0 to 3 at least twice. One generator serves all sizes,
  // so changing the loops changes the later pictures too.
  for (int width = 1; width <= 9; ++width) {
    for (int height : {1, 2, 5}) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
      const sti::FrameToWrite f = RandomFrame(rng, width, height);
      const auto image = sti::EncodeSti(TestPalette(), {f});
      ASSERT_TRUE(image.ok()) << image.status().Describe();
      ExpectDecodesTo(*image, 1, f, 1);
    }
  }
}

// A run's length has seven bits, so 127 is the most one code byte can hold. 300 pixels need 127 +
// 127 + 46, 128 leaves a second run of one, and 254 fills two runs exactly, where a wrong split
// could add an empty run that reads as a row end.
TEST(StiWriter, RunsLongerThan127AreSplit) {
  struct Case {
    const char* name;
    int zeros;     // leading transparent pixels of each row, left to right
    int literals;  // then this many non-zero pixels
  };
  for (const Case c :
       {Case{"Transparent", 300, 0}, Case{"Literal", 0, 300}, Case{"Both", 128, 254}, Case{"Exactly127", 127, 127}}) {
    SCOPED_TRACE(c.name);
    const int width = c.zeros + c.literals;
    sti::FrameToWrite f{width, 2, {}};
    for (int y = 0; y < 2; ++y) {
      f.pixels.insert(f.pixels.end(), c.zeros, 0);
      // The values stay within 1 to 250, because a zero would break the literal run; adding y
      // makes the two rows differ.
      for (int i = 0; i < c.literals; ++i) f.pixels.push_back(static_cast<std::uint8_t>(1 + (i + y) % 250));
    }
    const auto image = sti::EncodeSti(TestPalette(), {f});
    ASSERT_TRUE(image.ok()) << image.status().Describe();
    ExpectDecodesTo(*image, 1, f, 1);
  }
}

TEST(StiWriter, SeveralFramesRoundTrip) {
  std::mt19937 rng(7);
  const std::vector<sti::FrameToWrite> frames = {RandomFrame(rng, 5, 3), RandomFrame(rng, 1, 1),
                                                 RandomFrame(rng, 130, 4)};
  const auto image = sti::EncodeSti(TestPalette(), frames);
  ASSERT_TRUE(image.ok()) << image.status().Describe();
  // Byte 16 holds the flags, which are 41 for several frames and 40 for one.
  EXPECT_EQ((*image)[16], 41);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    ExpectDecodesTo(*image, i + 1, frames[i], 3);
  }
}

// The picture whose code is the decoder's worked example, and a second frame after it.
TEST(StiWriter, WritesEveryByteAsLaidDown) {
  const std::vector<sti::FrameToWrite> frames = {
      {3, 2, {0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D}},
      {4, 1, {0x06, 0x05, 0x00, 0x00}},
  };
  const auto image = sti::EncodeSti(TestPalette(), frames);
  ASSERT_TRUE(image.ok()) << image.status().Describe();
  const Bytes& b = *image;

  // Each row is coded from right to left, top row first, and closed by a 0 byte. Frame 2's row 06
  // 05 00 00 thus becomes 0x82 (skip two), 0x02 0x05 0x06 (two literals), 0x00.
  const Bytes data = {0x03, 0x0A, 0x0B, 0x0C, 0x00, 0x03, 0x0D, 0x0E, 0x0F, 0x00,  // frame 1
                      0x82, 0x02, 0x05, 0x06, 0x00};                               // frame 2
  Bytes header(64, 0);
  header[0] = 'S';
  header[1] = 'T';
  header[2] = 'C';
  header[3] = 'I';
  stitest::PutI32(header, 4, 10);  // 3 * 2 + 4 * 1 pixels
  stitest::PutI32(header, 8, static_cast<std::int32_t>(data.size()));
  stitest::PutI32(header, 16, 41);
  // The header repeats the height and width of the first frame only.
  stitest::PutI16(header, 20, 2);
  stitest::PutI16(header, 22, 3);
  stitest::PutI32(header, 24, 256);
  stitest::PutI16(header, 28, 2);
  header[30] = header[31] = header[32] = 8;
  Bytes palette;
  for (const sti::Rgb& c : TestPalette()) palette.insert(palette.end(), {c.r, c.g, c.b});
  Bytes records(32, 0);
  stitest::PutI32(records, 0, 0);
  stitest::PutI32(records, 4, 10);
  stitest::PutI16(records, 12, 2);
  stitest::PutI16(records, 14, 3);
  // Offsets count from the end of the record table, so the second frame starts at 10, the length
  // of the first one's code.
  stitest::PutI32(records, 16, 10);
  stitest::PutI32(records, 20, 5);
  stitest::PutI16(records, 28, 1);
  stitest::PutI16(records, 30, 4);

  Bytes expected = header;
  expected.insert(expected.end(), palette.begin(), palette.end());
  expected.insert(expected.end(), records.begin(), records.end());
  expected.insert(expected.end(), data.begin(), data.end());
  EXPECT_EQ(b, expected);

  // One frame is flagged 40.
  const auto single = sti::EncodeSti(TestPalette(), {frames[0]});
  ASSERT_TRUE(single.ok());
  EXPECT_EQ(Bytes(single->begin() + 16, single->begin() + 20), (Bytes{40, 0, 0, 0}));
  EXPECT_EQ((*single)[28], 1);
}

TEST(StiWriter, RefusesWhatCannotBeWritten) {
  const sti::FrameToWrite ok{1, 1, {5}};
  struct Case {
    const char* name;
    std::vector<sti::FrameToWrite> frames;
  };
  // Most bad sizes come with a matching pixel count, so the size check itself must refuse them: -2
  // times -2 is 4, and 4 pixels are given. Where a good frame comes first, checking only the first
  // frame would not be enough.
  const std::vector<Case> cases = {
      {"NoFrames", {}},
      {"WidthZero", {ok, {0, 1, {}}}},
      {"HeightZero", {{1, 0, {}}}},
      {"WidthAbove32767", {{32768, 1, Bytes(32768, 1)}}},
      {"HeightAbove32767", {{1, 32768, Bytes(32768, 1)}}},
      {"NegativeWidth", {{-2, -2, Bytes(4, 1)}}},
      {"TooFewPixels", {{2, 2, Bytes(3, 1)}}},
      {"TooManyPixels", {ok, {2, 2, Bytes(5, 1)}}},
      {"TooManyFrames", std::vector<sti::FrameToWrite>(32768, ok)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = sti::EncodeSti(TestPalette(), c.frames);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().kind(), ErrorKind::InvalidArgument);
  }
  // The largest frame count still goes.
  const auto most = sti::EncodeSti(TestPalette(), std::vector<sti::FrameToWrite>(32767, ok));
  ASSERT_TRUE(most.ok()) << most.status().Describe();
  ExpectDecodesTo(*most, 32767, ok, 32767);
}

}  // namespace

namespace {

// Three frames of different sizes; the middle one's data lies between the others'.
std::vector<sti::FrameToWrite> ThreeFrames() {
  // A fresh generator on each call gives both tests below the same three pictures.
  std::mt19937 rng(7);
  return {RandomFrame(rng, 9, 5), RandomFrame(rng, 4, 7), RandomFrame(rng, 11, 3)};
}

std::int32_t I32(const Bytes& b, std::size_t at) {
  // The top byte is widened to unsigned before the shift, since a value of 128 or more moved up by
  // 24 would not fit a signed int.
  return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                   static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(StiReplaceFrame, ChangesTheFrameAndKeepsEveryOtherByte) {
  const auto frames = ThreeFrames();
  const Bytes image = *sti::EncodeSti(TestPalette(), frames);
  constexpr std::size_t kTable = 832, kArea = 832 + 3 * 16;
  struct Case {
    const char* name;
    int frame;
    int width, height;  // the new frame's size
    bool appended;      // the new data goes after the last frame
  };
  for (const Case c : {Case{"first_smaller", 1, 2, 2, false}, Case{"middle_larger", 2, 20, 20, true},
                       Case{"middle_smaller", 2, 1, 1, false}, Case{"last_larger", 3, 30, 9, false},
                       Case{"last_smaller", 3, 1, 2, false}, Case{"first_same_size", 1, 9, 5, false}}) {
    SCOPED_TRACE(c.name);
    // Seeding anew for each case makes the replacement depend on its size alone, not on the cases
    // before it.
    std::mt19937 rng(99);
    const sti::FrameToWrite replacement = RandomFrame(rng, c.width, c.height);
    const auto got = sti::ReplaceFrame(image, c.frame, replacement);
    ASSERT_TRUE(got.ok()) << got.status().Describe();
    const Bytes& out = *got;
    for (int k = 1; k <= 3; ++k) {
      ExpectDecodesTo(out, k, k == c.frame ? replacement : frames[static_cast<std::size_t>(k - 1)], 3);
    }
    const std::size_t record = kTable + 16 * static_cast<std::size_t>(c.frame - 1);
    // Every byte but the new frame's record and data, and the header's pixel count, data
    // size and (for frame 1) size, is as it was.
    const std::int64_t oldStart = kArea + I32(image, record), oldEnd = oldStart + I32(image, record + 4);
    const std::int64_t newStart = kArea + I32(out, record), newEnd = newStart + I32(out, record + 4);
    for (std::size_t i = 0; i < std::min(image.size(), out.size()); ++i) {
      const bool header = (i >= 4 && i < 12) || (c.frame == 1 && i >= 20 && i < 24);
      // Bytes 8 to 11 of the record are left out, so they must survive; only offset, length,
      // height and width may change.
      const bool ownRecord = i >= record && i < record + 16 && !(i >= record + 8 && i < record + 12);
      // When the data is appended, this span runs from the old start to the new end and takes in
      // the last frame's data, which the decoding loop above compares.
      const bool data = static_cast<std::int64_t>(i) >= std::min(oldStart, newStart) &&
                        static_cast<std::int64_t>(i) < std::max(oldEnd, newEnd);
      if (!header && !ownRecord && !data) {
        ASSERT_EQ(out[i], image[i]) << "byte " << i;
      }
    }
    EXPECT_EQ(newStart == static_cast<std::int64_t>(image.size()), c.appended);
    // The data size is everything after the records, including room that a smaller or moved frame
    // no longer uses.
    EXPECT_EQ(I32(out, 8), static_cast<std::int32_t>(out.size() - kArea));
    // The total follows the new size: the frames hold 45, 28 and 33 pixels, so middle_larger gives
    // 45 + 400 + 33 = 478.
    std::int32_t pixels = c.width * c.height;
    for (int k = 0; k < 3; ++k) {
      if (k != c.frame - 1)
        pixels += frames[static_cast<std::size_t>(k)].width * frames[static_cast<std::size_t>(k)].height;
    }
    EXPECT_EQ(I32(out, 4), pixels);
  }
}

TEST(StiReplaceFrame, RefusesWhatItCannotRewrite) {
  const Bytes image = *sti::EncodeSti(TestPalette(), ThreeFrames());
  std::mt19937 rng(3);
  const sti::FrameToWrite good = RandomFrame(rng, 3, 3);
  Bytes hidden = image;
  // Only the flags differ from the good image, so they alone must cause the refusal.
  hidden[16] = 4;
  // The record table ends at byte 880, so the cut keeps all records and 20 bytes of data. Frame 3
  // is still listed, but its data is gone, hence OutOfRange instead of InvalidArgument.
  Bytes cut(image.begin(), image.begin() + 900);
  struct Case {
    const char* name;
    // Points at one of the images above, which must outlive the loop.
    const Bytes* bytes;
    int frame;
    sti::FrameToWrite replacement;
    ErrorKind kind;
  };
  for (const Case& c : {Case{"frame_0", &image, 0, good, ErrorKind::InvalidArgument},
                        Case{"frame_past_the_end", &image, 4, good, ErrorKind::InvalidArgument},
                        Case{"flags_4", &hidden, 1, good, ErrorKind::InvalidArgument},
                        Case{"data_cut_off", &cut, 3, good, ErrorKind::OutOfRange},
                        Case{"pixels_short", &image, 1, sti::FrameToWrite{3, 3, {1, 2}}, ErrorKind::InvalidArgument},
                        Case{"empty_frame", &image, 1, sti::FrameToWrite{0, 3, {}}, ErrorKind::InvalidArgument}}) {
    SCOPED_TRACE(c.name);
    const auto got = sti::ReplaceFrame(*c.bytes, c.frame, c.replacement);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.status().kind(), c.kind) << got.status().Describe();
  }
}

}  // namespace
