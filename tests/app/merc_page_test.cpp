// The mercenary page: selection (with the group entries' re-entry), saving the two texts,
// and the four portrait buttons, on a small game folder built per test.
#include <QStatusBar>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <QtTest>

#include "page_fixture.h"

using namespace pagetest;
using testsupport::ArchiveBuilder;
using windowtest::StiImage;
using windowtest::Window;

namespace {

// Size in bytes of one mercenary's record in the text members. Record 2 therefore starts at 2 *
// 1120 = 2240, and its additional information at 2240 + 800 = 3040; both numbers return in the
// test tables below.
constexpr std::size_t kRecord = 1120;
// Where the second text starts within a record. The biography takes 768 bytes from the record's
// start, so it ends before this offset, and the 288 bytes written here end at 1088, inside the
// 1120 of the record.
constexpr std::size_t kExtra = 800;

// Width and height in pixels; a plain aggregate, so the tables below can be written as brace
// lists.
struct Size {
  int w, h;
};

// Portrait sizes of the two mercenaries that have portraits here, per slot (BIGFACES,
// top level, 65FACE, 33FACE), all different so that a control shows whose it holds.
const Size kLynxFaces[4] = {{89, 81}, {41, 33}, {33, 25}, {17, 17}};
// None of these sizes equals the one in the same slot above, so a portrait left over from the
// other mercenary fails the size checks.
const Size kBeefFaces[4] = {{60, 50}, {30, 20}, {20, 10}, {12, 12}};

// Builds the archive member name of one portrait: slot 2 with "02" gives "65FACE\02.sti". The slot
// indexes the prefix table unchecked and must be 0 to 3. The same slot number picks the size in
// the tables above and the control in Portraits().
std::string FaceName(int slot, const std::string& nn) {
  static const char* const prefix[4] = {"BIGFACES\\", "", "65FACE\\", "33FACE\\"};
  return prefix[slot] + nn + ".sti";
}

// The game: "Binarydata.slf" with a padding member before the two text members (so that
// deleting it moves them), and "Faces.slf" with the portraits of "Рысь" (02) and "Биф" (40).
struct MercGame : GameFolder {
  // Both members are sized in whole records, 40 here and 13 in the next. The tests put texts into
  // records 0, 2 and 17 of this one and into record 0 of the other.
  EdtMember aim{40 * kRecord, 0xAB};
  EdtMember merc{13 * kRecord, 0xCD};

  // The texts go into the in-memory members first and reach the disk only through WriteData(). A
  // test that changes a member afterwards must call WriteData() again if the window is to read the
  // change.
  MercGame() {
    aim.Put(2 * kRecord, 768, "Рысь: прошлое.").Put(2 * kRecord + kExtra, 288, "Рысь: дополнительно.");
    // Record 17 gets a biography and no additional information. The tree entry of this mercenary
    // is 7, so an entry's number is not its record's number.
    aim.Put(17 * kRecord, 768, "Сдоба: история.");
    aim.Put(0, 768, "Барри: история.");
    merc.Put(0, 768, "Биф: история.").Put(kExtra, 288, "Биф: дополнительно.");
    WriteData();
    ArchiveBuilder faces;
    // One single-frame picture per slot and mercenary, each of the size its table gives, so the
    // control's size later tells which picture it shows.
    for (int slot = 0; slot < 4; ++slot) {
      faces.Add(FaceName(slot, "02"), StiImage({{kLynxFaces[slot].w, kLynxFaces[slot].h}}));
      faces.Add(FaceName(slot, "40"), StiImage({{kBeefFaces[slot].w, kBeefFaces[slot].h}}));
    }
    Write("Faces.slf", faces);
  }
  // Builds the archive from the members as they are at the moment of the call. This gives the
  // tests their expected result: they repeat the edit on the in-memory member with Put(), build
  // again and compare with the whole file on disk, so a stray byte anywhere shows up.
  ArchiveBuilder DataArchive() const {
    ArchiveBuilder data;
    data.Add("Pad.bin", Bytes(100, 0x55)).Add("Aimbios.edt", aim.bytes).Add("Mercbios.edt", merc.bytes);
    return data;
  }
  void WriteData() const { Write("Binarydata.slf", DataArchive()); }
  std::filesystem::path DataPath() const { return Data("Binarydata.slf"); }
  std::filesystem::path FacesPath() const { return Data("Faces.slf"); }
};

// Takes the control's own size for the picture's, which holds because the tests expect the control
// to resize itself to what it shows.
QSize ImageSize(const app::ImageControl* image) { return image->size(); }

// The array index is the portrait slot, so element k goes with FaceName(k, ...) and kLynxFaces[k].
// The replace buttons do not follow this order: button 7 serves slot 2 and button 6 serves slot 3.
std::array<app::ImageControl*, 4> Portraits(const Window& w) {
  return {w->PersImage1, w->PersImage2, w->PersImage3, w->PersImage4};
}

}  // namespace

// Qt Test runs each slot here as a test, once per row when a slot of the same name ending in _data
// fills a table. Each test makes its own window, and its own game folder where it needs one, so
// files changed by one test do not reach the next. The window's dialogs and messages are scripted:
// answers are queued before the action, and what was shown is read afterwards.
class MercPageTest : public QObject {
  Q_OBJECT

