// The window's frame: caption, size, pages, menu, font, trees, tab orders, and a start-up
// that selects nothing and says nothing beyond the missing game.

#include <QAction>
#include <QDockWidget>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTreeWidget>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/settings.h"
#include "tables/tables.h"
#include "form_internals.h"
#include "window_fixture.h"

using namespace windowtest;

namespace {

// Checks the main window as it is built and resized, before any game content is opened. Each test
// makes its own Window from the fixture and reads the form's members; those that measure the page
// area show the window first and wait until it is exposed. Places() is the shared table of
// expected positions: one test compares a new window with it, another uses its names to collect
// rectangles before and after resizing. The test of the kept geometry goes through a settings file
// that outlasts its windows, so it removes its entry at both ends.
QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Where the layout puts each control of the pages. Width or height -1: a label that sizes
// itself to its caption.
struct Place {
  // The control's objectName, which findChild looks up; it is also the key of the geometry maps,
  // so it has to be unique in the table.
  const char* name;
  // Relative to the control's parent, as QWidget::pos() gives it. PersEdit1 at x 136 with width
  // 121 ends before 257, which leaves five pixels to its button at 262.
  QRect rect;
};

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<Place>& Places() {
  static const std::vector<Place> places = {
      {"PersList", {0, 0, 130, 305}},
      {"PersLabel1", {136, 8, -1, -1}},
      {"PersEdit1", {136, 24, 121, 22}},
      {"PersApplyButton1", {262, 25, 21, 21}},
      {"PersLabel2", {136, 56, -1, -1}},
      {"PersEdit2", {136, 72, 121, 22}},
      {"PersApplyButton2", {262, 73, 21, 21}},
      {"PersLabel3", {136, 104, -1, -1}},
      {"PersMemo1", {136, 120, 185, 57}},
      {"PersLabel4", {136, 184, -1, -1}},
      {"PersMemo2", {136, 200, 185, 57}},
      {"PersApplyButton3", {301, 261, 20, 20}},
      {"PersLabel5", {328, 8, -1, -1}},
      {"PersImage1", {328, 24, 89, 81}},
      {"PersImage2", {440, 24, 41, 33}},
      {"PersImage3", {496, 24, 33, 25}},
      {"PersImage4", {448, 104, 17, 17}},
      {"PersApplyButton4", {415, 149, 20, 20}},
      {"PersApplyButton5", {469, 70, 20, 20}},
      {"PersApplyButton6", {453, 126, 20, 20}},
      {"PersApplyButton7", {509, 55, 20, 20}},
      {"WeaponList", {0, 0, 130, 305}},
      {"WeaponLabel4", {136, 8, -1, -1}},
      {"WeaponEdit1", {136, 24, 121, 22}},
      {"WeaponApplyButton1", {261, 25, 20, 20}},
      {"WeaponLabel5", {136, 56, -1, -1}},
      {"WeaponEdit2", {136, 72, 121, 22}},
      {"WeaponApplyButton2", {261, 73, 20, 20}},
      {"WeaponLabel1", {136, 104, -1, -1}},
      {"WeaponMemo1", {136, 120, 185, 57}},
      {"WeaponApplyButton3", {301, 181, 20, 20}},
      {"WeaponLabel3", {336, 8, -1, -1}},
      {"WeaponImage1", {336, 24, 113, 37}},
      {"WeaponApplyButton4", {455, 65, 20, 20}},
      {"WeaponLabel2", {336, 104, -1, -1}},
      {"StiOpenButton", {8, 8, 100, 20}},
      {"StiSaveButton", {8, 56, 100, 20}},
      {"StiPrevButton", {8, 32, 47, 20}},
      {"StiNextButton", {61, 32, 47, 20}},
      {"StiScrollBox", {120, 0, 414, 305}},
      {"SlfListBox", {0, 0, 350, 305}},
      {"SlfLabel3", {360, 16, -1, -1}},
      {"SlfLabel1", {368, 32, 161, 14}},
      {"SlfLabel4", {360, 48, -1, -1}},
      {"SlfLabel2", {368, 64, 161, 14}},
      {"SlfOpenButton", {410, 96, 75, 25}},
      {"SlfExtractButton", {410, 128, 75, 25}},
      {"SlfDeleteButton", {410, 160, 75, 25}},
      {"SlfAddButton", {410, 192, 75, 25}},
      {"SlfLabel5", {360, 224, -1, -1}},
      {"SlfEdit", {392, 240, 121, 22}},
  };
  return places;
}

}  // namespace

