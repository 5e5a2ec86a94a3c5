#include "qtpicture/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/endian.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qtpicture {

namespace {

base::Status Refuse(base::Reason reason) { return base::Status::Fail(base::ErrorKind::InvalidArgument, reason); }

base::Status NoRoom(int width, int height) {
  return base::Status::Fail(base::ErrorKind::TooLarge, base::Reason::NoRoomForPicture).With({width, height});
}

// Qt's image plugins tell of damaged files on stderr; the programs say what failed
// themselves, so that chatter is kept quiet while a picture is read or written. Qt's JPEG
// reader tells only there that a file's data broke off (and hands over a whole picture, the
// rest made up), so those warnings are noted: the picture is then refused. Other warnings,
// which valid photographs carry too, are not.
class QuietQt {
 public:
  QuietQt() : previous_(qInstallMessageHandler(Note)) { dataMissing = false; }
  ~QuietQt() { qInstallMessageHandler(previous_); }
  QuietQt(const QuietQt&) = delete;
  QuietQt& operator=(const QuietQt&) = delete;

  static inline thread_local bool dataMissing = false;

 private:
  static void Note(QtMsgType, const QMessageLogContext&, const QString& message) {
    // libjpeg's words for data that ends early or a marker met inside the data.
    const QString lower = message.toLower();
    if (lower.contains(QLatin1String("premature end")) || lower.contains(QLatin1String("found marker")) ||
        lower.contains(QLatin1String("hit marker")))
      dataMissing = true;
  }
  QtMessageHandler previous_;
};

// libpng tells of a damaged file on stderr by itself, past any handler of Qt's; the
// standard error is pointed at the null device while a picture is read.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
#ifdef _WIN32
    saved_ = _dup(2);
    const int null = _open("NUL", _O_WRONLY);
    if (saved_ >= 0 && null >= 0) _dup2(null, 2);
    if (null >= 0) _close(null);
#else
    saved_ = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
#endif
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ < 0) return;
#ifdef _WIN32
    _dup2(saved_, 2);
    _close(saved_);
#else
    dup2(saved_, 2);
    close(saved_);
#endif
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// Qt reads a BMP that ends early without a complaint, the missing rows made up. An
// uncompressed one must hold all of its rows.
bool BmpCutShort(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 54) return true;
  const std::int64_t dataOffset = static_cast<std::uint32_t>(base::ReadI32(bytes.data() + 10));
  const std::int64_t width = base::ReadI32(bytes.data() + 18);
  const std::int64_t height = base::ReadI32(bytes.data() + 22);
  const int bitsPerPixel = bytes[28] | bytes[29] << 8;
  const std::int32_t compression = base::ReadI32(bytes.data() + 30);
  if (base::ReadI32(bytes.data() + 14) < 40 || compression != 0) return false;  // Qt judges the rest itself
  const std::int64_t stride = (std::max<std::int64_t>(width, 0) * bitsPerPixel + 31) / 32 * 4;
  const std::int64_t rows = height < 0 ? -height : height;
  const std::int64_t room = static_cast<std::int64_t>(bytes.size()) - dataOffset;  // stride * rows may pass 2^63
  return room < 0 || (rows > 0 && stride > room / rows);
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t GetBe32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

