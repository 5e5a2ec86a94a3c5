// The converter page: open through the dialog, step round the frames, save the frame on
// show as an 8-bit BMP of exactly its size.

#include <QScrollBar>
#include <QStatusBar>

#include "form_internals.h"
#include "support/archive_builder.h"
#include "window_fixture.h"

using namespace windowtest;
namespace fs = std::filesystem;

namespace {

const QString kOpenFailed = QStringLiteral("Невозможно открыть файл");

// Reads four bytes as a little-endian signed number. The top byte is made unsigned before its
// shift by 24, since an int could overflow into its sign bit. FD FF FF FF gives -3. Nothing here
// checks the length, so the caller makes sure that at + 3 lies inside b.
std::int32_t I32(const Bytes& b, std::size_t at) {
  return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                   static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A window with a folder for its test files. The folder is declared first, so it is destroyed last
// and outlives the window that reads from it.
struct Page {
  TempFolder dir;
  Window w;

  // Returns the path in the form Open takes, so writing a file and opening it fit in one
  // expression.
  QString Write(const std::string& name, const Bytes& bytes) {
    WriteBytes(dir / name, bytes);
    return Q(dir / name);
  }
  // The answer is queued before the click because the dialog runs inside the click.
  void Open(const QString& path) {
    w.dialogs.Then({path});
    w->StiOpenButton->click();
  }
  // Gives the size of the picture, not of the widget round it. Frames in one test image get
  // different sizes, so the size alone tells which frame is on show.
  QSize Shown() const { return w->StiImage->Picture().size(); }
};

}  // namespace

// Qt Test runs each private slot as a test of its own. Each builds a fresh window, so no test
// relies on what an earlier one left. A failed check returns from its slot at once, skipping the
// rest of that slot.
class StiPageTest : public QObject {
  Q_OBJECT

 private slots:
  void OpenDialogTakesOnlyStiFilesInAnyCase() {
    Page p;
    const QString bmp = p.Write("pic.bmp", Bytes{1, 2});
    const QString sti = p.Write("PIC.STI", StiImage({{4, 3}}));
    // Three choices for one dialog: the first two are refused and the third is taken. That there
    // was a single run shows that a refusal keeps the same dialog going. The file without an
    // extension is never written, yet absence is not what refuses it: UnreadableFile gets a
    // missing .sti through the same dialog.
    p.w.dialogs.Then({bmp, Q(p.dir / "noext"), sti});
    p.w->StiOpenButton->click();
    QCOMPARE(p.w.dialogs.runs.size(), std::size_t{1});
    const DialogRun& run = p.w.dialogs.runs.front();
    QCOMPARE(run.defaultExt, QStringLiteral("sti"));
    QCOMPARE(run.filter, QStringLiteral("Файлы *.sti|*.sti"));
    QCOMPARE(run.refused, (QStringList{bmp, Q(p.dir / "noext")}));
    QCOMPARE(p.w->StiFilePath, sti);
    QCOMPARE(p.Shown(), QSize(4, 3));
    QCOMPARE(Internals(p.w).ConfirmedFolder(), Q(p.dir.path()));
    QCOMPARE(p.w.messages.shown, QStringList());
  }

  // k2editor FILE, as a file manager opens an archive or a picture: each on its page, as its
  // open button would show it, with no dialog; any other file changes nothing.
  void GivenFileOpensOnItsPage() {
    // The word after --game-dir is that option's value and is passed over, so "g" is skipped and
    // a.slf is the file. In the next check a.slf is itself the value, which leaves no file and
    // gives an empty string.
    QCOMPARE(app::GivenFile({QStringLiteral("k2editor"), QStringLiteral("--game-dir"), QStringLiteral("g"),
                             QStringLiteral("a.slf")}),
             QStringLiteral("a.slf"));
    QCOMPARE(app::GivenFile({QStringLiteral("k2editor"), QStringLiteral("--game-dir"), QStringLiteral("a.slf")}),
             QString());
    Page p;
    const QString sti = p.Write("PIC.Sti", StiImage({{4, 3}, {2, 2}}));
    QVERIFY(p.w->OpenGivenFile(sti));
    QCOMPARE(p.w->PageControl->currentWidget(), p.w->StiPage);
    QCOMPARE(p.w->StiFilePath, sti);
    QCOMPARE(p.w->StiFrameCount, 2);
    QVERIFY(p.w->StiNextButton->isEnabled());
    QCOMPARE(p.Shown(), QSize(4, 3));

    // The member is a single byte, no real picture: opening the archive has to list it, not decode
    // it.
    const QString slf = p.Write("Faces.SLF", testsupport::ArchiveBuilder{}.Add("pic.sti", Bytes{1}).Build());
    QVERIFY(p.w->OpenGivenFile(slf));
    QCOMPARE(p.w->PageControl->currentWidget(), p.w->SlfPage);
    QCOMPARE(p.w->SlfArchivePath, slf);
    QCOMPARE(p.w->SlfListBox->count(), 1);

    // Tried last, with the archive already on show, so that a change of page or of archive path
    // would be noticed.
    QVERIFY(!p.w->OpenGivenFile(p.Write("notes.txt", Bytes{'x'})));
    QCOMPARE(p.w->PageControl->currentWidget(), p.w->SlfPage);
    QCOMPARE(p.w->SlfArchivePath, slf);
    QVERIFY(p.w.dialogs.runs.empty());
    QCOMPARE(p.w.messages.shown, QStringList());
  }

