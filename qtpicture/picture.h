#pragma once
// What both programs need of Qt's pictures: reading a picture file's bytes after the checks
// Qt leaves out, fitting a picture to a frame, turning it into the core's true-colour or
// indexed picture, and the one encoder of every BMP and PNG file they write. The window
// links this library; k2tool reaches it only through its picture module.

#include <QImage>

#include <cstdint>
#include <span>
#include <vector>

#include "base/status.h"
#include "sti/colour_map.h"
#include "sti/picture.h"

namespace qtpicture {

// Qt's own allocation limit for a read: the same 256 MiB that sti::kMostPicturePoints
// keeps one import within.
inline constexpr int kPictureMemoryMiB = 256;

// The picture in a file's bytes: BMP or PNG, and JPEG when jpeg is set (a photograph turned
// as its orientation says; a palette picture is taken exactly as stored). InvalidArgument
// for another format, a file cut short, one whose data breaks off inside (which Qt only
// warns of, making the missing rows up) or one Qt cannot read; TooLarge (PictureTooLarge)
// for one of more than sti::kMostPicturePoints.
base::Result<QImage> ReadPicture(std::span<const std::uint8_t> bytes, bool jpeg);

// Any BMP, PNG or JPEG picture as true colour.
base::Result<sti::TrueColourPicture> DecodeTrueColour(std::span<const std::uint8_t> bytes);

// A BMP or PNG picture with a colour table (at most 256 colours; those missing are black).
// A grey picture without one reads as indices into a grey ramp.
base::Result<sti::IndexedPicture> DecodeIndexed(std::span<const std::uint8_t> bytes);

// image scaled to fit width x height and centred on a transparent canvas of that size,
// as straight (not premultiplied) RGBA. A null image when Qt has no room to scale it.
QImage FitToFrame(const QImage& image, int width, int height);

// The same on the core's picture; a picture of that size comes back as it is. A size of
// more than sti::kMostPicturePoints is refused (TooLarge, PictureTooLarge) before any work.
base::Result<sti::TrueColourPicture> FitPicture(const sti::TrueColourPicture& picture, int width, int height);

// The picture's pixels as straight RGBA, row by row; an empty picture when Qt has no room
// to convert them.
sti::TrueColourPicture ToTrueColour(const QImage& image);

// An 8-bit indexed image with all 256 colours; a null image for an empty picture.
QImage ToImage(const sti::IndexedPicture& picture);

// The file's bytes: an 8-bit palettized BMP, or an 8-bit indexed PNG with all 256 colours.
// image is 8-bit indexed (as ToImage makes it).
base::Result<std::vector<std::uint8_t>> EncodeImage(const QImage& image, sti::PictureFormat format);
base::Result<std::vector<std::uint8_t>> EncodeFrame(const sti::IndexedPicture& picture, sti::PictureFormat format);

}  // namespace qtpicture