void PutBe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// Qt writes an indexed picture whose colour i is grey i as a grey PNG, with no colour
// table. Its rows hold the same 8-bit indices either way, so the file becomes the indexed
// one it stands for: colour type 3 in the header, and the table just before the first
// image data.
base::Status MakeIndexedPng(std::vector<std::uint8_t>& png, const std::array<sti::Rgb, 256>& colours) {
  constexpr std::size_t kIhdr = 8;  // after the signature
  if (png.size() < kIhdr + 25 || GetBe32(png, kIhdr) != 13 || std::memcmp(&png[kIhdr + 4], "IHDR", 4) != 0)
    return Refuse(base::Reason::ProgramFault);
  std::uint8_t* header = &png[kIhdr + 4];  // type, then 13 bytes of data
  if (header[4 + 8] != 8) return Refuse(base::Reason::ProgramFault);
  if (header[4 + 9] == 3) return base::Status::Ok();
  if (header[4 + 9] != 0) return Refuse(base::Reason::ProgramFault);
  header[4 + 9] = 3;
  PutBe32(header + 4 + 13, Crc32(header, 4 + 13));

  std::size_t at = kIhdr + 25;
  while (at + 8 <= png.size() && std::memcmp(&png[at + 4], "IDAT", 4) != 0) at += 12 + GetBe32(png, at);
  if (at + 8 > png.size()) return Refuse(base::Reason::ProgramFault);
  std::vector<std::uint8_t> plte(12 + 3 * colours.size());
  PutBe32(plte.data(), static_cast<std::uint32_t>(3 * colours.size()));
  std::memcpy(&plte[4], "PLTE", 4);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    plte[8 + 3 * i] = colours[i].r;
    plte[9 + 3 * i] = colours[i].g;
    plte[10 + 3 * i] = colours[i].b;
  }
  PutBe32(&plte[8 + 3 * colours.size()], Crc32(&plte[4], 4 + 3 * colours.size()));
  png.insert(png.begin() + static_cast<std::ptrdiff_t>(at), plte.begin(), plte.end());
  return base::Status::Ok();
}

}  // namespace

base::Result<QImage> ReadPicture(std::span<const std::uint8_t> bytes, bool jpeg) {
  QuietQt quiet;
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QByteArray format = reader.format();
  if (format != "bmp" && format != "png" && !(jpeg && format == "jpeg"))
    return Refuse(jpeg ? base::Reason::NotBmpPngJpeg : base::Reason::NotBmpPng);
  // A PNG ends with its IEND chunk; without it the file is cut short.
  static constexpr std::uint8_t kPngEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  if (format == "png" && (bytes.size() < sizeof kPngEnd ||
                          !std::equal(std::begin(kPngEnd), std::end(kPngEnd), bytes.end() - sizeof kPngEnd)))
    return Refuse(base::Reason::PictureCutShort);
  if (format == "bmp" && BmpCutShort(bytes)) return Refuse(base::Reason::PictureCutShort);
  // A JPEG ends with its end-of-image marker.
  if (format == "jpeg" && (bytes.size() < 4 || bytes[bytes.size() - 2] != 0xFF || bytes[bytes.size() - 1] != 0xD9))
    return Refuse(base::Reason::PictureCutShort);
  // Judged by the size its header gives, before Qt allocates anything for it.
  const QSize size = reader.size();
  if (size.isValid()) {
    if (base::Status st = sti::PictureSizeFits(size.width(), size.height()); !st) return st;
  }
  reader.setAllocationLimit(kPictureMemoryMiB);
  // A photograph stands as its camera says; a palette picture is taken exactly as stored.
  reader.setAutoTransform(jpeg);
  QImage image;
  {
    QuietStderr quietStderr;
    image = reader.read();
  }
  if (QuietQt::dataMissing) return Refuse(base::Reason::PictureDataMissing);
  if (image.isNull()) return Refuse(base::Reason::PictureUnreadable);
  if (base::Status st = sti::PictureSizeFits(image.width(), image.height()); !st) return st;
  return image;
}

base::Result<sti::TrueColourPicture> DecodeTrueColour(std::span<const std::uint8_t> bytes) {
  QuietQt quiet;
  auto image = ReadPicture(bytes, true);
  if (!image) return image.status();
  sti::TrueColourPicture out = ToTrueColour(*image);
  if (out.pixels.empty()) return NoRoom(image->width(), image->height());
  return out;
}

base::Result<sti::IndexedPicture> DecodeIndexed(std::span<const std::uint8_t> bytes) {
  QuietQt quiet;
  auto read = ReadPicture(bytes, false);
  if (!read) return read.status();
  QImage image = std::move(*read);

  sti::IndexedPicture out;
  out.width = image.width();
  out.height = image.height();
  if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
    image = image.convertToFormat(QImage::Format_Indexed8);
  if (image.format() == QImage::Format_Grayscale8) {
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<std::uint8_t>(i);
      out.colours[i] = sti::Rgb{v, v, v};
    }
  } else if (image.format() == QImage::Format_Indexed8) {
    const QList<QRgb> table = image.colorTable();
    for (qsizetype i = 0; i < table.size() && i < 256; ++i) {
      out.colours[i] = sti::Rgb{static_cast<std::uint8_t>(qRed(table[i])), static_cast<std::uint8_t>(qGreen(table[i])),
                                static_cast<std::uint8_t>(qBlue(table[i]))};
    }
  } else {
    return Refuse(base::Reason::NotIndexedPicture).With({image.depth()});
  }
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width, image.constScanLine(y),
                static_cast<std::size_t>(out.width));
  }
  return out;
}

