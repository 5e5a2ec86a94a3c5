// The one picture reader of both programs: pictures are taken whole or refused, and none
// larger than a frame can sensibly be is decoded at all.
#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <cstdint>
#include <vector>

#include "qtpicture/picture.h"

namespace {

// Returns an empty vector when Qt cannot write the format, so callers check for that first;
// otherwise a missing image plugin would look like a refusal by the reader.
std::vector<std::uint8_t> Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format)) return {};
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The three channels wrap at 256 with different steps, so neighbouring pixels differ without any
// random input: pixel (40, 10) gets red 280 % 256 = 24, green 50 and blue 400 % 256 = 144.
QImage Photograph(int width, int height) {
  QImage photo(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) photo.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, (x * y) % 256));
  return photo;
}

}  // namespace

class PictureTest : public QObject {
  Q_OBJECT

 private slots:
  void aJpegWhoseDataBreaksOffIsRefusedAsDamaged() {
    const std::vector<std::uint8_t> whole = Encoded(Photograph(64, 64), "jpeg");
    QVERIFY(!whole.empty());
    QVERIFY(qtpicture::DecodeTrueColour(whole).ok());
    // Cut in half and closed with an end marker, as a file copied short and "mended".
    std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    const auto read = qtpicture::DecodeTrueColour(cut);
    QVERIFY(!read.ok());
    QCOMPARE(read.status().reason(), base::Reason::PictureDataMissing);
  }

  void aPictureLargerThanAFrameCanBeIsRefusedByItsSize() {
    QImage big(6000, 6000, QImage::Format_Grayscale8);
    big.fill(0);
    const std::vector<std::uint8_t> png = Encoded(big, "png");
    QVERIFY(!png.empty());
    // The braced list holds copies of both statuses, so they outlive the temporary results they
    // came from. Both decoders must refuse with the same kind, reason and numbers.
    for (const base::Status& refused :
         {qtpicture::DecodeTrueColour(png).status(), qtpicture::DecodeIndexed(png).status()}) {
      QCOMPARE(refused.kind(), base::ErrorKind::TooLarge);
      QCOMPARE(refused.reason(), base::Reason::PictureTooLarge);
      QCOMPARE(refused.number(0), 6000);
      QCOMPARE(refused.number(1), 6000);
    }
  }

  // 32767 x 32767 is over a billion pixels, so the refusal has to come from the requested size,
  // before memory is taken for the result. The source is a single pixel, which rules it out as the
  // cause, and 4096 x 4096 from the same source must still succeed.
  void aFitLargerThanAFrameCanBeIsRefusedBeforeAnyWork() {
    sti::TrueColourPicture one;
    one.width = one.height = 1;
    one.pixels.resize(1);
    const auto fitted = qtpicture::FitPicture(one, 32767, 32767);
    QVERIFY(!fitted.ok());
    QCOMPARE(fitted.status().reason(), base::Reason::PictureTooLarge);
    QCOMPARE(fitted.status().number(0), 32767);
    QVERIFY(qtpicture::FitPicture(one, 4096, 4096).ok());
  }
};

QTEST_GUILESS_MAIN(PictureTest)
#include "picture_test.moc"
