// The window's frame: caption, size, pages, menu, font, trees, tab orders, and a start-up
// that selects nothing and says nothing beyond the missing game.

#include <QAction>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTreeWidget>

#include "tables/tables.h"
#include "window_fixture.h"

using namespace windowtest;

namespace {

QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

class FrameTest : public QObject {
  Q_OBJECT

 private slots:
  void CaptionSizeAndPages() {
    Window w;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QCOMPARE(w->windowTitle(), QStringLiteral("Korvath 2 Editor"));
    QCOMPARE(w->centralWidget()->size(), QSize(542, 334));
    QCOMPARE(w->PageControl->size(), QSize(542, 334));
    // A fixed border: the window cannot be made larger or smaller.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    const QList<QWidget*> pages{w->PersPage, w->WeaponPage, w->StiPage, w->SlfPage};
    const QStringList captions{"Наемники", "Оружие", "Конвертор STI", "Менеджер SLF"};
    QCOMPARE(w->PageControl->count(), 4);
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(w->PageControl->widget(i), pages[i]);
      QCOMPARE(w->PageControl->tabText(i), captions[i]);
    }
    QCOMPARE(w->PageControl->currentWidget(), w->PersPage);
    QVERIFY(!w->windowIcon().isNull());
    QCOMPARE(w->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
  }

