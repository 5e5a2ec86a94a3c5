// The About window: one more per choice, OK hides only its own, and Exit ends the
// program while About windows are open.

#include <QTimer>

#include "app/aboutbox.h"
#include "app/application.h"
#include "k2_version.h"
#include "form_internals.h"
#include "window_fixture.h"

using namespace windowtest;

class AboutTest : public QObject {
  Q_OBJECT

 private slots:
  void EachChoiceOpensAnotherWindowAndOkHidesItsOwn() {
    Window w;
    w->show();
    w->N4->trigger();
    w->N4->trigger();
    QCOMPARE(Internals(w).AboutBoxes().size(), std::size_t{2});
    TAboutBox* first = Internals(w).AboutBoxes()[0].get();
    TAboutBox* second = Internals(w).AboutBoxes()[1].get();
    QCOMPARE(AboutBox, second);
    QVERIFY(first->isVisible() && second->isVisible());
    QVERIFY(!first->isModal());
    QVERIFY(first->isWindow());

    QTest::mouseClick(first->OkButton, Qt::LeftButton);
    QVERIFY(!first->isVisible());
    QVERIFY(second->isVisible());
    QVERIFY(w->isVisible());
    // The main window stays usable meanwhile.
    QVERIFY(w->isEnabled());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    second->close();  // the close box hides it too, and keeps it
    QVERIFY(!second->isVisible());
    QCOMPARE(Internals(w).AboutBoxes().size(), std::size_t{2});
  }

  void ContentAndLook() {
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("О программе"));
    QCOMPARE(box.size(), QSize(378, 227));
    QCOMPARE(box.Label1->text(), QStringLiteral("Авторы программы:"));
    QCOMPARE(box.Label3->text(), QStringLiteral("Все вопросы и предложения:"));
    QVERIFY(box.Label1->font().bold() && box.Label1->font().italic());
    QVERIFY(box.Label3->font().bold() && box.Label3->font().italic());
    QVERIFY(!box.Label2->text().isEmpty());
    QVERIFY(!box.Label4->text().isEmpty());
    QCOMPARE(box.OkButton->text(), QStringLiteral("OK"));
    // The build's version and the licence, below the lines of the layout without moving them.
    QCOMPARE(box.Label5->text(), QStringLiteral("Версия " K2_VERSION_TEXT));
    QVERIFY(box.Label5->text().contains(QStringLiteral(K2_VERSION)));
    QVERIFY(box.Label6->text().contains(QStringLiteral("GNU GPL версии 3 или более поздней")));
    QCOMPARE(box.Label4->geometry().topLeft(), QPoint(24, 88));
    for (const QLabel* label : {box.Label5, box.Label6}) {
      QVERIFY(label->geometry().top() >= box.Label4->geometry().bottom());
      QVERIFY(label->geometry().bottom() < box.OkButton->geometry().top());
    }
    QCOMPARE(box.palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(box.palette().color(QPalette::WindowText), QColor(Qt::yellow));
    const QPixmap logo = box.Image1->pixmap();
    QCOMPARE(logo.size(), QSize(200, 82));
    QCOMPARE(box.Image1->geometry(), QRect(180, 0, 200, 82));
    // A yellow emblem on black: the corner is dark, the oval's top edge yellowish.
    const QImage image = logo.toImage();
    QVERIFY(qGray(image.pixel(2, 2)) < 40);
    const QColor edge = image.pixelColor(100, 7);
    QVERIFY2(edge.red() > 150 && edge.green() > 150 && edge.blue() < 120, qPrintable(edge.name()));
  }

  // The program's application object puts Qt's own texts (message box buttons, file
  // dialogs, context menus) into Russian; the About window's title is its own alone.
  void QtTextsAreRussian() {
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Сохранить"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Открыть"));
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Копировать"));
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("О программе"));
  }

  void ExitEndsTheProgramWithAboutWindowsOpen() {
    Window w;
    w->show();
    w->N4->trigger();
    w->N4->trigger();
    // The program's loop ends by itself once the last window has closed.
    bool endedByExit = true;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [&] {
      endedByExit = false;
      qApp->exit(1);
    });
    guard.start(5000);
    QTimer::singleShot(0, w.form.get(), [&] { w->N2->trigger(); });
    QCOMPARE(qApp->exec(), 0);
    QVERIFY(endedByExit);
    QVERIFY(!w->isVisible());
    for (const auto& box : Internals(w).AboutBoxes()) QVERIFY(!box->isVisible());
  }
};

int main(int argc, char** argv) {
  K2Application app(argc, argv);
  // The program's own setting: the last window closed ends it.
  app.setQuitOnLastWindowClosed(true);
  AboutTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "about_test.moc"