  void OneFrameLeavesTheArrowsOff() {
    Page p;
    p.Open(p.Write("one.sti", StiImage({{6, 5}})));
    QCOMPARE(p.w->StiFrameCount, 1);
    // Frame numbers count from 1, not 0.
    QCOMPARE(p.w->StiFrameIndex, 1);
    QVERIFY(!p.w->StiPrevButton->isEnabled());
    QVERIFY(!p.w->StiNextButton->isEnabled());
    QCOMPARE(p.Shown(), QSize(6, 5));
    // The widget itself takes the size of the picture.
    QCOMPARE(p.w->StiImage->size(), QSize(6, 5));
  }

  void ArrowsWrapRoundBothWays() {
    Page p;
    p.w->PageControl->setCurrentWidget(p.w->StiPage);
    p.Open(p.Write("three.sti", StiImage({{5, 4}, {7, 3}, {2, 9}})));
    QCOMPARE(p.w->StatusDetail->text(), QStringLiteral("кадр 1 из 3"));
    QCOMPARE(p.w->StiFrameCount, 3);
    QVERIFY(p.w->StiPrevButton->isEnabled() && p.w->StiNextButton->isEnabled());
    const QSize sizes[] = {{5, 4}, {7, 3}, {2, 9}};
    // The frame number after each click, starting from 1: the third click goes from 3 back to 1.
    // Numbers count from 1 and the array from 0, hence expected - 1 below.
    const int nextPath[] = {2, 3, 1, 2};
    for (int expected : nextPath) {
      p.w->StiNextButton->click();
      QCOMPARE(p.w->StiFrameIndex, expected);
      QCOMPARE(p.Shown(), sizes[expected - 1]);
      QCOMPARE(p.w->StatusDetail->text(), QStringLiteral("кадр %1 из 3").arg(expected));
    }
    // Goes on from frame 2, where the loop above stopped, so the second click wraps from 1 to 3.
    // It must end on frame 3, whose pixels are checked next.
    const int prevPath[] = {1, 3, 2, 1, 3};
    for (int expected : prevPath) {
      p.w->StiPrevButton->click();
      QCOMPARE(p.w->StiFrameIndex, expected);
      QCOMPARE(p.Shown(), sizes[expected - 1]);
    }
    // The frame shown is that frame's pixels, top row first.
    QCOMPARE(p.w->StiImage->Picture().pixelIndex(1, 0), (20 + 1) & 0xFF);
    // The test image gives pixel (x, y) of frame k, counted from 0, the value 10 * k + x + 3 * y.
    // Here that is 20 + 0 + 6 = 26. With the nine rows upside down, source row 6 would be here and
    // give 38.
    QCOMPARE(p.w->StiImage->Picture().pixelIndex(0, 2), (20 + 6) & 0xFF);
    QCOMPARE(p.w.messages.shown, QStringList());
  }

  void ReopeningStartsAgain() {
    Page p;
    p.Open(p.Write("three.sti", StiImage({{5, 4}, {7, 3}, {2, 9}})));
    // Moves off frame 1 first; otherwise the return to 1 after the second open would prove
    // nothing.
    p.w->StiNextButton->click();
    p.Open(p.Write("one.sti", StiImage({{3, 3}})));
    QCOMPARE(p.w->StiFrameIndex, 1);
    QCOMPARE(p.w->StiFrameCount, 1);
    QVERIFY(!p.w->StiPrevButton->isEnabled() && !p.w->StiNextButton->isEnabled());

    // Cancelling changes nothing.
    p.w.dialogs.ThenCancel();
    p.w->StiOpenButton->click();
    QCOMPARE(p.w->StiFilePath, Q(p.dir / "one.sti"));
    QCOMPARE(p.Shown(), QSize(3, 3));
  }

