// The weapon page: selection, the three texts saved in place, and the picture button, on
// a small game folder built per test.
#include <QTreeWidget>
#include <QtTest>

#include "page_fixture.h"

using namespace pagetest;
using testsupport::ArchiveBuilder;
using windowtest::StiImage;
using windowtest::Window;

namespace {

// Checks that choosing a weapon shows the right texts and picture, and that each button changes
// only its own part of the archives. WeaponGame keeps the text member in memory and writes it to
// disk; a test selects a row, changes controls and presses a button, then compares the archive
// with one rebuilt from memory. The game has to be on disk before the selection, and dialog paths
// and answers queued before the press. An item's record takes 800 bytes, with the short name at 0,
// the full name at 160 and the description at 320.
constexpr std::size_t kItem = 800;

// "Binarydata.slf" with the item texts behind a padding member (so that their offsets in
// the archive differ from those in the member), "Bigitems.slf" with two pictures.
struct WeaponGame : GameFolder {
  // Room for 68 records, 54400 bytes, so item numbers run from 0 to 67. This is the expected
  // content: changing it does not touch the disk until WriteData().
  EdtMember items{68 * kItem, 0xAB};

  // The texts go into the member before WriteData() builds the archive from it. The two pictures
  // differ in size, so a test can tell from the control's size which one was loaded.
  WeaponGame() {
    PutItem(1, "Глок 17", "Глок 17, полное", "Пистолет.");
    PutItem(41, "Миномет", "Миномет, полное", "Стреляет навесом.");
    WriteData();
    ArchiveBuilder pictures;
    pictures.Add("Gun01.sti", StiImage({{40, 20}})).Add("Gun00.sti", StiImage({{30, 12}}));
    Write("Bigitems.slf", pictures);
  }
  void PutItem(std::size_t item, std::string_view shortName, std::string_view longName, std::string_view desc) {
    // Item 1 has its texts at 800, 960 and 1120, item 41 at 32800, 32960 and 33120. The sizes are
    // in bytes and a character takes two, so a name holds 78 characters and a description 238.
    items.Put(item * kItem, 156, shortName).Put(item * kItem + 160, 156, longName).Put(item * kItem + 320, 476, desc);
  }
  // Built from the items in memory, not from the disk, so after a save a test can put the expected
  // text into items and compare whole archives, padding member included.
  ArchiveBuilder DataArchive() const {
    ArchiveBuilder data;
    data.Add("Pad.bin", Bytes(300, 0x55)).Add("Itmdsc25.edt", items.bytes);
    return data;
  }
  void WriteData() const { Write("Binarydata.slf", DataArchive()); }
  std::filesystem::path DataPath() const { return Data("Binarydata.slf"); }
  std::filesystem::path PicturesPath() const { return Data("Bigitems.slf"); }
};

}  // namespace

// Each test builds its own game folder and window, so no test depends on what another one saved.
// QtTest calls a slot ending in _data first and then runs the test of that name once per row.
class WeaponPageTest : public QObject {
  Q_OBJECT