  void MenuItems() {
    Window w;
    QCOMPARE(w->menuBar(), w->MainMenu);
    QCOMPARE(w->MainMenu->actions().size(), 1);
    QCOMPARE(w->MainMenu->actions().front(), w->N1->menuAction());
    QCOMPARE(w->N1->title(), QStringLiteral("Файл"));
    const QList<QAction*> items = w->N1->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0], w->N4);
    QCOMPARE(items[1], w->N3);
    QCOMPARE(items[2], w->N2);
    // The About item starts with the Latin capital O.
    QCOMPARE(w->N4->text(), QStringLiteral("O программе"));
    QCOMPARE(w->N4->text().front().unicode(), u'O');
    QVERIFY(w->N3->isSeparator());
    QCOMPARE(w->N2->text(), QStringLiteral("Выход"));
  }

  void FontIsTheLayoutsOrASerifLikeIt() {
    Window w;
    const QFontInfo info(w->font());
    const QStringList acceptable{"Times New Roman", "Liberation Serif", "Tinos", "DejaVu Serif"};
    QVERIFY2(acceptable.contains(info.family()), qPrintable(info.family()));
    QCOMPARE(w->font().pixelSize(), 11);
    // Controls inherit it.
    QCOMPARE(QFontInfo(w->PersMemo1->font()).family(), info.family());
    QVERIFY(w->SlfLabel3->font().bold());
  }

  void TreesHoldTheTablesInTheirOrder() {
    Window w;
    QStringList merc;
    for (QTreeWidgetItemIterator it(w->PersList); *it; ++it) merc << (*it)->text(0);
    QStringList expected;
    for (const auto& row : tables::MercRoster()) expected << Utf8(row.captionUtf8);
    QCOMPARE(merc, expected);
    QCOMPARE(w->PersList->topLevelItemCount(), 2);
    QCOMPARE(w->PersList->topLevelItem(0)->childCount(), 40);
    QCOMPARE(w->PersList->topLevelItem(1)->childCount(), 12);

    QStringList weapons;
    for (int i = 0; i < w->WeaponList->topLevelItemCount(); ++i) {
      QCOMPARE(w->WeaponList->topLevelItem(i)->childCount(), 0);
      weapons << w->WeaponList->topLevelItem(i)->text(0);
    }
    expected.clear();
    for (const auto& row : tables::WeaponCatalogue()) expected << Utf8(row.captionUtf8);
    QCOMPARE(weapons, expected);
  }

  void TabOrders_data() {
    QTest::addColumn<QStringList>("order");
    QTest::newRow("mercenaries") << QStringList{"PersList", "PersEdit1", "PersEdit2", "PersApplyButton1",
                                                "PersApplyButton2", "PersMemo1", "PersMemo2", "PersApplyButton3",
                                                "PersApplyButton4", "PersApplyButton5", "PersApplyButton6",
                                                "PersApplyButton7"};
    QTest::newRow("weapons") << QStringList{"WeaponList", "WeaponMemo1", "WeaponEdit1", "WeaponEdit2",
                                            "WeaponApplyButton1", "WeaponApplyButton2", "WeaponApplyButton3",
                                            "WeaponApplyButton4"};
    QTest::newRow("converter") << QStringList{"StiOpenButton", "StiSaveButton", "StiPrevButton", "StiNextButton",
                                              "StiScrollBox"};
    QTest::newRow("manager") << QStringList{"SlfListBox", "SlfOpenButton", "SlfExtractButton", "SlfAddButton",
                                            "SlfDeleteButton", "SlfEdit"};
  }

  void TabOrders() {
    QFETCH(QStringList, order);
    Window w;
    QWidget* first = w->findChild<QWidget*>(order.front());
    QVERIFY(first);
    QStringList seen;
    QWidget* at = first;
    do {
      if (order.contains(at->objectName()) && !seen.contains(at->objectName())) seen << at->objectName();
      at = at->nextInFocusChain();
    } while (at != first);
    QCOMPARE(seen, order);
  }

  void MissingGameIsSaidOnceBeforeTheWindow() {
    app::GameFolder missing;
    missing.state = app::GameFolder::State::KeyMissing;
    Window w(missing);
    QVERIFY(!w->isVisible());
    QCOMPARE(w.messages.shown,
             QStringList{"Невозможно найти игру на Вашем компьютере. Возможно, она была перемещена или удалена."});
    QCOMPARE(w->GamePath, QString());
  }

  void StartUpSelectsNothing() {
    // No game: every page read would fail loudly, so any selection at start would show.
    app::GameFolder missing;
    missing.state = app::GameFolder::State::KeyMissing;
    Window w(missing);
    w.messages.shown.clear();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    w->activateWindow();
    w->PersList->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    w->PageControl->setCurrentWidget(w->WeaponPage);
    w->WeaponList->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    w->PageControl->setCurrentWidget(w->PersPage);
    QCoreApplication::processEvents();
    QCOMPARE(w.messages.shown, QStringList());
    QVERIFY(w->PersList->selectedItems().isEmpty());
    QVERIFY(w->WeaponList->selectedItems().isEmpty());
    QCOMPARE(w->PersEdit1->text(), QString());
    QCOMPARE(w->MercTextMember, QString());
    QCOMPARE(w->WeaponImageMember, QString());
  }

  void StateFieldsStartEmpty() {
    Window w(Window::Given("/games/k2"));
    QCOMPARE(w->GamePath, QStringLiteral("/games/k2"));
    QCOMPARE(w.messages.shown, QStringList());
    QCOMPARE(w->SlfDirOffset, 0);
    QCOMPARE(w->StiFrameCount, 0);
    QCOMPARE(w->StiFrameIndex, 0);
    QCOMPARE(w->MercBioOffset, 0);
    QCOMPARE(w->MercExtraOffset, 0);
    QVERIFY(!w->MercBioField.resolved);
    QVERIFY(!w->StiPrevButton->isEnabled());
    QVERIFY(!w->StiNextButton->isEnabled());
    QVERIFY(!w->PersApplyButton1->isEnabled());
    QVERIFY(!w->PersApplyButton2->isEnabled());
    QVERIFY(w->WeaponApplyButton1->isEnabled());
    QCOMPARE(w->StiImage->size(), QSize(640, 480));
    QVERIFY(!w->StiImage->HasPicture());
    // The layout's dialog settings, until a page sets its own.
    QCOMPARE(w->OpenDialog.DefaultExt, QStringLiteral("slf"));
    QCOMPARE(w->OpenDialog.Filter, QStringLiteral("Файлы *.slf|*.slf"));
    QCOMPARE(w->SaveDialog.Filter, QStringLiteral("Все файлы|*.*"));
  }
};

QTEST_MAIN(FrameTest)
#include "frame_test.moc"