  void HiddenImageKeepsThePictureWhileTheArrowsFollowItsCount() {
    Page p;
    p.Open(p.Write("one.sti", StiImage({{6, 5}})));
    Bytes hidden = StiImage({{9, 9}, {8, 8}, {7, 7}});
    // Changed after the image is built, so the rest of the file stays as it was. The count of 3 is
    // still taken from it, but its 9 by 9 first frame is not drawn and no message appears. No
    // frame here is 6 by 5, so that size can come only from the earlier file.
    hidden[16] = 4;
    p.Open(p.Write("hidden.sti", hidden));
    QCOMPARE(p.w->StiFrameCount, 3);
    QVERIFY(p.w->StiNextButton->isEnabled());
    QCOMPARE(p.Shown(), QSize(6, 5));
    QCOMPARE(p.w.messages.shown, QStringList());
  }

  void UnreadableFile() {
    Page p;
    p.Open(p.Write("three.sti", StiImage({{5, 4}, {7, 3}, {2, 9}})));
    // Removed after a good open: the step to the next frame reads the file again, so it fails even
    // though the first frame is still on show.
    fs::remove(p.dir / "three.sti");
    p.w->StiNextButton->click();
    QCOMPARE(p.w.messages.shown, QStringList{kOpenFailed});
    QCOMPARE(p.w->StiFrameIndex, 2);  // the index still moves
    QCOMPARE(p.Shown(), QSize(5, 4));

    p.w.messages.shown.clear();
    // A failed open still takes the new path and drops the count from 3 to 1, which turns the
    // arrow off. The old picture stays.
    p.Open(Q(p.dir / "gone.sti"));
    QCOMPARE(p.w.messages.shown, QStringList{kOpenFailed});
    QCOMPARE(p.w->StiFilePath, Q(p.dir / "gone.sti"));
    QCOMPARE(p.w->StiFrameCount, 1);
    QVERIFY(!p.w->StiNextButton->isEnabled());
    QCOMPARE(p.Shown(), QSize(5, 4));
  }

