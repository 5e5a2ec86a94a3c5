// The controls with the game's limits, and the image control's copy of a frame.

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/glyphs.h"
#include "app/widgets.h"
#include "window_fixture.h"

using namespace windowtest;

namespace {

// A parent with a widget after the memo, to see where Tab goes.
struct MemoHost {
  QWidget window;
  app::LimitedMemo* memo = new app::LimitedMemo(&window);
  QLineEdit* next = new QLineEdit(&window);
  MemoHost(int limit) {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(memo);
    layout->addWidget(next);
    memo->setMaxLength(limit);
    window.show();
    memo->setFocus();
    QApplication::setActiveWindow(&window);
  }
};

}  // namespace

class WidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  void MemoLimitHoldsForTypingAndPasting() {
    MemoHost host(5);
    QTest::keyClicks(host.memo, "abcdefg");
    QCOMPARE(host.memo->toPlainText(), QStringLiteral("abcde"));

    host.memo->clear();
    QTest::keyClicks(host.memo, "ab");
    QApplication::clipboard()->setText(QStringLiteral("1234567"));
    host.memo->paste();
    QCOMPARE(host.memo->toPlainText(), QStringLiteral("ab123"));
    // Over a selection the selected characters make room.
    host.memo->selectAll();
    host.memo->paste();
    QCOMPARE(host.memo->toPlainText(), QStringLiteral("12345"));

    // A letter typed with AltGr comes with Ctrl and Alt held; it counts like any other.
    host.memo->clear();
    QTest::keyClicks(host.memo, "abcd");
    QTest::sendKeyEvent(QTest::Click, host.memo, Qt::Key_E, QStringLiteral("€"), Qt::ControlModifier | Qt::AltModifier);
    QTest::sendKeyEvent(QTest::Click, host.memo, Qt::Key_E, QStringLiteral("€"), Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(host.memo->toPlainText(), QStringLiteral("abcd€"));
    QTest::keyClick(host.memo, Qt::Key_A, Qt::ControlModifier);  // a full memo still takes shortcuts
    QCOMPARE(host.memo->textCursor().selectedText(), QStringLiteral("abcd€"));

    // A text put in is shown whole; the limit then holds typing only, and it counts as
    // unchanged until the user changes it.
    host.memo->PutText(QStringLiteral("Длинный текст"));
    QCOMPARE(host.memo->toPlainText(), QStringLiteral("Длинный текст"));
    QVERIFY(!host.memo->Changed());
    QCOMPARE(host.memo->CharactersLeft(), 0);
    host.memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(host.memo, "x");
    QCOMPARE(host.memo->toPlainText(), QStringLiteral("Длинный текст"));
    QTest::keyClick(host.memo, Qt::Key_Backspace);
    QCOMPARE(host.memo->toPlainText(), QStringLiteral("Длинный текс"));
    QVERIFY(host.memo->Changed());
  }