 private slots:
  void selectionShowsTheRowsItem_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("longName");
    QTest::addColumn<QString>("desc");
    // A list position is not an item number: position 30 is item 1, while position 41 happens to
    // be item 41. The picture's number is separate again, as item 41 uses Gun00.sti.
    QTest::newRow("Глок 17") << 30 << 1 << "Gun01.sti" << QSize(40, 20) << U("Глок 17") << U("Глок 17, полное")
                             << U("Пистолет.");
    QTest::newRow("Миномет") << 41 << 41 << "Gun00.sti" << QSize(30, 12) << U("Миномет") << U("Миномет, полное")
                             << U("Стреляет навесом.");
  }
  void selectionShowsTheRowsItem() {
    QFETCH(int, position);
    QFETCH(int, item);
    QFETCH(QString, picture);
    QFETCH(QSize, size);
    QFETCH(QString, shortName);
    QFETCH(QString, longName);
    QFETCH(QString, desc);
    WeaponGame game;
    Window w(Window::Given(game.Path()));

    Select(w->WeaponList, position);

    // Compared as exact text: the page keeps its own spelling with backslashes, although the file
    // was written as Binarydata.slf.
    QCOMPARE(w->WeaponTextArchive, game.Path() + "\\Data\\BINARYDATA.SLf");
    QCOMPARE(w->WeaponImagesArchive, game.Path() + "\\Data\\Bigitems.slf");
    QCOMPARE(w->WeaponTextMember, QStringLiteral("Itmdsc25.edt"));
    QCOMPARE(w->WeaponImageMember, picture);
    QCOMPARE(w->WeaponEdit1->text(), shortName);
    QCOMPARE(w->WeaponEdit2->text(), longName);
    QCOMPARE(w->WeaponMemo1->toPlainText(), desc);
    QCOMPARE(w->WeaponImage1->size(), size);
    // The page's offsets count from the start of the archive, so the member's own start is added
    // to the place of the record. Without the padding member an error in that start would be
    // harder to notice.
    const std::int64_t start = Locate(game.DataPath(), "Itmdsc25.edt").offset;
    const std::array<std::int64_t, 3> expected = {start + item * 800, start + item * 800 + 160,
                                                  start + item * 800 + 320};
    // Reads the three fields afresh at each call, so the same comparison serves before and after
    // the reselection.
    const auto offsets = [&] {
      return std::array<std::int64_t, 3>{w->WeaponShortNameOffset, w->WeaponLongNameOffset, w->WeaponDescOffset};
    };
    QCOMPARE(offsets(), expected);
    // Away and back: the member's start is added once, not once per selection.
    Select(w->WeaponList, position == 30 ? 41 : 30);
    Select(w->WeaponList, position);
    QCOMPARE(offsets(), expected);
    QCOMPARE(w.messages.shown, QStringList());
  }

  void longNamesAreShownAndSavedWhole_data() {
    QTest::addColumn<int>("length");
    QTest::newRow("75") << 75;
    // 78 characters fill the 156 bytes of the field exactly; a longer name could not be stored
    // whole.
    QTest::newRow("78") << 78;
  }
  void longNamesAreShownAndSavedWhole() {
    QFETCH(int, length);
    WeaponGame game;
    const std::string shortName(static_cast<std::size_t>(length), 's'), longName(static_cast<std::size_t>(length), 'l');
    game.PutItem(1, shortName, longName, "");
    game.WriteData();
    Window w(Window::Given(game.Path()));
    Select(w->WeaponList, 30);
    QCOMPARE(w->WeaponEdit1->text(), QString(length, 's'));
    QCOMPARE(w->WeaponEdit2->text(), QString(length, 'l'));
    // Applied as read, nothing is written.
    const Bytes before = windowtest::ReadBytes(game.DataPath());
    w->WeaponApplyButton1->click();
    w->WeaponApplyButton2->click();
    QCOMPARE(windowtest::ReadBytes(game.DataPath()), before);

    // A name past the typing limit takes no letter more, and an edit of it is saved whole.
    w->WeaponEdit1->setFocus();
    // Puts the cursor at the end with nothing selected, so the keys act on the last character
    // instead of replacing the name.
    w->WeaponEdit1->end(false);
    QTest::keyClicks(w->WeaponEdit1, "t");
    QTest::keyClick(w->WeaponEdit1, Qt::Key_Backspace);
    w->WeaponApplyButton1->click();

    // With 75 characters the "t" is refused and Backspace leaves 74. Had the "t" been taken,
    // Backspace would only have removed it again and 75 would be stored.
    QCOMPARE(StoredText(game.DataPath(), "Itmdsc25.edt", kItem, 156), QString(length - 1, 's'));
    QCOMPARE(StoredText(game.DataPath(), "Itmdsc25.edt", kItem + 160, 156), QString(length, 'l'));
    QCOMPARE(w.messages.shown, QStringList());
  }

  void descriptionLongerThanTheMemoIsShownWholeAndNotCut() {
    WeaponGame game;
    // 238 characters fill the 476 bytes of the description.
    game.PutItem(1, "Глок 17", "Глок 17, полное", std::string(238, 'd'));
    game.WriteData();
    const Bytes before = windowtest::ReadBytes(game.DataPath());
    Window w(Window::Given(game.Path()));
    Select(w->WeaponList, 30);
    QCOMPARE(w->WeaponMemo1->toPlainText(), QString(238, 'd'));

    // The text was not edited, so the press must leave the archive byte for byte as it was.
    w->WeaponApplyButton3->click();

    QCOMPARE(windowtest::ReadBytes(game.DataPath()), before);
    QCOMPARE(w.messages.shown, QStringList());
  }

  void eachButtonWritesOnlyItsField_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("short name") << 1 << U("Глок-17К") << U("Глок-17К");
    QTest::newRow("full name") << 2 << U("Глок 17, автоматический") << U("Глок 17, автоматический");
    // The memo's lines are joined with nothing between them, so the two words run together in the
    // archive.
    QTest::newRow("description, line break") << 3 << U("Первая\nстрока") << U("Перваястрока");
    QTest::newRow("description, cleared") << 3 << QString() << QString();
  }
  void eachButtonWritesOnlyItsField() {
    QFETCH(int, button);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    WeaponGame game;
    Window w(Window::Given(game.Path()));
    Select(w->WeaponList, 30);
    // Every control is changed; only the pressed button's text may reach the archive.
    w->WeaponEdit1->setText(button == 1 ? typed : U("не тот"));
    w->WeaponEdit2->setText(button == 2 ? typed : U("не тот"));
    w->WeaponMemo1->setPlainText(button == 3 ? typed : U("не тот"));

    // The empty first place lets the row's button number, 1 to 3, serve as the index.
    QPushButton* const buttons[4] = {nullptr, w->WeaponApplyButton1, w->WeaponApplyButton2, w->WeaponApplyButton3};
    buttons[button]->click();

    const std::string s = stored.toStdString();
    // Makes the same change in the expected member. The comparison below covers the whole archive,
    // so a write to a neighbouring field or another member would show up too.
    if (button == 1) game.items.Put(kItem, 156, s);
    if (button == 2) game.items.Put(kItem + 160, 156, s);
    if (button == 3) game.items.Put(kItem + 320, 476, s);
    QCOMPARE(windowtest::ReadBytes(game.DataPath()), game.DataArchive().Build());
    QCOMPARE(w.messages.shown, QStringList());
  }

  void savingBeforeAnySelectionSaysSoPerPress() {
    WeaponGame game;
    Window w(Window::Given(game.Path()));
    w->WeaponEdit1->setText("x");
    w->WeaponEdit2->setText("y");
    w->WeaponMemo1->setPlainText("z");
    w->WeaponApplyButton1->click();
    w->WeaponApplyButton2->click();
    w->WeaponApplyButton3->click();
    // Three presses, three messages: a refusal is not remembered between buttons.
    QCOMPARE(w.messages.shown, QStringList(3, U("Невозможно изменить описания")));
    QCOMPARE(windowtest::ReadBytes(game.DataPath()), game.DataArchive().Build());
  }

  void withoutTheDataArchiveNothingIsReadOrWritten() {
    WeaponGame game;
    std::filesystem::remove(game.DataPath());
    Window w(Window::Given(game.Path()));
    // Stale text in the control, to show that a failed read empties it instead of leaving the
    // previous weapon's name.
    w->WeaponEdit1->PutText(U("старое"));
    Select(w->WeaponList, 30);
    // A single selection gives three messages, as many as there are texts to read.
    QCOMPARE(w.messages.shown, QStringList(3, U("Невозможно получить описания")));
    QCOMPARE(w->WeaponEdit1->text(), QString());
    QCOMPARE(w->WeaponMemo1->toPlainText(), QString());
    QCOMPARE(w->WeaponImage1->size(), QSize(40, 20));  // the picture comes from another archive
    // Drops the messages of the selection, so that the check below sees only the one from the
    // save.
    w.messages.shown.clear();
    // The archive appears before the save: the offsets were never resolved, so still no write.
    game.WriteData();
    w->WeaponEdit1->setText("x");

    w->WeaponApplyButton1->click();

    QCOMPARE(w.messages.shown, QStringList{U("Невозможно изменить описания")});
    QCOMPARE(windowtest::ReadBytes(game.DataPath()), game.DataArchive().Build());
  }

  void nameTheGameCannotHoldIsNotSaved() {
    WeaponGame game;
    Window w(Window::Given(game.Path()));
    Select(w->WeaponList, 30);
    // The star cannot be expressed in the game's text encoding, so the save is refused with a
    // message and the archive stays as built.
    w->WeaponEdit2->setText(U("Глок ★"));

    w->WeaponApplyButton2->click();

    QCOMPARE(w.messages.shown, QStringList{app::Say(say::kUnrepresentableText)});
    QCOMPARE(windowtest::ReadBytes(game.DataPath()), game.DataArchive().Build());
  }

  // A text whose stored form would not read back as itself (a final я; a name past what
  // the field holds) is written only when the user says so, after being told which
  // character would be lost.
  void textThatWouldLoseACharacterIsAskedAbout_data() {
    // A null "asked" means that no question may appear, and a null "readBack" that the archive
    // must not change. Null is tested, not emptiness.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("readBack");  // null: nothing written
    const QString ya =
        U("Текст не сохранится целиком: символ «я» (12-й по счёту) и всё, что за ним, игра не прочитает.");
    // The final я is the 12th character, counting the space, so the text reads back as the 11
    // characters before it.
    QTest::newRow("final я, back") << U("Винтовка моя") << false << ya << QString();
    QTest::newRow("final я, anyway") << U("Винтовка моя") << true << ya << U("Винтовка мо");
    QTest::newRow("я inside stays") << U("Моя винтовка") << false << QString() << U("Моя винтовка");
    // 78 of the 80 characters fit, so the 79th is the first one lost and the one the question
    // names.
    QTest::newRow("past the field")
        << QString(80, 'n') << true
        << U("Текст не сохранится целиком: символ «n» (79-й по счёту) и всё, что за ним, игра не прочитает.")
        << QString(78, 'n');
  }
  void textThatWouldLoseACharacterIsAskedAbout() {
    QFETCH(QString, typed);
    QFETCH(bool, yes);
    QFETCH(QString, asked);
    QFETCH(QString, readBack);
    WeaponGame game;
    Window w(Window::Given(game.Path()));
    Select(w->WeaponList, 30);
    w->WeaponEdit1->setText(typed);
    // Queued for every row, also for the one with я inside, where no question is asked and the
    // text is written although the answer is no.
    w.messages.answers.push_back(yes);

    w->WeaponApplyButton1->click();

    QCOMPARE(w.messages.asked, asked.isNull() ? QStringList() : QStringList{asked});
    if (readBack.isNull()) {
      QCOMPARE(windowtest::ReadBytes(game.DataPath()), game.DataArchive().Build());
      QVERIFY(w->WeaponEdit1->Changed());  // still the user's to change
    } else {
      QCOMPARE(StoredText(game.DataPath(), "Itmdsc25.edt", kItem, 156), readBack);
    }
  }

  void pictureButtonReplacesAndRedraws() {
    WeaponGame game;
    windowtest::TempFolder files;
    // Two frames of different sizes: the control has to take 50 x 16, the size of the first.
    const Bytes picture = StiImage({{50, 16}, {8, 8}});
    windowtest::WriteBytes(files / "new.Sti", picture);
    Window w(Window::Given(game.Path()));
    Select(w->WeaponList, 30);
    // The dialog is offered a file with the wrong extension first. It refuses that one and takes
    // the second, whose extension matches despite its capital letter.
    w.dialogs.Then({Q(files / "new.txt"), Q(files / "new.Sti")});

    w->WeaponApplyButton4->click();

    const windowtest::DialogRun& run = w.dialogs.runs.at(0);
    QCOMPARE(run.defaultExt, QStringLiteral("sti"));
    QCOMPARE(run.filter, U("Файлы *.sti|*.sti"));
    QCOMPARE(run.refused, QStringList{Q(files / "new.txt")});
    QCOMPARE(MemberBytes(game.PicturesPath(), "Gun01.sti"), picture);
    QCOMPARE(w->WeaponImage1->size(), QSize(50, 16));
    QCOMPARE(w.messages.shown, QStringList());

    const Bytes before = windowtest::ReadBytes(game.PicturesPath());
    // A cancelled dialog is not an error: the archive keeps the picture just put in and no message
    // appears.
    w.dialogs.ThenCancel();
    w->WeaponApplyButton4->click();
    QCOMPARE(windowtest::ReadBytes(game.PicturesPath()), before);
    QCOMPARE(w.messages.shown, QStringList());
  }

  void missingPictureEmptiesTheControl() {
    WeaponGame game;
    Window w(Window::Given(game.Path()));
    Select(w->WeaponList, 30);
    // Makes sure a picture was there, since otherwise the check after the next selection would
    // pass without anything being cleared.
    QVERIFY(w->WeaponImage1->HasPicture());

    Select(w->WeaponList, 0);  // "AUG": "Gun20.sti" is not in this archive

    QVERIFY(!w->WeaponImage1->HasPicture());
    QCOMPARE(w.messages.shown, QStringList());
  }

  void replacingBeforeAnySelectionReportsBothSteps() {
    WeaponGame game;
    windowtest::TempFolder files;
    windowtest::WriteBytes(files / "new.sti", StiImage({{4, 4}}));
    Window w(Window::Given(game.Path()));
    w.dialogs.Then({Q(files / "new.sti")});

    w->WeaponApplyButton4->click();

    // With no weapon selected there is no member to replace and none to redraw. Both steps report,
    // in that order, so the failed replacement does not stop the redraw. The outer parentheses
    // keep the macro from splitting the list at its comma.
    QCOMPARE(w.messages.shown, (QStringList{U("Невозможно модифицировать файл!"), U("Невозможно открыть файл")}));
  }
};

QTEST_MAIN(WeaponPageTest)
#include "weapon_page_test.moc"
