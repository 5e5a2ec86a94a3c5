// The window on the generated demo game folder: every entry of both content pages shows
// its texts and pictures without a single message, so that the demo, the tables and the
// pages agree with one another.
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include "demo/demo.h"
#include "window_fixture.h"

using windowtest::Window;

namespace {

class DemoGameTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(game.path() != std::filesystem::path());
    const base::Status st = demo::WriteDemoGame(game.path());
    QVERIFY2(st.ok(), st.Describe().c_str());
  }

  void everyMercenaryShowsItsTextsAndPortraits() {
    Window w(Window::Given(windowtest::Q(game.path())));
    int shown = 0;
    for (QTreeWidgetItemIterator it(w->PersList); *it; ++it) {
      if ((*it)->childCount() > 0) continue;  // a group stands for its first mercenary
      w->PersList->setCurrentItem(*it);
      const QString caption = (*it)->text(0);
      QVERIFY2(!w->PersMemo1->toPlainText().isEmpty(), qPrintable(caption));
      for (app::ImageControl* image : {w->PersImage1, w->PersImage2, w->PersImage3, w->PersImage4})
        QVERIFY2(image->HasPicture(), qPrintable(caption));
      ++shown;
    }
    QVERIFY(shown > 0);
    QCOMPARE(w.messages.shown, QStringList());
  }

  void everyWeaponShowsItsTextsAndPicture() {
    Window w(Window::Given(windowtest::Q(game.path())));
    for (int i = 0; i < w->WeaponList->topLevelItemCount(); ++i) {
      w->WeaponList->setCurrentItem(w->WeaponList->topLevelItem(i));
      const QString caption = w->WeaponList->topLevelItem(i)->text(0);
      QVERIFY2(!w->WeaponEdit1->text().isEmpty(), qPrintable(caption));
      QVERIFY2(!w->WeaponEdit2->text().isEmpty(), qPrintable(caption));
      QVERIFY2(!w->WeaponMemo1->toPlainText().isEmpty(), qPrintable(caption));
      QVERIFY2(w->WeaponImage1->HasPicture(), qPrintable(caption));
    }
    QVERIFY(w->WeaponList->topLevelItemCount() > 0);
    QCOMPARE(w.messages.shown, QStringList());
  }

 private:
  windowtest::TempFolder game;
};

}  // namespace

QTEST_MAIN(DemoGameTest)
#include "demo_game_test.moc"