QImage FitToFrame(const QImage& image, int width, int height) {
  // Scaled with premultiplied alpha, so that transparent pixels lend no colour to their
  // neighbours.
  const QImage scaled = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                            .scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGBA8888);
  if (scaled.isNull()) return {};
  QImage canvas(width, height, QImage::Format_RGBA8888);
  if (canvas.isNull()) return {};
  canvas.fill(Qt::transparent);
  const int left = (width - scaled.width()) / 2, top = (height - scaled.height()) / 2;
  for (int y = 0; y < scaled.height(); ++y) {
    std::memcpy(canvas.scanLine(top + y) + 4 * left, scaled.constScanLine(y),
                static_cast<std::size_t>(scaled.width()) * 4);
  }
  return canvas;
}

base::Result<sti::TrueColourPicture> FitPicture(const sti::TrueColourPicture& picture, int width, int height) {
  QuietQt quiet;
  if (width < 1 || height < 1 || width > sti::kMaxDimension || height > sti::kMaxDimension)
    return Refuse(base::Reason::FrameSizeOutOfBounds).With({width, height});
  if (base::Status st = sti::PictureSizeFits(width, height); !st) return st;
  if (picture.width == width && picture.height == height) return picture;
  static_assert(sizeof(sti::Rgba) == 4);
  const QImage source(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                      picture.width * 4, QImage::Format_RGBA8888);
  const QImage fitted = FitToFrame(source, width, height);
  if (fitted.isNull()) return NoRoom(width, height);
  return ToTrueColour(fitted);
}

sti::TrueColourPicture ToTrueColour(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  sti::TrueColourPicture out;
  if (rgba.isNull()) return out;
  out.width = rgba.width();
  out.height = rgba.height();
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width, rgba.constScanLine(y),
                static_cast<std::size_t>(out.width) * 4);
  }
  return out;
}

QImage ToImage(const sti::IndexedPicture& picture) {
  if (picture.width < 1 || picture.height < 1 ||
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
    return QImage();
  QImage image(picture.width, picture.height, QImage::Format_Indexed8);
  if (image.isNull()) return image;
  // All 256 entries: with 16 colours or fewer Qt would write a 4-bit BMP.
  QList<QRgb> table(256);
  for (int i = 0; i < 256; ++i) table[i] = qRgb(picture.colours[i].r, picture.colours[i].g, picture.colours[i].b);
  image.setColorTable(table);
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(image.scanLine(y), picture.pixels.data() + static_cast<std::size_t>(y) * picture.width,
                static_cast<std::size_t>(picture.width));
  }
  return image;
}

base::Result<std::vector<std::uint8_t>> EncodeImage(const QImage& image, sti::PictureFormat format) {
  QuietQt quiet;
  if (image.format() != QImage::Format_Indexed8 || image.colorCount() != 256) return Refuse(base::Reason::ProgramFault);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format == sti::PictureFormat::Bmp ? "bmp" : "png");
  if (!writer.write(image)) return Refuse(base::Reason::PictureNotEncoded);
  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  if (format == sti::PictureFormat::Png) {
    std::array<sti::Rgb, 256> colours;
    for (int i = 0; i < 256; ++i) {
      const QRgb c = image.color(i);
      colours[static_cast<std::size_t>(i)] = sti::Rgb{static_cast<std::uint8_t>(qRed(c)),
                                                      static_cast<std::uint8_t>(qGreen(c)),
                                                      static_cast<std::uint8_t>(qBlue(c))};
    }
    if (base::Status st = MakeIndexedPng(out, colours); !st) return st;
  }
  return out;
}

base::Result<std::vector<std::uint8_t>> EncodeFrame(const sti::IndexedPicture& picture, sti::PictureFormat format) {
  const QImage image = ToImage(picture);
  if (image.isNull()) {
    return NoRoom(picture.width, picture.height);
  }
  return EncodeImage(image, format);
}

}  // namespace qtpicture