class FrameTest : public QObject {
  Q_OBJECT

 private slots:
  void CaptionSizeAndPages() {
    Window w;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QCOMPARE(w->windowTitle(), QStringLiteral("Korvath 2 Editor"));
    // The central widget and the tab widget have the same size, so the tabs fill it without a
    // margin.
    QCOMPARE(w->centralWidget()->size(), QSize(542, 334));
    QCOMPARE(w->PageControl->size(), QSize(542, 334));
    // Resizable, and never smaller than its default size.
    QCOMPARE(w->minimumSize(), w->size());
    // Bounds beyond a full HD screen: a window fixed at its default size would fail here.
    QVERIFY(w->maximumWidth() > 1920 && w->maximumHeight() > 1080);
    // Pages and captions are paired by index, so both lists follow the order of the tabs.
    const QList<QWidget*> pages{w->PersPage, w->WeaponPage, w->StiPage, w->SlfPage};
    const QStringList captions{"Наемники", "Оружие", "Конвертор STI", "Менеджер SLF"};
    QCOMPARE(w->PageControl->count(), 4);
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(w->PageControl->widget(i), pages[i]);
      QCOMPARE(w->PageControl->tabText(i), captions[i]);
    }
    QCOMPARE(w->PageControl->currentWidget(), w->PersPage);
    QVERIFY(!w->windowIcon().isNull());
    // QIcon may return a smaller pixmap than asked for but does not enlarge one, so this size
    // shows that the icon holds a picture of at least 32 by 32.
    QCOMPARE(w->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
  }