 private slots:
  // Entries are numbered through the whole tree with the group rows counted in: 0 is the first
  // group, 1 its first mercenary, 41 the second group and 42 its first mercenary. The columns bio
  // and extra are offsets within the member, not within the archive.
  void groupEntryShowsItsFirstMercenary_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("bio");
    QTest::addColumn<int>("extra");
    QTest::addColumn<QString>("bioText");
    QTest::addColumn<QString>("extraText");
    QTest::addColumn<QString>("nn");
    QTest::newRow("AIM -> Рысь") << 0 << 1 << "Aimbios.edt" << 2240 << 3040 << U("Рысь: прошлое.")
                                 << U("Рысь: дополнительно.") << "02";
    // Record 0 of the other member, so the biography's offset within it is 0 and the additional
    // information's is 800.
    QTest::newRow("MERC -> Биф") << 41 << 42 << "Mercbios.edt" << 0 << 800 << U("Биф: история.")
                                 << U("Биф: дополнительно.") << "40";
  }
  void groupEntryShowsItsFirstMercenary() {
    QFETCH(int, group);
    QFETCH(int, shown);
    QFETCH(QString, member);
    QFETCH(int, bio);
    QFETCH(int, extra);
    QFETCH(QString, bioText);
    QFETCH(QString, extraText);
    QFETCH(QString, nn);
    MercGame game;
    Window w(Window::Given(game.Path()));
    // Starts with closed groups, so that the later check for an expanded parent proves that the
    // selection opened it.
    w->PersList->collapseAll();

    Select(w->PersList, group);

    QTreeWidgetItem* first = Entry(w->PersList, shown);
    QCOMPARE(w->PersList->currentItem(), first);
    QCOMPARE(w->PersList->selectedItems(), QList<QTreeWidgetItem*>{first});
    QVERIFY(first->parent()->isExpanded());
    QCOMPARE(w->PersEdit1->text(), QString::number(shown));
    QCOMPARE(w->MercTextMember, member);
    QCOMPARE(w->MercTextArchive, game.Path() + "\\Data\\Binarydata.slf");
    QCOMPARE(w->MercFacesArchive, game.Path() + "\\Data\\Faces.slf");
    // The window keeps positions in the archive file, so the expected values are the member's
    // start plus the offset within the member.
    const std::int64_t start = Locate(game.DataPath(), member.toStdString()).offset;
    QCOMPARE(std::int64_t{w->MercBioOffset}, start + bio);
    QCOMPARE(std::int64_t{w->MercExtraOffset}, start + extra);
    QCOMPARE(w->PersMemo1->toPlainText(), bioText);
    QCOMPARE(w->PersMemo2->toPlainText(), extraText);
    // The row's shown entry decides whose sizes apply; the table has just these two mercenaries.
    const Size* sizes = shown == 1 ? kLynxFaces : kBeefFaces;
    for (int slot = 0; slot < 4; ++slot) {
      QCOMPARE(w->MercFaceMembers[static_cast<std::size_t>(slot)],
               QString::fromStdString(FaceName(slot, nn.toStdString())));
      QCOMPARE(ImageSize(Portraits(w)[static_cast<std::size_t>(slot)]), QSize(sizes[slot].w, sizes[slot].h));
    }
    // The list of shown messages must stay empty: a complaint during the selection would fail the
    // test even if the right texts came up.
    QCOMPARE(w.messages.shown, QStringList());
  }

  // Both rows start on the first mercenary of a group, the one place where the row above is the
  // group itself.
  void keyboardUpOntoGroupStaysOnFirstMercenary_data() {
    QTest::addColumn<int>("first");
    QTest::newRow("Рысь") << 1;
    QTest::newRow("Биф") << 42;
  }
  void keyboardUpOntoGroupStaysOnFirstMercenary() {
    QFETCH(int, first);
    MercGame game;
    Window w(Window::Given(game.Path()));
    // The Up key moves over visible rows, so the groups must be open for the mercenary to have its
    // group directly above.
    w->PersList->expandAll();
    Select(w->PersList, first);

    // The key makes the group row current for a moment; its handler then chooses the first
    // mercenary again, so the user ends where he began.
    QTest::keyClick(w->PersList, Qt::Key_Up);

    QCOMPARE(w->PersList->currentItem(), Entry(w->PersList, first));
    QCOMPARE(w->PersEdit1->text(), QString::number(first));
    // The text must still be there, not emptied on the way through the group row.
    QVERIFY(!w->PersMemo1->toPlainText().isEmpty());
  }

  void focusAloneSelectsNothing() {
    // No game at all: a selection would read from nowhere and say so.
    Window w;
    w.form->show();
    // The event is sent by hand, so the test does not depend on whether the system really
    // activates the window.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w->PersList, &focus);
    // Qt would make the first row current here; then Home would not count as a choice.
    QCOMPARE(w->PersList->currentItem(), nullptr);
    QVERIFY(w->PersList->selectedItems().isEmpty());
    QCOMPARE(w->PersEdit1->text(), QString());
    QCOMPARE(w.messages.shown, QStringList());
  }

  void keyboardWorksOnTheTreeFromStartUp() {
    MercGame game;
    Window w(Window::Given(game.Path()));
    w->show();
    // There is no focus widget until the window is active, so the checks and key presses below
    // have to wait for it.
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->PersList));
    QVERIFY(w->PersList->selectedItems().isEmpty());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);  // "AIM", which stands for "Рысь"
    QCOMPARE(w->PersList->currentItem(), Entry(w->PersList, 1));
    QCOMPARE(w->PersEdit1->text(), QStringLiteral("1"));
    QCOMPARE(w->PersMemo1->toPlainText(), U("Рысь: прошлое."));

    // Three steps down from entry 1 lead to entry 4. The current row and the selected row are both
    // checked, since Qt keeps them separately.
    for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(w->PersList->currentItem(), Entry(w->PersList, 4));
    QCOMPARE(w->PersList->selectedItems(), QList<QTreeWidgetItem*>{Entry(w->PersList, 4)});
    QCOMPARE(w->PersEdit1->text(), QStringLiteral("4"));
  }

  // Saving drops a line break that was set in the memo, so "Новая" and "жизнь" are stored joined.
  // This differs from a pasted break, which becomes a space before the save sees it.
  void saveWritesJoinedTextsIntoTheirFields() {
    MercGame game;
    Window w(Window::Given(game.Path()));
    Select(w->PersList, 1);
    w->PersMemo1->setPlainText(U("Новая\nжизнь"));  // a line break typed with Ctrl+Enter
    // An emptied memo counts as a change: the field is written with an empty text rather than left
    // as it was.
    w->PersMemo2->clear();

    w->PersApplyButton3->click();

    // Exactly the two written ranges change, nothing else in the archive.
    game.aim.Put(2 * kRecord, 768, "Новаяжизнь").Put(2 * kRecord + kExtra, 288, "");
    QCOMPARE(windowtest::ReadBytes(game.DataPath()), game.DataArchive().Build());
    QCOMPARE(w.messages.shown, QStringList());
  }

  // The first selection leaves an offset for the additional information, and the second must reset
  // it. If it stayed, the save would write the stray text into the record of the mercenary chosen
  // before.
  void mercenaryWithoutExtraNeverWritesOne() {
    MercGame game;
    Window w(Window::Given(game.Path()));
    Select(w->PersList, 1);  // "Рысь" has additional information...
    Select(w->PersList, 7);  // ..."Сдоба" has none
    // Zero means that there is no such field.
    QCOMPARE(w->MercExtraOffset, 0);
    QCOMPARE(w->PersMemo2->toPlainText(), QString());
    w->PersMemo1->setPlainText(U("Сдоба: другое."));
    w->PersMemo2->setPlainText(U("набрано зря"));

    w->PersApplyButton3->click();

    // Only the biography is put into the expected member. The text typed into the second memo is
    // dropped without a message.
    game.aim.Put(17 * kRecord, 768, "Сдоба: другое.");
    QCOMPARE(windowtest::ReadBytes(game.DataPath()), game.DataArchive().Build());
    QCOMPARE(w.messages.shown, QStringList());
  }

  // Here the offset within the member is 0. It must not be mistaken for the zero that marks a
  // missing field, which is why both the read and the save are checked.
  void biographyAtTheMembersFirstByte() {
    MercGame game;
    Window w(Window::Given(game.Path()));
    Select(w->PersList, 29);  // "Барри": record 0
    QCOMPARE(std::int64_t{w->MercBioOffset}, Locate(game.DataPath(), "Aimbios.edt").offset);
    QCOMPARE(w->PersMemo1->toPlainText(), U("Барри: история."));
    w->PersMemo1->setPlainText(U("Барри: новое."));

    w->PersApplyButton3->click();

    game.aim.Put(0, 768, "Барри: новое.");
    QCOMPARE(windowtest::ReadBytes(game.DataPath()), game.DataArchive().Build());
  }

  // Texts longer than the memos' limits are shown whole; applying them unchanged writes
  // nothing, and a change elsewhere in the text keeps all of it.
  void storedTextsLongerThanTheMemosStayWhole() {
    MercGame game;
    // At two bytes a character, 384 characters fill the 768 bytes of the biography and 144 fill
    // the 288 of the additional information, leaving no room for an end mark. The second memo
    // accepts 140 characters of typing, so its stored text is over the limit.
    const std::string bio(384, 'b'), extra(144, 'e');
    game.aim.Put(2 * kRecord, 768, bio).Put(2 * kRecord + kExtra, 288, extra);
    // The constructor has already written the archive with the short texts, so the long ones have
    // to be written before the window reads them.
    game.WriteData();
    const Bytes before = windowtest::ReadBytes(game.DataPath());
    Window w(Window::Given(game.Path()));
    Select(w->PersList, 1);
    QCOMPARE(w->PersMemo1->toPlainText(), QString(384, 'b'));
    QCOMPARE(w->PersMemo2->toPlainText(), QString(144, 'e'));

    w->PersApplyButton3->click();
    QCOMPARE(windowtest::ReadBytes(game.DataPath()), before);
    QCOMPARE(w.messages.shown, QStringList());
    QCOMPARE(w->statusBar()->currentMessage(), U("Изменений нет: ничего не записано"));

    // The limit holds typing only: the full memo takes no letter, a deletion goes through.
    w->PersMemo2->setFocus();
    // With the cursor at the start, Delete has a character to remove. Had the "x" been accepted,
    // the result would be "x" and 143 letters "e", and the check of the stored text would fail.
    w->PersMemo2->moveCursor(QTextCursor::Start);
    QTest::keyClicks(w->PersMemo2, "x");
    QTest::keyClick(w->PersMemo2, Qt::Key_Delete);
    w->PersApplyButton3->click();
    QCOMPARE(StoredText(game.DataPath(), "Aimbios.edt", 2 * kRecord, 768), QString(384, 'b'));
    // The 143 characters left are still above the typing limit of 140, yet the save keeps them
    // whole.
    QCOMPARE(StoredText(game.DataPath(), "Aimbios.edt", 2 * kRecord + kExtra, 288), QString(143, 'e'));
    // The message names the additional information alone, because the biography was not changed
    // and so was not written.
    QCOMPARE(w->statusBar()->currentMessage(), U("Сохранено: доп. информация — Рысь"));
  }

  // Both memos hold text, yet a single message is expected: without a selected mercenary the save
  // stops as a whole. When a mercenary is selected but his fields were not found, each changed
  // text is refused with its own message, as the next test shows.
  void saveBeforeAnySelectionSaysSoOnce() {
    MercGame game;
    Window w(Window::Given(game.Path()));
    w->PersMemo1->setPlainText("x");
    w->PersMemo2->setPlainText("y");

    w->PersApplyButton3->click();

    QCOMPARE(w.messages.shown, QStringList{U("Невозможно изменить описания")});
    QCOMPARE(windowtest::ReadBytes(game.DataPath()), game.DataArchive().Build());
  }

  // With the archive gone, each of the two reads complains at selection. With the archive there
  // and the member missing, the selection is silent, and the user first hears of it when saving.
  void unresolvedFieldsAreNeverWritten_data() {
    QTest::addColumn<bool>("archiveThere");
    QTest::addColumn<QStringList>("onSelection");
    QTest::newRow("no data archive") << false
                                     << QStringList{U("Невозможно получить описания"),
                                                    U("Невозможно получить описания")};
    QTest::newRow("member missing") << true << QStringList();
  }
  void unresolvedFieldsAreNeverWritten() {
    QFETCH(bool, archiveThere);
    QFETCH(QStringList, onSelection);
    MercGame game;
    // Without "Aimbios.edt" the offsets stay relative to the member: 2240 and 3040 would
    // land inside "Pad.bin" or the header if they were written through.
    ArchiveBuilder data;
    // The padding is 4000 bytes so that the file reaches past 3040 + 288 = 3328. A write at the
    // unresolved offsets would then succeed and change bytes that the comparison below covers.
    data.Add("Pad.bin", Bytes(4000, 0x55)).Add("Mercbios.edt", game.merc.bytes);
    // The complete archive from the constructor has to go first, so that one row runs with no file
    // at all.
    std::filesystem::remove(game.DataPath());
    if (archiveThere) game.Write("Binarydata.slf", data);
    Window w(Window::Given(game.Path()));
    Select(w->PersList, 1);
    QCOMPARE(w.messages.shown, onSelection);
    // Forgets the messages of the selection, so that the check after the click counts those of the
    // save alone.
    w.messages.shown.clear();
    w->PersMemo1->setPlainText("x");
    w->PersMemo2->setPlainText("y");

    w->PersApplyButton3->click();

    QCOMPARE(w.messages.shown, (QStringList{U("Невозможно изменить описания"), U("Невозможно изменить описания")}));
    if (archiveThere) {
      QCOMPARE(windowtest::ReadBytes(game.DataPath()), data.Build());
    } else {
      // A refused save must not create the archive either.
      QVERIFY(!std::filesystem::exists(game.DataPath()));
    }
  }

  // The check mark cannot be stored in the game's encoding. The save is refused with one message
  // and leaves the whole archive as it was, rather than storing a replacement character.
  void textTheGameCannotHoldIsNotSaved() {
    MercGame game;
    Window w(Window::Given(game.Path()));
    Select(w->PersList, 1);
    w->PersMemo2->setPlainText(U("знак ✓ не из кодировки"));

    w->PersApplyButton3->click();

    QCOMPARE(w.messages.shown, QStringList{app::Say(say::kUnrepresentableText)});
    QCOMPARE(windowtest::ReadBytes(game.DataPath()), game.DataArchive().Build());
  }

  // A missing portrait and a missing archive are told apart: a member that is not there just
  // empties its control, while an archive that cannot be opened gives one message per slot, four
  // in total.
  void portraitsFollowTheSelection() {
    MercGame game;
    Window w(Window::Given(game.Path()));
    Select(w->PersList, 1);
    for (auto* image : Portraits(w)) QVERIFY(image->HasPicture());

    Select(w->PersList, 2);  // "Волк": no portraits in this archive

    for (auto* image : Portraits(w)) QVERIFY(!image->HasPicture());
    QCOMPARE(w.messages.shown, QStringList());

    // Removing the archive between two selections shows that the portraits are read from disk
    // again each time, not kept from the first selection.
    std::filesystem::remove(game.FacesPath());
    Select(w->PersList, 1);
    QCOMPARE(w.messages.shown, QStringList(4, U("Невозможно открыть файл")));
  }

  // Pairs each button with the slot it must change. The last two rows cross over: button 7 goes
  // with slot 2 and button 6 with slot 3.
  void portraitButtonReplacesAndRedrawsItsOwn_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("slot");
    QTest::newRow("4: BIGFACES") << 4 << 0;
    QTest::newRow("5: top level") << 5 << 1;
    QTest::newRow("7: 65FACE") << 7 << 2;
    QTest::newRow("6: 33FACE") << 6 << 3;
  }
  void portraitButtonReplacesAndRedrawsItsOwn() {
    QFETCH(int, button);
    QFETCH(int, slot);
    MercGame game;
    windowtest::TempFolder pictures;
    const Bytes picture = StiImage({{23, 19}});
    windowtest::WriteBytes(pictures / "new.STI", picture);
    Window w(Window::Given(game.Path()));
    Select(w->PersList, 1);
    // The dialog is offered a name with the wrong extension, which it must refuse, and then the
    // right one. The upper-case "STI" also checks that the extension is compared without regard to
    // case.
    w.dialogs.Then({Q(pictures / "new.bmp"), Q(pictures / "new.STI")});

    // Indexed by the number in the button's name, so the first four places are empty; the rows use
    // 4 to 7 only.
    QPushButton* const buttons[8] = {nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     w->PersApplyButton4,
                                     w->PersApplyButton5,
                                     w->PersApplyButton6,
                                     w->PersApplyButton7};
    buttons[button]->click();

    // One run in spite of two names: after the refusal the same dialog stays open for another
    // choice.
    QCOMPARE(w.dialogs.runs.size(), std::size_t{1});
    const windowtest::DialogRun& run = w.dialogs.runs.front();
    QCOMPARE(run.defaultExt, QStringLiteral("sti"));
    QCOMPARE(run.filter, U("Файлы *.sti|*.sti"));
    QCOMPARE(run.refused, QStringList{Q(pictures / "new.bmp")});
    // The chosen file goes into the archive byte for byte.
    QCOMPARE(MemberBytes(game.FacesPath(), FaceName(slot, "02")), picture);
    // Only the control of the replaced slot takes the new 23 × 19, a size none of the four
    // portraits has; the other three must keep theirs.
    for (int k = 0; k < 4; ++k) {
      const QSize expected = k == slot ? QSize(23, 19) : QSize(kLynxFaces[k].w, kLynxFaces[k].h);
      QCOMPARE(ImageSize(Portraits(w)[static_cast<std::size_t>(k)]), expected);
    }
    QCOMPARE(w.messages.shown, QStringList());
    // Another size goes in without a question; the status bar names both.
    QCOMPARE(w->statusBar()->currentMessage(), U("Рисунок заменён: %1, был %2 × %3, стал 23 × 19")
                                                   .arg(QString::fromStdString(FaceName(slot, "02")))
                                                   .arg(kLynxFaces[slot].w)
                                                   .arg(kLynxFaces[slot].h));
  }

  // A photograph in place of a portrait, through its context menu: fitted to the frame or
  // kept as it is, its colours mapped onto the portrait's own palette, holes from alpha.
  void anyPictureReplacesAPortraitThroughItsContextMenu_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<bool>("diffuse");
    QTest::addColumn<bool>("ownPalette");
    // Each row answers the three questions differently: whether to fit the picture, to spread the
    // colour error, and to give it a palette of its own.
    QTest::newRow("png fitted") << "png" << true << false << false;
    QTest::newRow("png as it is, diffused") << "png" << false << true << false;
    QTest::newRow("jpg fitted, diffused") << "jpg" << true << true << false;
    QTest::newRow("png as it is, its own palette") << "png" << false << false << true;
  }
  void anyPictureReplacesAPortraitThroughItsContextMenu() {
    QFETCH(QString, format);
    QFETCH(bool, fit);
    QFETCH(bool, diffuse);
    QFETCH(bool, ownPalette);
    MercGame game;
    windowtest::TempFolder pictures;
    QImage photo(40, 30, QImage::Format_RGBA8888);
    // A colour gradient that stays within a byte: x * 6 reaches 234 and y * 8 reaches 232. The
    // four left columns are transparent for PNG only, since JPEG has no alpha channel.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        photo.setPixelColor(x, y, QColor(x * 6, y * 8, 90, x < 4 && format == "png" ? 0 : 255));
    const QString file = Q(pictures / ("photo." + format.toStdString()));
    QVERIFY(photo.save(file));
    Window w(Window::Given(game.Path()));
    Select(w->PersList, 1);
    const Bytes before = MemberBytes(game.FacesPath(), FaceName(0, "02"));
    w.dialogs.Then({Q(pictures / "photo.txt"), file});
    // The answers are used up in the order of the questions: size, own palette, diffusion. This
    // differs from the order of the table's columns.
    w.messages.answers = {fit, ownPalette, diffuse};

    QVERIFY(w->PersImage1->actions().contains(w->ReplaceWithPictureItems[0]));
    w->ReplaceWithPictureItems[0]->trigger();

    QCOMPARE(w.dialogs.runs.front().refused, QStringList{Q(pictures / "photo.txt")});
    QCOMPARE(w.messages.asked.size(), 3);  // the size, a palette of its own (one frame), diffusion
    QCOMPARE(w.messages.asked.front(), U("Рисунок 40 × 30, а кадр %1 × %2. Вписать рисунок в размер кадра?")
                                           .arg(kLynxFaces[0].w)
                                           .arg(kLynxFaces[0].h));
    const Bytes after = MemberBytes(game.FacesPath(), FaceName(0, "02"));
    // The colours kept, or with a palette of its own every colour but the transparent one
    // may change.
    QVERIFY(std::equal(before.begin() + 24, before.begin() + (ownPalette ? 67 : 832), after.begin() + 24));
    // The range is 765 bytes, 255 colours of three bytes each, with the transparent colour just
    // before it. With a palette of its own it must really differ; otherwise it must be the same.
    QCOMPARE(!std::equal(before.begin() + 67, before.begin() + 832, after.begin() + 67), ownPalette);
    const auto got = sti::DecodeFrameFromMemory(after.data(), after.size(), 1);
    QVERIFY(got.ok());
    const QSize size = fit ? QSize(kLynxFaces[0].w, kLynxFaces[0].h) : QSize(40, 30);
    QCOMPARE(QSize(got->frame.width, got->frame.height), size);
    QCOMPARE(ImageSize(w->PersImage1), size);
    // The number of colours, low byte first. Taking it from the old portrait is right in both
    // cases, because these two bytes were just found unchanged.
    const int colourCount = before[24] | before[25] << 8;
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const int index = got->frame.At(x, y);
        QVERIFY(index < colourCount);
        // Index 0 is the hole. Pixels are compared by place only when the picture was not fitted,
        // because scaling moves them and x would no longer name the same column of the photograph.
        if (!fit && x >= 4) QVERIFY2(index != 0, "an opaque pixel became a hole");
        if (!fit && x < 4 && format == "png") QCOMPARE(index, 0);
      }
    }
    // Averages the straight-line distance in red, green and blue between each stored pixel and the
    // photograph. The four transparent columns are left out, which leaves 36 * 30 = 1080 pixels.
    // The loops use the photograph's size, which fits because this row keeps the picture as it is.
    if (ownPalette) {
      // A palette made for the picture keeps it close: the mean distance of its opaque pixels.
      double error = 0;
      int n = 0;
      for (int y = 0; y < 30; ++y) {
        for (int x = 4; x < 40; ++x) {
          const sti::Rgb c = got->frame.colours[got->frame.At(x, y)];
          const QColor want = photo.pixelColor(x, y);
          error += std::hypot(c.r - want.red(), c.g - want.green(), c.b - want.blue());
          ++n;
        }
      }
      QVERIFY2(error / n < 6, qPrintable(QString::number(error / n)));
    }
    QCOMPARE(w.messages.shown, w.messages.asked);  // the questions, and nothing else
    // A fitted picture has the old size, so the message leaves the sizes out; otherwise it names
    // the old and the new one.
    QCOMPARE(w->statusBar()->currentMessage(), fit ? U("Рисунок заменён: BIGFACES\\02.sti")
                                                   : U("Рисунок заменён: BIGFACES\\02.sti, был %1 × %2, стал 40 × 30")
                                                         .arg(kLynxFaces[0].w)
                                                         .arg(kLynxFaces[0].h));
  }

  // The game menu's picture replacement has nothing to act on before a mercenary is shown.
  void pictureReplacementWaitsForAMercenary() {
    MercGame game;
    Window w(Window::Given(game.Path()));
    // The menu action depends on the open page as well as on the selection, so the mercenary page
    // must be in front before either state means anything.
    w->PageControl->setCurrentWidget(w->PersPage);
    QVERIFY(!w->ReplaceWithPictureAction->isEnabled());
    for (QAction* item : w->ReplaceWithPictureItems) QVERIFY(!item->isEnabled());
    Select(w->PersList, 1);
    QVERIFY(w->ReplaceWithPictureAction->isEnabled());
    // The first four items belong to the portraits and wake up together with the selection.
    for (int i = 0; i < 4; ++i) QVERIFY(w->ReplaceWithPictureItems[static_cast<std::size_t>(i)]->isEnabled());
    QVERIFY(!w->ReplaceWithPictureItems[4]->isEnabled());  // the weapon's: no weapon shown
  }

  // A success says what it did and whose it is, and goes once the user types the next change.
  void theStatusBarNamesWhatWasSavedUntilTheNextEdit() {
    MercGame game;
    Window w(Window::Given(game.Path()));
    w->show();
    Select(w->PersList, 1);
    w->PersMemo1->setPlainText(QStringLiteral("Одна"));
    w->PersMemo2->setPlainText(QStringLiteral("Две"));
    w->PersApplyButton3->click();
    QCOMPARE(w->statusBar()->currentMessage(), U("Сохранено: биография, доп. информация — Рысь"));
    w->activateWindow();
    w->PersMemo1->setFocus();
    // Typed keys and focus need an active window, so the test waits before it presses one.
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QTest::keyClicks(w->PersMemo1, "x");
    // The first typed character is enough to clear the message.
    QCOMPARE(w->statusBar()->currentMessage(), QString());
  }

  void anyPictureThatCannotBeReadChangesNothing() {
    MercGame game;
    windowtest::TempFolder pictures;
    // The name has an accepted extension, so the dialog lets it through, and the failure comes
    // when the three bytes are read as a picture.
    windowtest::WriteBytes(pictures / "broken.png", Bytes{'n', 'o', 't'});
    Window w(Window::Given(game.Path()));
    Select(w->PersList, 1);
    const Bytes before = windowtest::ReadBytes(game.FacesPath());
    w.dialogs.Then({Q(pictures / "broken.png")});
    w->PageControl->setCurrentWidget(w->PersPage);
    QVERIFY(w->ReplaceWithPictureAction->isEnabled());
    w->ReplaceWithPictureAction->trigger();
    QCOMPARE(windowtest::ReadBytes(game.FacesPath()), before);
    // Questions are listed among the shown messages too, so a count of one means that the picture
    // was rejected before anything was asked.
    QCOMPARE(w.messages.shown.size(), 1);
    QCOMPARE(w.messages.shown.front(), app::Say(say::kBadPicture));
    w->PageControl->setCurrentWidget(w->SlfPage);
    // On the archive page the action is off again, although a mercenary is still selected.
    QVERIFY(!w->ReplaceWithPictureAction->isEnabled());
  }

  // A cancelled dialog is not an error: the archive stays as it was and no message appears.
  void cancelledPortraitDialogChangesNothing() {
    MercGame game;
    Window w(Window::Given(game.Path()));
    Select(w->PersList, 1);
    const Bytes before = windowtest::ReadBytes(game.FacesPath());
    w.dialogs.ThenCancel();

    w->PersApplyButton5->click();

    QCOMPARE(windowtest::ReadBytes(game.FacesPath()), before);
    QCOMPARE(w.messages.shown, QStringList());
  }

  void failedReplacementStillRedrawsFromTheArchive() {
    MercGame game;
    windowtest::TempFolder pictures;
    Window w(Window::Given(game.Path()));
    Select(w->PersList, 1);
    const Bytes before = windowtest::ReadBytes(game.FacesPath());
    // Empties the control by hand, so that a picture in it after the failure can only come from a
    // new read of the archive.
    w->PersImage2->Clear();
    w.dialogs.Then({Q(pictures / "gone.sti")});  // chosen, then gone before it is read

    w->PersApplyButton5->click();

    QCOMPARE(w.messages.shown, QStringList{U("Невозможно модифицировать файл!")});
    QCOMPARE(windowtest::ReadBytes(game.FacesPath()), before);
    QVERIFY(w->PersImage2->HasPicture());
    QCOMPARE(ImageSize(w->PersImage2), QSize(kLynxFaces[1].w, kLynxFaces[1].h));
  }

  // Edits not yet written, and another entry chosen: the user saves, drops or stays. A
  // group entry (whose handler selects its first mercenary, re-entering itself) asks once.
  void editsAreAskedAboutBeforeAnotherEntry_data() {
    QTest::addColumn<int>("target");
    // The answer travels through the table as an int and is cast back to the enumeration in the
    // test.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("shownAfter");
    QTest::addColumn<QString>("storedBio");
    using A = app::Messages::SaveAnswer;
    // Two targets with three answers make six rows. Choosing the group 41 ends on its first
    // mercenary, 42, and choosing 7 ends on 7, but cancelling stays on entry 1 in both cases.
    for (const auto& [name, target, shownThere] : {std::tuple{"group MERC", 41, 42}, std::tuple{"mercenary", 7, 7}}) {
      QTest::addRow("%s, save", name) << target << int(A::Save) << shownThere << U("Рысь: правка.");
      QTest::addRow("%s, discard", name) << target << int(A::Discard) << shownThere << U("Рысь: прошлое.");
      QTest::addRow("%s, cancel", name) << target << int(A::Cancel) << 1 << U("Рысь: прошлое.");
    }
  }
  void editsAreAskedAboutBeforeAnotherEntry() {
    QFETCH(int, target);
    QFETCH(int, answer);
    QFETCH(int, shownAfter);
    QFETCH(QString, storedBio);
    const auto said = static_cast<app::Messages::SaveAnswer>(answer);
    MercGame game;
    Window w(Window::Given(game.Path()));
    Select(w->PersList, 1);
    w->PersMemo1->setPlainText(U("Рысь: правка."));
    w.messages.saveAnswers.push_back(said);
    // Staying must not read the texts again: with the archive gone a read would say so.
    const std::filesystem::path aside = game.root / "aside.slf";
    // Puts the archive out of reach while the user stays, so that an unwanted second read would
    // leave a message or overwrite the edit.
    if (said == app::Messages::SaveAnswer::Cancel) std::filesystem::rename(game.DataPath(), aside);

    Select(w->PersList, target);

    // Exactly one question, also for the group row, whose handler runs again when it selects the
    // mercenary.
    QCOMPARE(w.messages.asked, QStringList{U("Сохранить изменения?")});
    QCOMPARE(w->PersList->currentItem(), Entry(w->PersList, shownAfter));
    // The tree has already moved when the question comes, so staying means putting back both the
    // current row and the selection.
    QCOMPARE(w->PersList->selectedItems(), QList<QTreeWidgetItem*>{Entry(w->PersList, shownAfter)});
    QCOMPARE(w->PersEdit1->text(), QString::number(shownAfter));
    if (said == app::Messages::SaveAnswer::Cancel) {
      QCOMPARE(w.messages.shown, QStringList());
      QCOMPARE(w->PersMemo1->toPlainText(), U("Рысь: правка."));
      // The archive has to be back in place before the stored text below can be read.
      std::filesystem::rename(aside, game.DataPath());
    }
    QCOMPARE(StoredText(game.DataPath(), "Aimbios.edt", 2 * kRecord, 768), storedBio);
  }

  // Closing the window (the close box or "Выход") with edits asks the same question;
  // staying keeps the window and the edits.
  void closingWithEditsAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("storedBio");
    using A = app::Messages::SaveAnswer;
    QTest::newRow("save") << int(A::Save) << true << U("Рысь: правка.");
    QTest::newRow("discard") << int(A::Discard) << true << U("Рысь: прошлое.");
    QTest::newRow("cancel") << int(A::Cancel) << false << U("Рысь: прошлое.");
  }
  void closingWithEditsAsks() {
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QString, storedBio);
    MercGame game;
    Window w(Window::Given(game.Path()));
    // The window must be visible first, or a hidden window at the end would not prove that it was
    // closed.
    w->show();
    Select(w->PersList, 1);
    w->PersMemo1->setPlainText(U("Рысь: правка."));
    w.messages.saveAnswers.push_back(static_cast<app::Messages::SaveAnswer>(answer));

    w->N2->trigger();

    QCOMPARE(w.messages.asked, QStringList{U("Сохранить изменения?")});
    // Cancelling must leave the window open; the other two answers let it close.
    QCOMPARE(w->isVisible(), !closed);
    QCOMPARE(StoredText(game.DataPath(), "Aimbios.edt", 2 * kRecord, 768), storedBio);
    if (!closed) QCOMPARE(w->PersMemo1->toPlainText(), U("Рысь: правка."));
  }

  // Nothing is asked where nothing would be lost: texts as read, another page, or a save.
  void nothingIsAskedWithoutPendingEdits() {
    MercGame game;
    Window w(Window::Given(game.Path()));
    w->show();
    Select(w->PersList, 1);
    Select(w->PersList, 7);
    w->PersMemo1->setPlainText(U("Сдоба: другое."));
    // Changing the page and coming back keeps the edit in the memo and asks nothing.
    w->PageControl->setCurrentWidget(w->WeaponPage);
    w->PageControl->setCurrentWidget(w->PersPage);
    QCOMPARE(w->PersMemo1->toPlainText(), U("Сдоба: другое."));
    // The save leaves nothing pending, so the selection and the closing that follow are silent
    // too.
    w->PersApplyButton3->click();
    Select(w->PersList, 1);
    w->close();
    QCOMPARE(w.messages.asked, QStringList());
    QVERIFY(!w->isVisible());
    QCOMPARE(StoredText(game.DataPath(), "Aimbios.edt", 17 * kRecord, 768), U("Сдоба: другое."));
  }

  // A line break pasted into a memo is the space the user sees, and the save stores it.
  void pastedLineBreakIsStoredAsASpace() {
    MercGame game;
    Window w(Window::Given(game.Path()));
    Select(w->PersList, 1);
    // The pair "\r\n" must give one space, not two. The text goes through the clipboard because
    // pasting converts the break, while text set directly keeps it and loses it only at the save.
    QApplication::clipboard()->setText(QStringLiteral("Новая\r\nжизнь"));
    // Selects the old biography so that the paste replaces it instead of adding to it.
    w->PersMemo1->selectAll();
    w->PersMemo1->paste();
    w->PersApplyButton3->click();
    QCOMPARE(StoredText(game.DataPath(), "Aimbios.edt", 2 * kRecord, 768), U("Новая жизнь"));
    QCOMPARE(w->statusBar()->currentMessage(), U("Сохранено: биография — Рысь"));
  }

  // The status bar counts the characters left in the focused text as the user types.
  void charactersLeftFollowTheFocusedText() {
    MercGame game;
    Window w(Window::Given(game.Path()));
    w->show();
    // The counter follows the focus, and focus changes are reported only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    Select(w->PersList, 1);
    w->PersMemo2->setFocus();
    QCOMPARE(w->StatusDetail->text(), U("Осталось символов: %1").arg(140 - 20));  // "Рысь: дополнительно."
    QTest::keyClicks(w->PersMemo2, "abc");
    // Three more characters on top of 20 leave 117. The count runs against the memo's limit of
    // 140, not against the 144 characters that the field can hold.
    QCOMPARE(w->StatusDetail->text(), U("Осталось символов: %1").arg(140 - 23));
    w->PersList->setFocus();
    // The count goes away when the focus moves to the tree.
    QCOMPARE(w->StatusDetail->text(), QString());
  }

  // Deleting the padding moves the text members, so the positions found at selection no longer
  // hold; deleting the text member leaves nowhere to write.
  void saveAfterTheDataArchiveWasRebuilt_data() {
    QTest::addColumn<QString>("deleted");
    QTest::newRow("member before the texts") << "Pad.bin";
    QTest::newRow("the text member itself") << "Aimbios.edt";
  }
  void saveAfterTheDataArchiveWasRebuilt() {
    QFETCH(QString, deleted);
    MercGame game;
    Window w(Window::Given(game.Path()));
    Select(w->PersList, 1);
    // The manager page deletes a member of the data archive: the rebuild moves the rest.
    w.dialogs.Then({Q(game.DataPath())});
    w->SlfOpenButtonClick();
    w->SlfListBox->findItems(deleted, Qt::MatchExactly).first()->setSelected(true);
    // Queues the "yes" to the question about deleting the member; without the deletion the archive
    // would not be rebuilt.
    w.messages.answers.push_back(true);
    w->SlfDeleteButtonClick();
    QCOMPARE(w.messages.shown, QStringList{U("Удалить из архива файл «%1»?").arg(deleted)});
    w.messages.shown.clear();
    // Taken after the deletion, so the refused save is compared with the rebuilt archive and not
    // with the original one.
    const Bytes rebuilt = windowtest::ReadBytes(game.DataPath());
    w->PersMemo1->setPlainText(U("После перестройки."));

    w->PersApplyButton3->click();

    if (deleted == "Pad.bin") {
      game.aim.Put(2 * kRecord, 768, "После перестройки.");
      // The members are compared one by one, because the archive that MercGame builds still
      // contains the deleted padding.
      QCOMPARE(MemberBytes(game.DataPath(), "Aimbios.edt"), game.aim.bytes);
      QCOMPARE(MemberBytes(game.DataPath(), "Mercbios.edt"), game.merc.bytes);
      QCOMPARE(w.messages.shown, QStringList());
    } else {
      // Only the biography was changed, so only it is refused.
      QCOMPARE(windowtest::ReadBytes(game.DataPath()), rebuilt);
      QCOMPARE(w.messages.shown, QStringList{U("Невозможно изменить описания")});
    }
  }
};

// Supplies a main() that creates the application object, which the windows and the clipboard need,
// and runs the tests. The include after it brings in the meta-object code, needed here because the
// class with Q_OBJECT is declared in a source file.
QTEST_MAIN(MercPageTest)
#include "merc_page_test.moc"