  // What the clipboard holds goes in as one line: a line break, or a run of them, is one
  // space where it was, and another control code a space too.
  void PastedLineBreaksBecomeSpaces_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::newRow("LF") << QStringLiteral("один\nдва") << QStringLiteral("один два");
    QTest::newRow("CR LF") << QStringLiteral("один\r\nдва") << QStringLiteral("один два");
    QTest::newRow("CR") << QStringLiteral("один\rдва") << QStringLiteral("один два");
    QTest::newRow("blank line") << QStringLiteral("один\r\n\r\nдва\n") << QStringLiteral("один два ");
    QTest::newRow("paragraph separator") << QStringLiteral("один\u2029два") << QStringLiteral("один два");
    QTest::newRow("tab") << QStringLiteral("один\tдва") << QStringLiteral("один два");
  }
  void PastedLineBreaksBecomeSpaces() {
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    MemoHost host(100);
    QApplication::clipboard()->setText(pasted);
    host.memo->paste();
    QCOMPARE(host.memo->toPlainText(), shown);
    QCOMPARE(host.memo->JoinedLines(), shown);
  }

  void MemoKeys() {
    MemoHost host(100);
    QTest::keyClicks(host.memo, "ab");
    QTest::keyClick(host.memo, Qt::Key_Return);
    QTest::keyClick(host.memo, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(host.memo, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(host.memo->toPlainText(), QStringLiteral("ab"));
    QTest::keyClick(host.memo, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(host.memo, "cd");
    QCOMPARE(host.memo->toPlainText(), QStringLiteral("ab\ncd"));
    QCOMPARE(host.memo->JoinedLines(), QStringLiteral("abcd"));
    QTest::keyClick(host.memo, Qt::Key_Tab);
    QCOMPARE(host.memo->toPlainText(), QStringLiteral("ab\ncd"));
    QVERIFY(host.next->hasFocus());
    QCOMPARE(host.memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  }

  void EditLimitRestrictsTypingOnly() {
    app::LimitedEdit edit;
    edit.setTypingLimit(4);
    edit.show();
    QTest::keyClicks(&edit, "abcdef");
    QCOMPARE(edit.text(), QStringLiteral("abcd"));

    // A longer stored name is shown whole and can be shortened, but not lengthened.
    const QString stored = QStringLiteral("Длинное имя");
    edit.setText(stored);
    QCOMPARE(edit.text(), stored);
    QTest::keyClicks(&edit, "x");
    QCOMPARE(edit.text(), stored);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), stored.chopped(1));

    edit.setText(QStringLiteral("ab"));
    edit.end(false);
    QApplication::clipboard()->setText(QStringLiteral("12345"));
    edit.paste();
    QCOMPARE(edit.text(), QStringLiteral("ab12"));
  }

  void FrameBecomesATopDownIndexedImage() {
    // 3 x 2, stride 4: the first row in memory is the bottom row; pad bytes are ignored.
    sti::DecodedFrame frame;
    frame.width = 3;
    frame.height = 2;
    frame.stride = 4;
    frame.pad = 1;
    frame.pixels = {0x0F, 0x0E, 0x0D, 0x99, 0x0C, 0x0B, 0x0A, 0x99};
    for (int i = 0; i < 256; ++i) frame.colours[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), 0, 0};
    frame.colours[0] = {0, 255, 0};
    const QImage image = app::FrameToImage(frame);
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QCOMPARE(image.size(), QSize(3, 2));
    QCOMPARE(image.colorCount(), 256);
    QCOMPARE(image.color(0), qRgb(0, 255, 0));
    const int top[] = {0x0C, 0x0B, 0x0A};
    const int bottom[] = {0x0F, 0x0E, 0x0D};
    for (int x = 0; x < 3; ++x) {
      QCOMPARE(image.pixelIndex(x, 0), top[x]);
      QCOMPARE(image.pixelIndex(x, 1), bottom[x]);
    }
    // The image owns its pixels: the frame may go.
    frame.pixels.assign(8, 0);
    QCOMPARE(image.pixelIndex(0, 0), 0x0C);
  }

  // The saves go through the encoder k2tool's export uses: the BMP byte for byte the 8-bit
  // palettized one Qt writes of the picture, the PNG indexed with all 256 colours, a grey
  // ramp too (which Qt alone writes as a grey PNG without colours).
  void SavesWriteEightBitPicturesOfAll256Colours() {
    for (bool grey : {false, true}) {
      sti::DecodedFrame frame;
      frame.width = 3;
      frame.height = 2;
      frame.stride = 4;
      frame.pad = 1;
      frame.pixels = {0x0F, 0x0E, 0x0D, 0, 0x0C, 0x0B, 0x0A, 0};
      for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        frame.colours[static_cast<std::size_t>(i)] = grey ? sti::Rgb{v, v, v}
                                                          : TestPalette()[static_cast<std::size_t>(i)];
      }
      app::ImageControl control;
      control.ShowFrame(frame);
      TempFolder dir;
      QVERIFY(control.SaveBmp(Q(dir / "f.bmp")));
      QVERIFY(control.SavePng(Q(dir / "f.png")));

      QByteArray qtBmp;
      QBuffer buffer(&qtBmp);
      buffer.open(QIODevice::WriteOnly);
      QVERIFY(control.Picture().save(&buffer, "BMP"));
      const Bytes bmp = ReadBytes(dir / "f.bmp");
      QCOMPARE(bmp, Bytes(qtBmp.begin(), qtBmp.end()));
      QCOMPARE(int(bmp[28]), 8);  // bits per pixel

      const Bytes png = ReadBytes(dir / "f.png");
      QVERIFY(png.size() > 26);
      QCOMPARE(int(png[24]), 8);  // bit depth
      QCOMPARE(int(png[25]), 3);  // colour type: indexed
      const QImage back(Q(dir / "f.png"));
      QCOMPARE(back.format(), QImage::Format_Indexed8);
      QCOMPARE(back.colorTable(), control.Picture().colorTable());
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) QCOMPARE(back.pixelIndex(x, y), control.Picture().pixelIndex(x, y));
    }
  }

  void ImageControlTakesTheFramesSizeAndKeepsItsPlace() {
    QWidget parent;
    app::ImageControl control(&parent);
    control.setGeometry(328, 24, 89, 81);
    sti::DecodedFrame big;
    big.width = 60;
    big.height = 50;
    big.stride = 60;
    big.pixels.assign(60 * 50, 7);
    control.ShowFrame(big);
    QCOMPARE(control.geometry(), QRect(328, 24, 60, 50));
    sti::DecodedFrame small;
    small.width = 5;
    small.height = 3;
    small.stride = 8;
    small.pad = 3;
    small.pixels.assign(8 * 3, 1);
    control.ShowFrame(small);
    QCOMPARE(control.geometry(), QRect(328, 24, 5, 3));
    QCOMPARE(control.Picture().size(), QSize(5, 3));
    control.Clear();
    QVERIFY(!control.HasPicture());
  }

  void Glyphs() {
    const QImage check = app::CheckMarkGlyph().toImage();
    QCOMPARE(check.size(), QSize(13, 13));
    QCOMPARE(qAlpha(check.pixel(0, 0)), 0);  // the white ground is transparent
    int red = 0;
    for (int y = 0; y < 13; ++y) {
      for (int x = 0; x < 13; ++x) {
        const QRgb p = check.pixel(x, y);
        if (qAlpha(p) == 255 && qRed(p) == 255 && qGreen(p) == 0) ++red;
      }
    }
    QVERIFY(red > 10);

    const QImage left = app::ArrowGlyph(true).toImage();
    const QImage right = app::ArrowGlyph(false).toImage();
    QCOMPARE(left.size(), QSize(16, 16));
    QCOMPARE(left.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(left.pixelColor(7, 7), QColor(0, 0, 255));
    QCOMPARE(left, right.mirrored(true, false));

    const QImage icon = app::ProgramIconImage();
    QCOMPARE(icon.size(), QSize(32, 32));
    QVERIFY(icon.colorCount() <= 16);
  }
};

QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"