  void SavedBmpIsTheFrameOnShowIn8Bits() {
    Page p;
    p.Open(p.Write("two.sti", StiImage({{40, 30}, {5, 3}})));
    // Saves the second frame, so a save that took the first would show. Its width of 5 is no
    // multiple of 4, so the BMP rows need padding to 8 bytes.
    p.w->StiNextButton->click();
    const QString out = Q(p.dir / "frame.bmp");
    p.w.dialogs.Then({out});
    p.w->StiSaveButton->click();
    const DialogRun& run = p.w.dialogs.runs.back();
    QVERIFY(run.save);
    QCOMPARE(run.defaultExt, QStringLiteral("bmp"));
    QCOMPARE(run.filter, QStringLiteral("Рисунки *.bmp|*.bmp"));
    QCOMPARE(run.startFolder, Q(p.dir.path()));
    QCOMPARE(p.w.messages.shown, QStringList());

    const Bytes bmp = ReadBytes(p.dir / "frame.bmp");
    // Comes before the reads at fixed places below, which would otherwise run past the end of a
    // short file.
    QVERIFY(bmp.size() > 54);
    QCOMPARE(bmp[0], std::uint8_t('B'));
    QCOMPARE(I32(bmp, 18), 5);                 // width
    // A BMP may store its height as negative when the top row comes first; either order is
    // accepted.
    QCOMPARE(std::abs(I32(bmp, 22)), 3);       // height
    QCOMPARE(int(bmp[28] | bmp[29] << 8), 8);  // bits per pixel
    const QImage back(Q(p.dir / "frame.bmp"));
    QCOMPARE(back.size(), QSize(5, 3));
    const auto palette = TestPalette();
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        // The pixel rule of the test image with k = 1: at x = 4, y = 2 the index is 10 + 4 + 6 =
        // 20. Colours are compared rather than indices, so the palette must have been saved too.
        const sti::Rgb c = palette[static_cast<std::size_t>((10 + x + 3 * y) & 0xFF)];
        QCOMPARE(back.pixel(x, y), qRgb(c.r, c.g, c.b));
      }
    }
  }

  void SaveFailures() {
    Page p;
    // Nothing shown yet: nothing to write, and the user is told before any dialog; the
    // button stays enabled.
    QVERIFY(p.w->StiSaveButton->isEnabled());
    p.w->StiSaveButton->click();
    QCOMPARE(p.w.messages.shown, QStringList{QStringLiteral("Нет кадра для сохранения: сначала откройте файл STI.")});
    QCOMPARE(p.w.dialogs.runs.size(), std::size_t{0});

    p.w.messages.shown.clear();
    p.Open(p.Write("one.sti", StiImage({{4, 4}})));
    // The dialog accepts the path, and the save fails afterwards because the folder does not
    // exist.
    p.w.dialogs.Then({Q(p.dir / "no such folder" / "frame.bmp")});
    p.w->StiSaveButton->click();
    QCOMPARE(p.w.messages.shown, QStringList{"Невозможно сохранить файл!"});

    p.w.messages.shown.clear();
    p.w.dialogs.ThenCancel();
    p.w->StiSaveButton->click();
    QCOMPARE(p.w.messages.shown, QStringList());

    // A frame saved over the image it comes from, as BMP or as PNG: refused, the image kept.
    const Bytes image = ReadBytes(p.dir / "one.sti");
    // The null pointer stands for the BMP button, which is no QAction; the other round triggers
    // the PNG action.
    for (QAction* png : {static_cast<QAction*>(nullptr), p.w->StiSavePngAction}) {
      p.w.messages.shown.clear();
      p.w.messages.details.clear();
      p.w.dialogs.Then({Q(p.dir / "one.sti")});
      png ? png->trigger() : p.w->StiSaveButton->click();
      QCOMPARE(p.w.messages.shown, QStringList{"Невозможно сохранить файл!"});
      QVERIFY(p.w.messages.details.front().contains(QStringLiteral("это один из исходных файлов")));
      QVERIFY(ReadBytes(p.dir / "one.sti") == image);
    }
  }

  // The game menu's PNG saves: the frame on show, and every frame numbered from the name
  // chosen; each file holds its frame's colours exactly.
  void PngSavesGiveTheFrameOnShowAndEveryFrame() {
    Page p;
    const auto frameSizes = std::vector<std::pair<int, int>>{{6, 4}, {5, 3}, {2, 7}};
    p.Open(p.Write("three.sti", StiImage(frameSizes)));
    p.w->StiNextButton->click();
    p.w.dialogs.Then({Q(p.dir / "one.png")});
    p.w->StiSavePngAction->trigger();
    QCOMPARE(p.w.dialogs.runs.back().filter, QStringLiteral("Рисунки *.png|*.png"));
    QCOMPARE(p.w.dialogs.runs.back().defaultExt, QStringLiteral("png"));
    // Both sides are brought to one format first, as QImage may load a PNG in another format than
    // the picture on show. What is compared is then the colours.
    QCOMPARE(QImage(Q(p.dir / "one.png")).convertToFormat(QImage::Format_RGB32),
             p.w->StiImage->Picture().convertToFormat(QImage::Format_RGB32));

    fs::create_directories(p.dir / "all");
    // The number goes between the chosen name and its extension: face.png gives face_001.png to
    // face_003.png.
    p.w.dialogs.Then({Q(p.dir / "all" / "face.png")});
    p.w->StiSaveAllFramesAction->trigger();
    QCOMPARE(p.w.messages.shown, QStringList());
    QCOMPARE(p.w->statusBar()->currentMessage(), QStringLiteral("Сохранено: 3 кадра"));
    QCOMPARE(p.w->StiFrameIndex, 2);  // the page stays on the frame it showed
    // Checks the sizes against the list the image was built from, without relying on the page. The
    // loop after it compares the colours with what the page shows.
    for (int k = 0; k < 3; ++k) {
      const QImage back(Q(p.dir / "all" / ("face_00" + std::to_string(k + 1) + ".png")));
      QCOMPARE(back.size(), QSize(frameSizes[k].first, frameSizes[k].second));
    }
    // The page is still on frame 2, so reaching frame 1 takes two clicks, through 3 and round.
    for (int k = 1; k <= 3; ++k) {
      while (p.w->StiFrameIndex != k) p.w->StiNextButton->click();
      const QImage back(Q(p.dir / "all" / ("face_00" + std::to_string(k) + ".png")));
      QCOMPARE(back.convertToFormat(QImage::Format_RGB32),
               p.w->StiImage->Picture().convertToFormat(QImage::Format_RGB32));
    }
    QVERIFY(!fs::exists(p.dir / "all" / "face_004.png"));
  }

  // The window's own saves start in the folder last confirmed for that action, else the game
  // folder, with no name filled in: not in the folder or with the name of the file opened.
  void WindowOwnSavesStartInTheirOwnFolder() {
    // Three separate folders, so the start folder of a dialog tells which rule chose it.
    TempFolder game, pictures, out;
    Window w(Window::Given(Q(game.path())));
    WriteBytes(pictures / "one.sti", StiImage({{4, 4}}));
    w.dialogs.Then({Q(pictures / "one.sti")});
    w->StiOpenButton->click();

    w.dialogs.Then({Q(out / "frame.png")});
    w->StiSavePngAction->trigger();
    // The open was confirmed in pictures, yet this first PNG save starts in the game folder: the
    // open does not count for it.
    QCOMPARE(w.dialogs.runs.back().startFolder, Q(game.path()));
    QCOMPARE(w.dialogs.runs.back().presetName, QString());
    w.dialogs.ThenCancel();
    w->StiSaveAllFramesAction->trigger();
    QCOMPARE(w.dialogs.runs.back().startFolder, Q(game.path()));  // another action: its own folder
    QCOMPARE(w.dialogs.runs.back().presetName, QString());
    w.dialogs.ThenCancel();
    w->StiSavePngAction->trigger();
    // The action's earlier save was confirmed in out and is remembered, although another action's
    // dialog was cancelled in between.
    QCOMPARE(w.dialogs.runs.back().startFolder, Q(out.path()));
    QCOMPARE(w.dialogs.runs.back().presetName, QString());
    // The page's own Open keeps the shared dialogs' rule: the folder last confirmed.
    w.dialogs.ThenCancel();
    w->StiOpenButton->click();
    // Not pictures, where the last open was confirmed: the PNG save's folder counts for the shared
    // rule as well.
    QCOMPARE(w.dialogs.runs.back().startFolder, Q(out.path()));
  }

  void PngSavesWithNothingShownOrNowhereToWrite() {
    Page p;
    // Nothing shown: both actions disabled, and reached anyway they say so before a dialog.
    QVERIFY(!p.w->StiSavePngAction->isEnabled());
    QVERIFY(!p.w->StiSaveAllFramesAction->isEnabled());
    // Called directly, because a disabled QAction ignores trigger().
    for (void (TForm1::*save)() : {&TForm1::StiSavePngClick, &TForm1::StiSaveAllFramesClick}) {
      p.w.messages.shown.clear();
      (p.w.form.get()->*save)();
      QCOMPARE(p.w.messages.shown, QStringList{QStringLiteral("Нет кадра для сохранения: сначала откройте файл STI.")});
      QCOMPARE(p.w.dialogs.runs.size(), std::size_t{0});
    }
    p.Open(p.Write("one.sti", StiImage({{4, 4}})));
    QVERIFY(p.w->StiSavePngAction->isEnabled());
    QVERIFY(p.w->StiSaveAllFramesAction->isEnabled());
    for (QAction* action : {p.w->StiSavePngAction, p.w->StiSaveAllFramesAction}) {
      p.w.messages.shown.clear();
      p.w.messages.details.clear();
      p.w.dialogs.Then({Q(p.dir / "no such folder" / "frame.png")});
      action->trigger();
      QCOMPARE(p.w.messages.shown, QStringList{"Невозможно сохранить файл!"});
      // And why, for each of them.
      QCOMPARE(p.w.messages.details.size(), qsizetype{1});
      // The size check above makes front() valid here.
      QVERIFY2(p.w.messages.details.front().contains(QStringLiteral("no such folder")),
               qPrintable(p.w.messages.details.front()));
    }
  }

  void LargeFrameScrolls() {
    Page p;
    // The window is shown and its pending events are run before the checks, because the scroll
    // ranges depend on the laid-out size of the box.
    p.w->show();
    p.w->PageControl->setCurrentWidget(p.w->StiPage);
    p.Open(p.Write("big.sti", StiImage({{700, 500}})));
    QCoreApplication::processEvents();
    QCOMPARE(p.w->StiScrollBox->widget(), p.w->StiImage);
    // The image keeps its full size instead of being fitted to the box; that is what gives both
    // scroll bars a range.
    QCOMPARE(p.w->StiImage->size(), QSize(700, 500));
    QVERIFY(p.w->StiScrollBox->horizontalScrollBar()->maximum() > 0);
    QVERIFY(p.w->StiScrollBox->verticalScrollBar()->maximum() > 0);
  }
};

// Supplies main() with the application object that widgets need. The .moc is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(StiPageTest)
#include "sti_page_test.moc"
