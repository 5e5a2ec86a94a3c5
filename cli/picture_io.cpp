#include "cli/picture_io.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtGlobal>
#include <algorithm>
#include <cstring>

namespace cli {

namespace {

base::Status Refuse(const std::string& why) { return base::Status::Fail(base::ErrorKind::InvalidArgument, why); }

// Qt's image plugins tell of damaged files on stderr; k2tool says what failed itself, in
// one line, so their chatter is kept quiet while a picture is read or written.
class QuietQt {
 public:
  QuietQt() : previous_(qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {})) {}
  ~QuietQt() { qInstallMessageHandler(previous_); }
  QuietQt(const QuietQt&) = delete;
  QuietQt& operator=(const QuietQt&) = delete;

 private:
  QtMessageHandler previous_;
};

}  // namespace

base::Result<std::vector<std::uint8_t>> EncodePicture(const IndexedPicture& picture, PictureFormat format) {
  QuietQt quiet;
  QImage image(picture.width, picture.height, QImage::Format_Indexed8);
  if (image.isNull()) {
    return base::Status::Fail(base::ErrorKind::TooLarge, "no room for a picture of " + std::to_string(picture.width) +
                                                             " x " + std::to_string(picture.height) + " pixels");
  }
  // All 256 entries: with 16 colours or fewer Qt would write a 4-bit BMP.
  QList<QRgb> table(256);
  for (int i = 0; i < 256; ++i) table[i] = qRgb(picture.colours[i].r, picture.colours[i].g, picture.colours[i].b);
  image.setColorTable(table);
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(image.scanLine(y), picture.pixels.data() + static_cast<std::size_t>(y) * picture.width,
                static_cast<std::size_t>(picture.width));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format == PictureFormat::Bmp ? "bmp" : "png");
  if (!writer.write(image)) return Refuse("the picture could not be encoded: " + writer.errorString().toStdString());
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

base::Result<IndexedPicture> DecodePicture(std::span<const std::uint8_t> bytes) {
  QuietQt quiet;
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QByteArray format = reader.format();
  if (format != "bmp" && format != "png") return Refuse("not a BMP or PNG picture");
  // libpng reports a file cut short on stderr by itself, past any handler of Qt's.
  static constexpr std::uint8_t kPngEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  if (format == "png" && (bytes.size() < sizeof kPngEnd ||
                          !std::equal(std::begin(kPngEnd), std::end(kPngEnd), bytes.end() - sizeof kPngEnd)))
    return Refuse("the PNG file is cut short");
  QImage image = reader.read();
  if (image.isNull()) return Refuse("the picture cannot be read: " + reader.errorString().toStdString());

  IndexedPicture out;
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
    return Refuse("not a picture with a colour table of at most 256 colours (it has " + std::to_string(image.depth()) +
                  " bits per pixel)");
  }
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * out.width, image.constScanLine(y),
                static_cast<std::size_t>(out.width));
  }
  return out;
}

}  // namespace cli