  void MenuItems() {
    Window w;
    QCOMPARE(w->menuBar(), w->MainMenu);
    // "Файл", then the game menu with the choice of the game folder.
    QCOMPARE(w->MainMenu->actions().size(), 2);
    QCOMPARE(w->MainMenu->actions().front(), w->N1->menuAction());
    QCOMPARE(w->MainMenu->actions()[1], w->N5->menuAction());
    QCOMPARE(w->N5->title(), QStringLiteral("Игра"));
    // Only the first place in this menu is fixed; the items below are looked up with contains, so
    // their order may change.
    QCOMPARE(w->N5->actions().front(), w->N6);
    QCOMPARE(w->N6->text(), QStringLiteral("Выбрать папку игры…"));
    // The modders' commands after it.
    QVERIFY(w->N5->actions().contains(w->StiSavePngAction));
    QVERIFY(w->N5->actions().contains(w->StiSaveAllFramesAction));
    QCOMPARE(w->StiSavePngAction->text(), QStringLiteral("Сохранить кадр как PNG…"));
    QCOMPARE(w->StiSaveAllFramesAction->text(), QStringLiteral("Сохранить все кадры…"));
    // The originals of archives: a switch, on unless turned off, and two items.
    for (QAction* item : {w->N7, w->N8, w->N9}) QVERIFY(w->N5->actions().contains(item));
    QCOMPARE(w->N7->text(), QStringLiteral("Сохранять оригиналы архивов"));
    QVERIFY(w->N7->isCheckable());
    QCOMPARE(w->N8->text(), QStringLiteral("Восстановить оригиналы…"));
    QCOMPARE(w->N9->text(), QStringLiteral("Удалить резервные копии…"));
    QCOMPARE(w->N1->title(), QStringLiteral("Файл"));
    const QList<QAction*> items = w->N1->actions();
    // An exact count: a new item in this menu has to be added here as well.
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0], w->N4);
    QCOMPARE(items[1], w->N3);
    QCOMPARE(items[2], w->N2);
    // The About item starts with the Latin capital O.
    QCOMPARE(w->N4->text(), QStringLiteral("O программе"));
    // The Latin O is U+004F and the Cyrillic one U+041E. They look alike on screen, so the code
    // unit is compared.
    QCOMPARE(w->N4->text().front().unicode(), u'O');
    QVERIFY(w->N3->isSeparator());
    QVERIFY(w->N3->text().isEmpty());  // a separator line, not a line with a dash beside it
    QCOMPARE(w->N2->text(), QStringLiteral("Выход"));
  }

  // The status bar sits below the pages, which keep their size; the window grows by it.
  void StatusBarBelowThePages() {
    Window w(Window::Given("/games/k2"));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QCOMPARE(w->centralWidget()->size(), QSize(542, 334));
    QVERIFY(w->statusBar()->isVisible());
    // QRect::bottom() is the last row inside the rectangle, hence the 1. With a menu bar 22 high
    // the central widget covers rows 22 to 355, and the status bar starts at 356.
    QCOMPARE(w->statusBar()->y(), w->centralWidget()->geometry().bottom() + 1);
    // The three parts add up to the whole height, so no other bar or gap has slipped in between.
    QCOMPARE(w->height(), w->menuBar()->height() + 334 + w->statusBar()->height());
    QCOMPARE(w->StatusDetail->text(), QString());
  }

  // The SLF manager's details pane is docked on the right only while that page is shown;
  // the pages keep their size and the window grows by the pane.
  void SlfDetailsPaneOnlyBesideTheSlfPage() {
    Window w(Window::Given("/games/k2"));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QVERIFY(!w->SlfDetailsDock->isVisible());
    // Taken before the page changes, as the width to which the window must return at the end.
    const int narrow = w->width();
    w->PageControl->setCurrentWidget(w->SlfPage);
    // Showing the pane and widening the window may take several turns of the event loop, so these
    // checks are retried.
    QTRY_VERIFY(w->SlfDetailsDock->isVisible());
    // At least, not exactly: QMainWindow may also put a separator between the pane and the pages.
    QTRY_VERIFY(w->width() >= narrow + w->SlfDetailsDock->width());
    QCOMPARE(w->centralWidget()->size(), QSize(542, 334));
    QCOMPARE(w->SlfListBox->size(), QSize(350, 305));
    QVERIFY(w->SlfDetailsDock->x() > w->centralWidget()->geometry().right());
    QCOMPARE(w->dockWidgetArea(w->SlfDetailsDock), Qt::RightDockWidgetArea);
    // The pane adds to the width only; the height is the same sum as without it.
    QCOMPARE(w->height(), w->menuBar()->height() + 334 + w->statusBar()->height());
    w->PageControl->setCurrentWidget(w->StiPage);
    QTRY_VERIFY(!w->SlfDetailsDock->isVisible());
    QTRY_COMPARE(w->width(), narrow);
  }

  void EachApplyButtonSaysWhatItApplies() {
    Window w;
    // The first two tips say that the name and nickname are not saved; those two buttons are also
    // the ones StateFieldsStartEmpty expects to be disabled.
    const std::pair<QPushButton*, const char*> tips[] = {{w->PersApplyButton1, "Имя не сохраняется"},
                                                         {w->PersApplyButton2, "Ник не сохраняется"},
                                                         {w->PersApplyButton3, "Сохранить биографию и доп. информацию"},
                                                         {w->PersApplyButton4, "Заменить большой портрет (файл STI)"},
                                                         {w->PersApplyButton5, "Заменить портрет (файл STI)"},
                                                         {w->PersApplyButton6, "Заменить маленький портрет (файл STI)"},
                                                         {w->PersApplyButton7, "Заменить средний портрет (файл STI)"},
                                                         {w->WeaponApplyButton1, "Сохранить краткое название"},
                                                         {w->WeaponApplyButton2, "Сохранить полное название"},
                                                         {w->WeaponApplyButton3, "Сохранить описание"},
                                                         {w->WeaponApplyButton4, "Заменить рисунок (файл STI)"}};
    for (const auto& [button, tip] : tips) QCOMPARE(button->toolTip(), QString::fromUtf8(tip));
  }

  void F10OpensTheMenu() {
    Window w(Window::Given("/games/k2"));
    w->show();
    // Being exposed is not enough here: the key has to reach the active window to open its menu.
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QTest::keyClick(w.form.get(), Qt::Key_F10);
    QCOMPARE(w->MainMenu->activeAction(), w->N1->menuAction());
    QTRY_VERIFY(w->N1->isVisible());
    // An open popup grabs mouse and keyboard, so it is closed before the test goes on.
    w->N1->close();
    QVERIFY(w->MainMenu->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, w->MainMenu));
  }

  void FontIsTheLayoutsOrASerifLikeIt() {
    Window w;
    // QFontInfo tells the font the system really found, while QFont::family() would only repeat
    // the one asked for. The list allows for machines with different fonts installed.
    const QFontInfo info(w->font());
    const QStringList acceptable{"Times New Roman", "Liberation Serif", "Tinos", "DejaVu Serif"};
    QVERIFY2(acceptable.contains(info.family()), qPrintable(info.family()));
    // pixelSize() is -1 for a font set in points, so this also fixes the unit.
    QCOMPARE(w->font().pixelSize(), 11);
    // Controls inherit it.
    QCOMPARE(QFontInfo(w->PersMemo1->font()).family(), info.family());
    QVERIFY(w->SlfLabel3->font().bold());
  }

  void TreesHoldTheTablesInTheirOrder() {
    Window w;
    QStringList merc;
    // The iterator goes depth first: a group, its children, then the next group. The roster
    // therefore has to hold the group captions among its rows in that order. With two groups of 40
    // and 12 and nothing deeper, that makes 54 captions.
    for (QTreeWidgetItemIterator it(w->PersList); *it; ++it) merc << (*it)->text(0);
    QStringList expected;
    for (const auto& row : tables::MercRoster()) expected << Utf8(row.captionUtf8);
    QCOMPARE(merc, expected);
    QCOMPARE(w->PersList->topLevelItemCount(), 2);
    QCOMPARE(w->PersList->topLevelItem(0)->childCount(), 40);
    QCOMPARE(w->PersList->topLevelItem(1)->childCount(), 12);

    QStringList weapons;
    for (int i = 0; i < w->WeaponList->topLevelItemCount(); ++i) {
      // This tree is flat, which is why walking the top level alone collects every caption.
      QCOMPARE(w->WeaponList->topLevelItem(i)->childCount(), 0);
      weapons << w->WeaponList->topLevelItem(i)->text(0);
    }
    expected.clear();
    for (const auto& row : tables::WeaponCatalogue()) expected << Utf8(row.captionUtf8);
    QCOMPARE(weapons, expected);
  }

  // Each row is the order in which Tab visits one page, and it is not always the order on screen:
  // WeaponMemo1 comes before the two edits above it, and SlfAddButton before SlfDeleteButton,
  // which sits higher.
  void TabOrders_data() {
    QTest::addColumn<QStringList>("order");
    QTest::newRow("mercenaries") << QStringList{"PersList",         "PersEdit1",        "PersEdit2",
                                                "PersApplyButton1", "PersApplyButton2", "PersMemo1",
                                                "PersMemo2",        "PersApplyButton3", "PersApplyButton4",
                                                "PersApplyButton5", "PersApplyButton6", "PersApplyButton7"};
    QTest::newRow("weapons") << QStringList{"WeaponList",         "WeaponMemo1",        "WeaponEdit1",
                                            "WeaponEdit2",        "WeaponApplyButton1", "WeaponApplyButton2",
                                            "WeaponApplyButton3", "WeaponApplyButton4"};
    QTest::newRow("converter") << QStringList{"StiOpenButton", "StiSaveButton", "StiPrevButton", "StiNextButton",
                                              "StiScrollBox"};
    QTest::newRow("manager") << QStringList{"SlfListBox",   "SlfOpenButton",   "SlfExtractButton",
                                            "SlfAddButton", "SlfDeleteButton", "SlfEdit"};
  }

  void TabOrders() {
    QFETCH(QStringList, order);
    Window w;
    QWidget* first = w->findChild<QWidget*>(order.front());
    QVERIFY(first);
    QStringList seen;
    QWidget* at = first;
    // The focus chain is a ring through all widgets of the window, other pages and unnamed inner
    // parts included. The walk keeps just the names listed in the row and ends when it is back at
    // the first. The body runs before the test, since at starts out equal to first.
    do {
      if (order.contains(at->objectName()) && !seen.contains(at->objectName())) seen << at->objectName();
      at = at->nextInFocusChain();
    } while (at != first);
    QCOMPARE(seen, order);
  }

  void ControlsSitWhereTheLayoutPutsThem() {
    Window w;
    for (const Place& place : Places()) {
      QWidget* control = w->findChild<QWidget*>(QString::fromLatin1(place.name));
      QVERIFY2(control, place.name);
      QCOMPARE(control->pos(), place.rect.topLeft());
      // A width of -1 marks a label without a size of its own in the table; it has to be as large
      // as its hint.
      const QSize size = place.rect.width() < 0 ? control->sizeHint() : place.rect.size();
      // QVERIFY2 instead of QCOMPARE, so that a failure names the control.
      QVERIFY2(control->size() == size, place.name);
    }
  }

  // A larger window gives its difference to the trees, the member list (the controls to
  // its right moving with it), the picture's box and the details pane; every other control
  // keeps its place and size, and no two controls come to overlap.
  void ALargerWindowGrowsTheListsAndNothingElse() {
    Window w(Window::Given("/games/k2"));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    // Collects the rectangles of all controls in the table, whichever page is shown.
    const auto geometries = [&] {
      std::map<std::string, QRect> at;
      for (const Place& place : Places()) at[place.name] = w->findChild<QWidget*>(place.name)->geometry();
      return at;
    };
    const auto overlapping = [&](const std::map<std::string, QRect>& at) {
      std::set<std::pair<std::string, std::string>> pairs;
      for (const auto& [a, ra] : at) {
        for (const auto& [b, rb] : at) {
          // Positions count from the page, so controls of different pages cannot be compared:
          // PersEdit1 and WeaponEdit1 have the same rectangle and never meet.
          const bool samePage = w->findChild<QWidget*>(a.c_str())->parentWidget() ==
                                w->findChild<QWidget*>(b.c_str())->parentWidget();
          // The order a < b takes each pair once and keeps a control from being paired with
          // itself.
          if (a < b && samePage && ra.intersects(rb)) pairs.insert({a, b});
        }
      }
      return pairs;
    };
    std::map<std::string, QRect> before;
    std::map<std::string, QRect> after;
    // Every page is measured while it is the current one. SlfPage comes last and stays shown, so
    // the details pane is there for the rest of the test.
    for (QWidget* page : {w->PersPage, w->WeaponPage, w->StiPage, w->SlfPage}) {
      w->PageControl->setCurrentWidget(page);
      // Changing to the SLF page brings in the pane and widens the window; measuring waits until
      // the page area has its default size again.
      QTRY_COMPARE(w->centralWidget()->size(), QSize(542, 334));
      for (const auto& [name, rect] : geometries()) {
        if (w->findChild<QWidget*>(name.c_str())->parentWidget() == page) before[name] = rect;
      }
    }
    const int paneHeight = w->SlfDetailsDock->height();
    w->resize(1000, 700);
    QTRY_COMPARE(w->size(), QSize(1000, 700));
    const int dy = w->centralWidget()->height() - 334;
    // The window's 1000 pixels include the pane. With its 210 taken off, at most 790 are left for
    // the pages, so dx is at most 248.
    const int dx = w->centralWidget()->width() - 542;  // the SLF page shown: the pane beside it
    QVERIFY(dx > 0 && dy > 0);
    // The other three pages are hidden now, yet their controls are held to the new size as well.
    after = geometries();
    // adjusted() with zeros in front moves only the right and bottom edges: the top left corner
    // stays and the size grows by dx and dy.
    const std::map<std::string, QRect> grown = {
        {"PersList", before["PersList"].adjusted(0, 0, 0, dy)},
        {"WeaponList", before["WeaponList"].adjusted(0, 0, 0, dy)},
        {"StiScrollBox", before["StiScrollBox"].adjusted(0, 0, dx, dy)},
        {"SlfListBox", before["SlfListBox"].adjusted(0, 0, dx, dy)},
    };
    for (const auto& [name, rect] : before) {
      QRect expected = rect;
      // Asked before the prefix, because SlfListBox begins with Slf too but grows instead of
      // moving. SlfLabel3, at x 360, is expected at 360 + dx.
      if (grown.count(name)) {
        expected = grown.at(name);
      } else if (QString::fromStdString(name).startsWith("Slf")) {
        expected = rect.translated(dx, 0);  // to the right of the list, which grew
      }
      QVERIFY2(after[name] == expected, name.c_str());
    }
    // Compared with the pairs found before, not with an empty set: what matters is that resizing
    // adds none.
    QCOMPARE(overlapping(after), overlapping(before));
    QCOMPARE(w->SlfDetailsDock->height(), paneHeight + dy);
    QCOMPARE(w->SlfDetailsDock->width(), 210);

    // Back to the default size, everything is where it was.
    w->resize(w->minimumSize());
    QTRY_COMPARE(w->centralWidget()->size(), QSize(542, 334));
    QVERIFY(geometries() == before);
  }

  // The size and place the user left are the program's start to restore: a window built
  // anew always has the default size, and a place off every screen comes back onto one.
  void SizeAndPlaceKeptForTheNextStart() {
    // Removes this one entry and leaves other settings alone. The temporary QSettings writes the
    // change out when it is destroyed, at the end of the statement.
    const auto forget = [] {
      QSettings(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/k2editor.ini",
                QSettings::IniFormat)
          .remove("windowGeometry");
    };
    // An entry left by an earlier run would spoil the first block, which expects nothing kept.
    forget();
    QSize defaultSize;
    {
      // Each block stands for one run of the program: its window is gone before the next is built,
      // and only the settings file carries anything over.
      Window w;
      defaultSize = w->size();
      app::RestoreWindowGeometry(*w.form);  // nothing kept: nothing changes
      QCOMPARE(w->size(), defaultSize);
      w->show();
      QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
      w->resize(700, 500);
      QTRY_COMPARE(w->size(), QSize(700, 500));
      app::RememberWindowGeometry(*w.form);
    }
    {
      Window w;
      // Building a window does not read the kept size; that takes the call to
      // RestoreWindowGeometry.
      QCOMPARE(w->size(), defaultSize);
      app::RestoreWindowGeometry(*w.form);
      w->show();
      QTRY_COMPARE(w->size(), QSize(700, 500));
      w->move(30000, 30000);
      // The place is waited for, since a move may take effect late and the old place would be
      // remembered.
      QTRY_COMPARE(w->pos(), QPoint(30000, 30000));
      app::RememberWindowGeometry(*w.form);
    }
    {
      Window w;
      app::RestoreWindowGeometry(*w.form);
      w->show();
      QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
      // screenAt() gives null for a point on no screen, so the middle of the frame has to be
      // visible somewhere.
      QVERIFY(QGuiApplication::screenAt(w->frameGeometry().center()) != nullptr);
    }
    // Closed on the SLF page, whose details pane widened it: the next start opens on the first
    // page, without the pane, at the size the pages had, and not wider by the pane each time.
    for (int start = 0; start < 2; ++start) {
      Window w;
      app::RestoreWindowGeometry(*w.form);
      w->show();
      QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
      QTRY_COMPARE(w->size(), QSize(700, 500));
      w->PageControl->setCurrentWidget(w->SlfPage);
      QTRY_VERIFY(w->width() > 700);
      QVERIFY(w->close());
      // Called after close(), so the geometry is kept from a window that is already hidden.
      w->KeepGeometryForTheNextStart();
    }
    {
      Window w;
      app::RestoreWindowGeometry(*w.form);
      w->show();
      QTRY_COMPARE(w->size(), QSize(700, 500));
    }
    forget();
  }

  void MissingGameIsSaidOnceBeforeTheWindow() {
    app::GameFolder missing;
    missing.state = app::GameFolder::State::KeyMissing;
    Window w(missing);
    // The form is built but not shown, so the message below was given during construction.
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
    // Drops the start-up message about the missing game, so that whatever is recorded later comes
    // from the steps below.
    w.messages.shown.clear();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    w->activateWindow();
    // A Qt item view that gets the focus without a current item may make its first one current;
    // this must not count as choosing a mercenary.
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
    // Empty members show that no entry was taken up, even without a message.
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
    // Reached through Internals, since the field belongs to the page object and not to the form's
    // named members.
    QVERIFY(!Internals(w).MercBioField().resolved);
    QVERIFY(!w->StiPrevButton->isEnabled());
    QVERIFY(!w->StiNextButton->isEnabled());
    QVERIFY(!w->PersApplyButton1->isEnabled());
    QVERIFY(!w->PersApplyButton2->isEnabled());
    QVERIFY(w->WeaponApplyButton1->isEnabled());
    // The picture area has its full size before a file is opened, larger than the 414 by 305 box
    // around it.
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
