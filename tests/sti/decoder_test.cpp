/*
 * Images are built byte by byte with StiBuilder and decoded from memory through Decode, or written
 * to a temporary folder and loaded through sti::LoadImage, and the pixels, palette, counts or
 * error kind are compared with worked-out values. Tables of cases drive the run-length and damage
 * tests, while a seeded generator compares long random streams with a plain pixel-at-a-time
 * decoder. OneFrame supplies the sound 3 x 2 image that the damage and file tests alter. The file
 * tests share a fixture that owns the folder and clears injected read faults after each test.
 */
#include "sti/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include "base/file.h"
#include "sti_builder.h"
#include "support/archive_builder.h"
#include "support/faults.h"

namespace {

using base::ErrorKind;
using stitest::Bytes;
using stitest::Decode;
using stitest::StiBuilder;

// ---- Run-length decoding into the bottom-up buffer --------------------------------

struct RunCase {
  const char* name;
  int width;
  int height;
  // A control byte of 1 to 127 is followed by that many literal pixels. With the high bit set, the
  // low seven bits count transparent pixels, so 0x82 leaves two places at zero. 0x00 and 0x80 both
  // end a row.
  Bytes data;
  Bytes buffer;  // the whole pixel buffer, bottom row first, pad bytes included
  // GoogleTest finds this friend by argument-dependent lookup and prints the case's name instead
  // of a dump of its bytes.
  friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

class RunLengthTest : public testing::TestWithParam<RunCase> {};

// Comparing the vectors checks their length as well as their bytes, so a buffer with the right
// pixels but too few or too many rows fails too.
TEST_P(RunLengthTest, FillsTheBufferExactly) {
  const RunCase& c = GetParam();
  const Bytes image = StiBuilder{}.Frame(c.width, c.height, c.data).Build();
  const auto r = Decode(image);
  ASSERT_TRUE(r.ok()) << r.status().Describe();
  EXPECT_EQ(r->outcome, sti::Outcome::Decoded);
  EXPECT_EQ(r->frame.width, c.width);
  EXPECT_EQ(r->frame.height, c.height);
  // Rows are rounded up to a multiple of four: width 3 gives 6 / 4 * 4 = 4 with one pad byte, and
  // width 4 gives 7 / 4 * 4 = 4 with none.
  EXPECT_EQ(r->frame.stride, (c.width + 3) / 4 * 4);
  EXPECT_EQ(r->frame.pad, r->frame.stride - c.width);
  EXPECT_EQ(r->frame.pixels, c.buffer);
}

// To check a buffer by hand, start at stride * height - 1 - pad and step down. For 3 x 2 that is 8
// - 1 - 1 = 6, so 0x0A, 0x0B and 0x0C land at 6, 5 and 4. The end of the row steps over the pad at
// 3, and 0x0D, 0x0E and 0x0F land at 2, 1 and 0. An end-of-row code moves by the pad width from
// wherever the position is, not to the start of a row, which is why the overlong row in
// RowLongerThanWidth shifts the pixel after it.
INSTANTIATE_TEST_SUITE_P(
    Streams, RunLengthTest,
    testing::Values(
        // Rows fill top to bottom, each from its right-most column; bytes 3 and 7 are pad.
        RunCase{"ThreeByTwoWithPad",
                3,
                2,
                {0x03, 0x0A, 0x0B, 0x0C, 0x00, 0x03, 0x0D, 0x0E, 0x0F, 0x00},
                {0x0F, 0x0E, 0x0D, 0x00, 0x0C, 0x0B, 0x0A, 0x00}},
        RunCase{"HighBitEndOfRow",
                3,
                2,
                {0x03, 0x0A, 0x0B, 0x0C, 0x80, 0x03, 0x0D, 0x0E, 0x0F, 0x80},
                {0x0F, 0x0E, 0x0D, 0x00, 0x0C, 0x0B, 0x0A, 0x00}},
        // Leading transparent pixels end up on the right.
        RunCase{"TransparentFirst", 4, 1, {0x82, 0x02, 0x05, 0x06, 0x00}, {0x06, 0x05, 0x00, 0x00}},
        RunCase{"NoPadWhenWidthIsMultipleOfFour",
                4,
                2,
                {0x04, 0x01, 0x02, 0x03, 0x04, 0x00, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00},
                {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        RunCase{"PadOfTwoAndMixedRuns",
                2,
                2,
                {0x81, 0x01, 0x07, 0x00, 0x01, 0x09, 0x81, 0x00},
                {0x00, 0x09, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}},
        // Row lengths are not counted: a long row runs on into the row below, over its pad.
        RunCase{"RowLongerThanWidth",
                3,
                2,
                {0x04, 0x01, 0x02, 0x03, 0x04, 0x00, 0x01, 0x05, 0x00},
                {0x00, 0x05, 0x00, 0x04, 0x03, 0x02, 0x01, 0x00}},
        // A stream that yields fewer pixels leaves the rest zero.
        RunCase{"ShortStream", 3, 2, {0x02, 0x05, 0x06, 0x00}, {0, 0, 0, 0, 0x00, 0x06, 0x05, 0x00}},
        // More pixels than the buffer holds: writing stops at its first byte.
        RunCase{"TooManyPixels", 2, 1, {0x02, 0x01, 0x02, 0x00, 0x02, 0x03, 0x04, 0x00}, {0x02, 0x01, 0x00, 0x00}},
        RunCase{"TooManyTransparentThenLiteral", 1, 2, {0xFF, 0x03, 0x01, 0x02, 0x03}, Bytes(8, 0)},
        // A literal run that reaches past the data copies only what is there.
        RunCase{"LiteralPastDataEnd", 3, 1, {0x05, 0x01, 0x02}, {0x00, 0x02, 0x01, 0x00}}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// Literal runs long enough to be copied several bytes at a time: each byte still lands
// one place left of the one before it, over the pad when the run is longer than the row,
// and the run still stops at the buffer's first byte or at the data's last.
struct LongRunCase {
  const char* name;
  int width;
  int height;
  // Must stay within 1 to 127: it is stored as one byte, and from 128 up the high bit would turn
  // the run into transparent pixels.
  int runLength;   // what the control byte says
  // When this is smaller than runLength, the data ends inside the run.
  int bytesGiven;  // what the data holds after it
};

class LongLiteralRunTest : public testing::TestWithParam<LongRunCase> {};

// The expected buffer is filled one byte at a time, straight from the rule, so it doesn't depend
// on how the decoder groups its copies.
TEST_P(LongLiteralRunTest, LandsRightToLeft) {
  const LongRunCase& c = GetParam();
  Bytes data{static_cast<std::uint8_t>(c.runLength)};
  // Steps of 7 modulo 256 give no repeated value within 127 bytes, so a byte copied to the wrong
  // place or in the wrong order within a group shows up.
  for (int k = 0; k < c.bytesGiven; ++k) data.push_back(static_cast<std::uint8_t>(k * 7 + 1));
  const int stride = (c.width + 3) / 4 * 4;
  Bytes expected(static_cast<std::size_t>(stride) * c.height, 0);
  // The first byte goes to the last row's right-most real column, just before its pad. For 5 x 2
  // the stride is 8 and the pad 3, so p starts at 16 - 1 - 3 = 12 and 13 bytes fit before p goes
  // negative. No end-of-row code is present, so p walks through the pads between rows as well.
  for (int k = 0, p = stride * c.height - 1 - (stride - c.width); k < c.bytesGiven && p >= 0; ++k, --p) {
    expected[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(k * 7 + 1);
  }
  const auto r = Decode(StiBuilder{}.Frame(c.width, c.height, data).Build());
  ASSERT_TRUE(r.ok()) << r.status().Describe();
  EXPECT_EQ(r->frame.pixels, expected);
}

// Lengths 7, 8 and 9 lie on both sides of an eight-byte group, and 17 is two groups and one byte
// over. The cut cases end the run at the buffer's start or at the data's end, both on a group's
// edge and within a group.
INSTANTIATE_TEST_SUITE_P(
    Streams, LongLiteralRunTest,
    testing::Values(LongRunCase{"SevenBytes", 8, 1, 7, 7}, LongRunCase{"EightBytes", 8, 1, 8, 8},
                    LongRunCase{"NineBytes", 12, 1, 9, 9}, LongRunCase{"SeventeenBytes", 20, 1, 17, 17},
                    LongRunCase{"LongestRun", 127, 1, 127, 127},
                    // Rows of 21 with 3 pad bytes each: the run crosses four of them.
                    LongRunCase{"RunOverRowsAndPad", 21, 6, 100, 100},
                    // 13 places before the buffer's first byte, 16 and 8 at a group's edge.
                    LongRunCase{"CutByBufferStart", 5, 2, 40, 40}, LongRunCase{"CutAtTwoGroups", 16, 1, 17, 17},
                    LongRunCase{"CutAtOneGroup", 8, 1, 127, 127}, LongRunCase{"CutByDataEnd", 64, 1, 100, 37},
                    LongRunCase{"CutByDataEndAtAGroup", 64, 1, 60, 24}),
    [](const testing::TestParamInfo<LongRunCase>& info) { return std::string(info.param.name); });

// Random streams on frames large and small: runs of every kind and length, rows that are
// too long or too short, streams that fill less or more than the frame, and ones cut off
// inside a literal run.
TEST(RunLength, AnyStreamDecodesAsPixelByPixel) {
  // The fixed seed makes repeated runs of one build draw the same streams, so a failing round can
  // be reproduced from its trace.
  std::mt19937 rng(20261222);
  for (int round = 0; round < 300; ++round) {
    // One round in three may be up to 700 wide, which leaves room for several full-length runs in
    // a row; the others stay at 90 or less, so runs often cross row ends.
    const int width = 1 + static_cast<int>(rng() % (round % 3 == 0 ? 700 : 90));
    const int height = 1 + static_cast<int>(rng() % 40);
    const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
    // Streams that fill from a half to one and a half times the frame.
    const std::int64_t fill = pixels / 2 + static_cast<std::int64_t>(rng() % (pixels + 1));
    Bytes data;
    // The variable placed follows how far the decoder's write position would move, not how many
    // bytes were added. An end-of-row code adds just the pad, which is 0 when the width is a
    // multiple of four; the loop still finishes because the other kinds add at least 1.
    for (std::int64_t placed = 0; placed < fill;) {
      // Of ten equally likely values, 0 ends a row, 1 to 3 give a transparent run and 4 to 9 a
      // literal one.
      const unsigned kind = rng() % 10;
      // The length is 1 to 127 or 1 to 20. It can't be 0, which would read as an end of row, and
      // it can't reach the high bit.
      const int n = 1 + static_cast<int>(rng() % (rng() % 2 ? 127 : 20));
      if (kind == 0) {
        data.push_back(rng() % 2 ? 0x00 : 0x80);  // end of row
        placed += (width + 3) / 4 * 4 - width;
      } else if (kind < 4) {
        data.push_back(static_cast<std::uint8_t>(0x80 | n));
        placed += n;
      } else {
        data.push_back(static_cast<std::uint8_t>(n));
        // Literal pixels are kept non-zero so that they differ from the places a stream leaves
        // untouched.
        for (int k = 0; k < n; ++k) data.push_back(static_cast<std::uint8_t>(1 + rng() % 255));
        placed += n;
      }
    }
    // One round in four loses between 1 and 100 bytes from its end, often in the middle of a
    // literal run. The limit of size - 1 on the random part leaves at least one byte.
    if (round % 4 == 1 && data.size() > 2)
      data.resize(data.size() - 1 - rng() % std::min<std::size_t>(data.size() - 1, 100));
    while (pixels > 127 * static_cast<std::int64_t>(data.size())) data.push_back(0x80);  // the decoder's size check
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", round " + std::to_string(round));
    const auto r = Decode(StiBuilder{}.Frame(width, height, data).Build());
    ASSERT_TRUE(r.ok()) << r.status().Describe();
    // The assertion ends the test at the first mismatch, with the frame size and round number in
    // the trace.
    ASSERT_EQ(r->frame.pixels, stitest::DecodeOnePixelAtATime(width, height, data));
  }
}

// ---- Header: frame count, flags, palette ------------------------------------------

TEST(StiHeader, FrameCountIsTheHeaderCountAboveOneElseOne) {
  struct Case {
    int headerCount;
    int expected;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{-5, 1}}) {
    SCOPED_TRACE(c.headerCount);
    StiBuilder b;
    // Set by hand so that the header can disagree with the single frame that is really there.
    b.headerFrameCount = c.headerCount;
    b.Frame(1, 1, {0x01, 0x09, 0x00});
    const auto r = Decode(b.Build());
    ASSERT_TRUE(r.ok()) << r.status().Describe();
    EXPECT_EQ(r->frameCount, c.expected);
    EXPECT_EQ(r->outcome, sti::Outcome::Decoded);
    EXPECT_EQ(r->frame.At(0, 0), 0x09);
  }
}

TEST(StiHeader, SevenFramesWhicheverFrameIsAsked) {
  StiBuilder b;
  for (int i = 1; i <= 7; ++i) b.Frame(i, 1, {});
  // Each frame i is i pixels of index i.
  for (int i = 1; i <= 7; ++i) {
    Bytes& d = b.frames[i - 1].data;
    // The data is a literal run and an end of row: frame 4 holds 04, then 04 four times, then 00.
    // Width and pixel values both equal the frame number, so a mix-up between frames shows in
    // either.
    d.push_back(static_cast<std::uint8_t>(i));
    d.insert(d.end(), i, static_cast<std::uint8_t>(i));
    d.push_back(0x00);
  }
  const Bytes image = b.Build();
  // The first, a middle and the last frame are asked for, so a record or data position that is off
  // by one frame is caught at both ends.
  for (int frame : {1, 4, 7}) {
    SCOPED_TRACE(frame);
    const auto r = Decode(image, frame);
    ASSERT_TRUE(r.ok()) << r.status().Describe();
    EXPECT_EQ(r->frameCount, 7);
    EXPECT_EQ(r->frame.width, frame);
    EXPECT_EQ(r->frame.At(0, 0), frame);
    EXPECT_EQ(r->frame.At(frame - 1, 0), frame);
  }
}

TEST(StiHeader, FlagsDecideWhatIsDecoded) {
  struct Case {
    std::uint8_t flags;
    sti::Outcome outcome;
  };
  for (const Case c :
       {Case{40, sti::Outcome::Decoded}, Case{41, sti::Outcome::Decoded}, Case{4, sti::Outcome::NotShown},
        Case{0, sti::Outcome::Undecoded}, Case{42, sti::Outcome::Undecoded}, Case{255, sti::Outcome::Undecoded}}) {
    SCOPED_TRACE(int{c.flags});
    StiBuilder b;
    b.flags = c.flags;
    // The header claims three frames although one is built, so the frameCount check below shows
    // that the count is reported for every outcome.
    b.headerFrameCount = 3;
    b.Frame(3, 2, {0x03, 0x0A, 0x0B, 0x0C, 0x00, 0x03, 0x0D, 0x0E, 0x0F, 0x00});
    const auto r = Decode(b.Build());
    ASSERT_TRUE(r.ok()) << r.status().Describe();
    EXPECT_EQ(r->outcome, c.outcome);
    EXPECT_EQ(r->flags, c.flags);
    EXPECT_EQ(r->frameCount, 3);
    switch (c.outcome) {
      case sti::Outcome::Decoded:
        // The first row's run fills from the right, so its third byte, 0x0C, is the left-most
        // pixel.
        EXPECT_EQ(r->frame.At(0, 0), 0x0C);
        break;
      case sti::Outcome::NotShown:
        // An image that isn't shown gives no frame: the width stays 0 and no buffer is made, even
        // though a full record follows the header.
        EXPECT_EQ(r->frame.width, 0);
        EXPECT_TRUE(r->frame.pixels.empty());
        break;
      case sti::Outcome::Undecoded:
        // Here the record is read and a buffer of the right size is made, but the pixels stay
        // zero: 2 rows of stride 4 make 8 bytes.
        EXPECT_EQ(r->frame.width, 3);
        EXPECT_EQ(r->frame.height, 2);
        EXPECT_EQ(r->frame.pixels, Bytes(8, 0));
        break;
    }
  }
}

TEST(StiHeader, NotShownNeedsOnlyTheHeader) {
  // These 64 bytes are a bare header, with no palette, frame record or data behind it. A decoder
  // that read on before looking at the flags would fail here.
  Bytes image(64, 0);
  // Byte 16 holds the flags and byte 28 the low byte of the frame count.
  image[16] = 4;
  image[28] = 5;
  const auto r = Decode(image, 5);
  ASSERT_TRUE(r.ok()) << r.status().Describe();
  EXPECT_EQ(r->outcome, sti::Outcome::NotShown);
  EXPECT_EQ(r->frameCount, 5);
}

TEST(StiPalette, GreenColourZeroAndBlackBeyondTheCount) {
  StiBuilder b;
  b.palette = {{0, 255, 0}, {1, 2, 3}, {200, 100, 50}};
  // The transparent run skips column 1, the right-most, and the literal 0x02 then lands in column
  // 0.
  b.Frame(2, 1, {0x81, 0x01, 0x02, 0x00});
  {
    const auto r = Decode(b.Build());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->frame.At(1, 0), 0);  // the transparent pixel shows colour 0
    EXPECT_EQ(r->frame.colours[0], (sti::Rgb{0, 255, 0}));
    EXPECT_EQ(r->frame.colours[2], (sti::Rgb{200, 100, 50}));
    EXPECT_EQ(r->frame.colours[255], (sti::Rgb{255, 255, 255}));  // the builder's filler
  }
  struct Case {
    int colourCount;
    int given;  // entries taken from the file; the rest must be black
  };
  // Counts below zero take nothing and counts above 256 take 256. With a count of 2, entry 2 must
  // be black although the file holds 200, 100, 50 there.
  for (const Case c : {Case{2, 2}, Case{0, 0}, Case{-3, 0}, Case{300, 256}}) {
    SCOPED_TRACE(c.colourCount);
    b.colourCount = c.colourCount;
    const auto r = Decode(b.Build());
    ASSERT_TRUE(r.ok()) << r.status().Describe();
    // The count is reported as the header gives it, even -3 or 300; limiting it affects just the
    // colours that are taken.
    EXPECT_EQ(r->colourCount, c.colourCount);
    for (int i = 0; i < 256; ++i) {
      // Black from the limit upwards, then the three colours set above, then the builder's white
      // filler. For 300 the limit is 256, so entries 3 to 255 are white.
      const sti::Rgb expected = i >= c.given ? sti::Rgb{} : i < 3 ? b.palette[i] : sti::Rgb{255, 255, 255};
      ASSERT_EQ(r->frame.colours[i], expected) << "colour " << i;
    }
  }
}

// ---- Damaged images and bad requests ----------------------------------------------

StiBuilder OneFrame() {
  StiBuilder b;
  // The cases below count on this layout: 64 header bytes, 768 of palette, a 16-byte record at 832
  // and these 10 data bytes, 858 in all. Changing the stream's length shifts the truncation points
  // and the 1270-pixel limit.
  b.Frame(3, 2, {0x03, 0x0A, 0x0B, 0x0C, 0x00, 0x03, 0x0D, 0x0E, 0x0F, 0x00});
  return b;
}

struct FaultCase {
  const char* name;
  Bytes image;
  int frame;
  ErrorKind kind;
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class DamagedImageTest : public testing::TestWithParam<FaultCase> {};

// Besides the kind, the status must carry a reason, so an error without any detail fails the test.
TEST_P(DamagedImageTest, GivesAClearStatus) {
  const FaultCase& c = GetParam();
  const auto r = Decode(c.image, c.frame);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().kind(), c.kind) << r.status().Describe();
  EXPECT_NE(r.status().reason(), base::Reason::None);
}

// The builder is taken by value, so the change stays in this copy. The change is a plain function
// pointer, which means that a lambda passed here can't capture anything.
Bytes With(StiBuilder b, void (*change)(StiBuilder&)) {
  change(b);
  return b.Build();
}

// The size must be below the current one, since resize would otherwise add zero bytes and leave
// the image whole.
Bytes Truncated(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// Sizes one byte short of each part pin down where the kind changes: a cut header, palette or
// record is Damaged, while pixel data that reaches outside the file is OutOfRange. A frame number
// outside 1 to the count is OutOfRange too.
INSTANTIATE_TEST_SUITE_P(
    Images, DamagedImageTest,
    testing::Values(
        FaultCase{"Empty", {}, 1, ErrorKind::Damaged},
        FaultCase{"ShorterThanHeader", Truncated(OneFrame().Build(), 63), 1, ErrorKind::Damaged},
        FaultCase{"ShorterThanPalette", Truncated(OneFrame().Build(), 64 + 3 * 256 - 1), 1, ErrorKind::Damaged},
        FaultCase{"ShorterThanRecord", Truncated(OneFrame().Build(), 832 + 15), 1, ErrorKind::Damaged},
        FaultCase{"ShorterThanData", Truncated(OneFrame().Build(), 832 + 16 + 9), 1, ErrorKind::OutOfRange},
        FaultCase{"FrameZero", OneFrame().Build(), 0, ErrorKind::OutOfRange},
        FaultCase{"FrameAboveCount", OneFrame().Build(), 2, ErrorKind::OutOfRange},
        FaultCase{"FrameNegative", OneFrame().Build(), -1, ErrorKind::OutOfRange},
        FaultCase{"WidthZero", With(OneFrame(), [](StiBuilder& b) { b.frames[0].width = 0; }), 1, ErrorKind::Damaged},
        FaultCase{"HeightZero", With(OneFrame(), [](StiBuilder& b) { b.frames[0].height = 0; }), 1, ErrorKind::Damaged},
        FaultCase{"WidthAbove32767", With(OneFrame(), [](StiBuilder& b) { b.frames[0].width = 32768; }), 1,
                  ErrorKind::Damaged},
        FaultCase{"HeightAbove32767", With(OneFrame(), [](StiBuilder& b) { b.frames[0].height = 40000; }), 1,
                  ErrorKind::Damaged},
        // 10 data bytes can never fill 32767 x 32767 pixels: refused before allocating.
        FaultCase{"MorePixelsThanDataCanFill",
                  With(OneFrame(),
                       [](StiBuilder& b) {
                         // Each side on its own is within the limit of 32767, so it is the
                         // comparison with the data length that must refuse this frame.
                         b.frames[0].width = 32767;
                         b.frames[0].height = 32767;
                       }),
                  1, ErrorKind::Damaged},
        // 1270 pixels from 10 bytes is the most the code allows; one more is refused.
        FaultCase{"OnePixelMoreThanDataCanFill",
                  With(OneFrame(),
                       [](StiBuilder& b) {
                         // A control byte covers at most 127 pixels, so 10 bytes allow 1270 and
                         // this width is one too many.
                         b.frames[0].width = 1271;
                         b.frames[0].height = 1;
                       }),
                  1, ErrorKind::Damaged},
        FaultCase{"NoDataAtAll", With(OneFrame(), [](StiBuilder& b) { b.frames[0].data.clear(); }), 1,
                  ErrorKind::Damaged},
        FaultCase{"NegativeDataLength", With(OneFrame(), [](StiBuilder& b) { b.frames[0].dataLength = -1; }), 1,
                  ErrorKind::Damaged},
        FaultCase{"DataLengthBeyondFile", With(OneFrame(), [](StiBuilder& b) { b.frames[0].dataLength = 11; }), 1,
                  ErrorKind::OutOfRange},
        FaultCase{"HugeDataLength", With(OneFrame(), [](StiBuilder& b) { b.frames[0].dataLength = 0x7FFFFFFF; }), 1,
                  ErrorKind::OutOfRange},
        FaultCase{"DataOffsetBeforeFile", With(OneFrame(), [](StiBuilder& b) { b.frames[0].dataOffset = -900; }), 1,
                  ErrorKind::OutOfRange},
        FaultCase{"DataOffsetBeyondFile", With(OneFrame(), [](StiBuilder& b) { b.frames[0].dataOffset = 0x7FFFFFF0; }),
                  1, ErrorKind::OutOfRange}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// This is the accepting side of the limit tested above. The width of 1270 has a stride of 1272, so
// the first three pixels land at 1269, 1268 and 1267, and the end of the row skips 1266 and 1265.
TEST(DamagedImage, TheLargestFillableFrameIsStillDecoded) {
  StiBuilder b = OneFrame();
  b.frames[0].width = 1270;
  b.frames[0].height = 1;
  const auto r = Decode(b.Build());
  ASSERT_TRUE(r.ok()) << r.status().Describe();
  EXPECT_EQ(r->frame.At(1269, 0), 0x0A);
  EXPECT_EQ(r->frame.At(1267, 0), 0x0C);
  // The end-of-row code steps over the pad of 2 within the one row.
  EXPECT_EQ(r->frame.At(1264, 0), 0x0D);
}

// Flags of 0 mean that no pixels would be decoded, yet a buffer would still be made, so the size
// check has to come first here as well.
TEST(DamagedImage, UndecodedFramesAreCheckedAlike) {
  StiBuilder b = OneFrame();
  b.flags = 0;
  b.frames[0].width = 32767;
  b.frames[0].height = 32767;
  const auto r = Decode(b.Build());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().kind(), ErrorKind::Damaged);
}

// ---- Files and archives -------------------------------------------------------------

class StiFileTest : public testing::Test {
 protected:
  // Faults outlive a single load, so without this one left armed could make a later test's read
  // fail.
  void TearDown() override { faults::Reset(); }
  testsupport::TempDir dir;
};

TEST_F(StiFileTest, LooseFileDecodes) {
  const auto path = dir / "pic.sti";
  testsupport::WriteFile(path, OneFrame().Build());
  // A source without a member name is read as a loose image; with a name, the path is taken to be
  // an archive.
  const auto r = sti::LoadImage({path, std::nullopt}, 1);
  ASSERT_TRUE(r.ok()) << r.status().Describe();
  EXPECT_EQ(r->frame.pixels, (Bytes{0x0F, 0x0E, 0x0D, 0x00, 0x0C, 0x0B, 0x0A, 0x00}));
}

TEST_F(StiFileTest, MissingFileIsOpenFailed) {
  for (const auto& source :
       {sti::ImageSource{dir / "none.sti", std::nullopt}, sti::ImageSource{dir / "none.slf", std::string("a.sti")}}) {
    const auto r = sti::LoadImage(source, 1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().kind(), ErrorKind::OpenFailed);
  }
}

TEST_F(StiFileTest, MemberIsFoundIgnoringCaseAndDecodedAtItsOffset) {
  StiBuilder other = OneFrame();
  // The decoy has the same size and layout as the wanted image but different pixels, so reading
  // the wrong member would decode without error and be caught by the pixel comparison.
  other.frames[0].data = {0x03, 0x01, 0x01, 0x01, 0x00, 0x03, 0x01, 0x01, 0x01, 0x00};
  StiBuilder wanted = OneFrame();
  // A second mark of the right member: the decoy's header doesn't carry this count.
  wanted.headerFrameCount = 2;
  testsupport::ArchiveBuilder ab;
  ab.Add("other.sti", other.Build()).Add("bigfaces\\02.sti", wanted.Build());
  const auto path = dir / "faces.slf";
  testsupport::WriteFile(path, ab.Build());

  const auto r = sti::LoadImage({path, std::string("BIGFACES\\02.STI")}, 1);
  ASSERT_TRUE(r.ok()) << r.status().Describe();
  EXPECT_EQ(r->frameCount, 2);
  EXPECT_EQ(r->frame.pixels, (Bytes{0x0F, 0x0E, 0x0D, 0x00, 0x0C, 0x0B, 0x0A, 0x00}));
}

TEST_F(StiFileTest, MissingMemberIsNotFound) {
  // The archive's own first bytes would read as a shown image of flags 40.
  testsupport::ArchiveBuilder ab;
  // With this fill, a failed lookup that went on to read at offset 0 could pass for an image
  // instead of giving NotFound.
  ab.headFill = 40;
  ab.Add("a.sti", OneFrame().Build());
  const auto path = dir / "x.slf";
  testsupport::WriteFile(path, ab.Build());
  const auto r = sti::LoadImage({path, std::string("b.sti")}, 1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().kind(), ErrorKind::NotFound);
}

TEST_F(StiFileTest, MemberReadsStayInsideTheArchive) {
  struct Case {
    const char* name;
    std::int32_t memberOffset;  // 0: where the member really is
    std::int32_t extraData;     // frame data length beyond the member's own 10 bytes
    bool ok;
    // Compared just when ok is false.
    ErrorKind kind;
  };
  // The directory's 280 bytes follow the member: reading into them is still inside the
  // file (the member's length plays no part), one byte more is not.
  for (const Case c : {Case{"IntoTheDirectory", 0, 280, true, ErrorKind::None},
                       Case{"PastTheFileEnd", 0, 281, false, ErrorKind::OutOfRange},
                       Case{"MemberPastTheEnd", 0x7FFFFF00, 0, false, ErrorKind::Damaged},
                       Case{"MemberBeforeTheStart", -100, 0, false, ErrorKind::Damaged}}) {
    SCOPED_TRACE(c.name);
    StiBuilder b = OneFrame();
    // The record claims more data than the builder writes, so the decoder reads on into whatever
    // follows the member.
    b.frames[0].dataLength = 10 + c.extraData;
    testsupport::ArchiveBuilder ab;
    ab.Add("a.sti", b.Build());
    Bytes archive = ab.Build();
    // The single directory entry is the archive's last 280 bytes, and its offset field starts 256
    // bytes into it, 24 bytes before the end.
    if (c.memberOffset != 0) testsupport::PutI32(archive, archive.size() - 280 + 256, c.memberOffset);
    const auto path = dir / (std::string(c.name) + ".slf");
    testsupport::WriteFile(path, archive);
    const auto r = sti::LoadImage({path, std::string("a.sti")}, 1);
    if (c.ok) {
      ASSERT_TRUE(r.ok()) << r.status().Describe();
      // The frame is full after the member's own 10 bytes, so the directory bytes read as further
      // runs have nowhere to land and the picture is unchanged.
      EXPECT_EQ(r->frame.At(0, 0), 0x0C);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.status().kind(), c.kind) << r.status().Describe();
    }
  }
}

TEST_F(StiFileTest, InfoAndFrameSizeAtABaseOffset) {
  StiBuilder b;
  b.flags = 41;
  b.colourCount = 17;
  b.Frame(3, 2, {0x00}).Frame(5, 9, {0x00});
  // The filler is not zero, so a read that ignored the base offset would return noise instead of
  // plausible small values.
  Bytes bytes(100, 0xAB);
  const Bytes image = b.Build();
  bytes.insert(bytes.end(), image.begin(), image.end());
  const auto path = dir / "at100.bin";
  testsupport::WriteFile(path, bytes);
  base::File file;
  ASSERT_TRUE(file.Open(path, "rb").ok());

  const auto info = sti::ReadImageInfo(file, 100);
  ASSERT_TRUE(info.ok()) << info.status().Describe();
  EXPECT_EQ(info->flags, 41);
  EXPECT_EQ(info->colourCount, 17);
  EXPECT_EQ(info->headerFrameCount, 2);
  EXPECT_EQ(info->frameCount, 2);

  const auto size = sti::ReadFrameSize(file, 100, 2);
  ASSERT_TRUE(size.ok()) << size.status().Describe();
  EXPECT_EQ(size->width, 5);
  EXPECT_EQ(size->height, 9);
  // The image has two frames, so frame 3 is the first number past the end.
  EXPECT_EQ(sti::ReadFrameSize(file, 100, 3).status().kind(), ErrorKind::OutOfRange);
}

TEST_F(StiFileTest, EveryFailedReadIsReported) {
  const auto path = dir / "pic.sti";
  testsupport::WriteFile(path, OneFrame().Build());
  // Counting starts afresh here, so the number taken below covers the one successful load.
  faults::Reset();
  ASSERT_TRUE(sti::LoadImage({path, std::nullopt}, 1).ok());
  const long reads = faults::Count(faults::Op::Read);
  // With no reads counted the loop below would not run, and the test would pass without checking
  // anything.
  ASSERT_GT(reads, 0);
  for (long n = 1; n <= reads; ++n) {
    SCOPED_TRACE(n);
    // The loads take the same path up to the fault, so n from 1 to the count reaches each read in
    // turn: header, palette, record and data alike must report ReadFailed rather than damage.
    faults::FailAt(faults::Op::Read, n);
    const auto r = sti::LoadImage({path, std::nullopt}, 1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().kind(), ErrorKind::ReadFailed);
  }
}

}  // namespace
