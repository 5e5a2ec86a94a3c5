// The real file dialog behind the seam: filters in Qt's form, the can-close check on
// confirmation, and a typed folder name that opens the folder.

#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "form_internals.h"
#include "window_fixture.h"

using namespace windowtest;

namespace {

// Runs body on the file dialog once it is shown (looking again until it is).
void WhenDialogShows(const std::function<void(QFileDialog*)>& body) {
  QTimer::singleShot(10, [body] {
    QFileDialog* dialog = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible()) dialog = d;
    }
    if (!dialog) {
      WhenDialogShows(body);
      return;
    }
    body(dialog);
    // A failed check inside body returns early: never leave the dialog waiting.
    if (dialog->isVisible()) dialog->reject();
  });
}

// Types a name into the dialog's file-name field and confirms it, as the user would.
void TypeAndConfirm(QFileDialog* dialog, const QString& name) {
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(edit);
  // Typing goes to a focused field: the dialog drops the earlier selection only then.
  QApplication::setActiveWindow(dialog);
  edit->setFocus();
  edit->clear();
  QTest::keyClicks(edit, name);
  // The Open button's own step (the completer's popup would take a Return key here).
  QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void FiltersKeepCaptionsAndPatterns_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("qt");
    QTest::newRow("all files") << "Все файлы|*.*"
                               << "Все файлы (*.*)";
    QTest::newRow("caption holding its pattern") << "Файлы *.sti|*.sti"
                                                 << "Файлы *.sti (*.sti)";
    QTest::newRow("two entries") << "Рисунки|*.bmp|Все|*.*"
                                 << "Рисунки (*.bmp);;Все (*.*)";
  }
  void FiltersKeepCaptionsAndPatterns() {
    QFETCH(QString, given);
    QFETCH(QString, qt);
    QCOMPARE(app::QtFilter(given), qt);
  }

  void CanCloseCheckRunsOnConfirmationAndATypedFolderOpens() {
    TempFolder dir;
    WriteBytes(dir / "picture.bmp", Bytes{1});
    WriteBytes(dir / "sub" / "Frames.STI", Bytes{1});
    QWidget parent;
    app::QtFileDialogs dialogs(&parent);
    Window w;
    w->OpenDialog.DefaultExt = "sti";
    w->OpenDialog.Filter = "Все файлы|*.*";
    w->OpenDialog.OnCanClose = Internals(w).Check(&TForm1::OpenDialogCanClose1);

    QStringList seen;
    WhenDialogShows([&](QFileDialog* dialog) {
      QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
      QCOMPARE(dialog->nameFilters(), QStringList{"Все файлы (*.*)"});
      TypeAndConfirm(dialog, "picture.bmp");
      QVERIFY(dialog->isVisible());  // refused, silently
      TypeAndConfirm(dialog, "sub");
      QVERIFY(dialog->isVisible());
      seen << QFileInfo(dialog->directory().absolutePath()).fileName();
      TypeAndConfirm(dialog, "Frames.STI");
    });
    const std::optional<QString> chosen = dialogs.RunOpen(w->OpenDialog, Q(dir.path()));
    QCOMPARE(seen, QStringList{"sub"});
    QVERIFY(chosen);
    QVERIFY2(SameFile(*chosen, Q(dir / "sub" / "Frames.STI")), qPrintable(*chosen));
    QCOMPARE(w.messages.shown, QStringList());

    WhenDialogShows([](QFileDialog* dialog) { dialog->reject(); });
    QVERIFY(!dialogs.RunOpen(w->OpenDialog, Q(dir.path())));
  }

  void CanCloseChecksCompareTheExtensionIgnoringCase_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("archive");
    QTest::addColumn<bool>("picture");
    QTest::newRow("slf") << "/d/Faces.slf" << true << false;
    QTest::newRow("SLF") << "/d/FACES.SLF" << true << false;
    QTest::newRow("sti") << "/d/a.sti" << false << true;
    QTest::newRow("StI") << "C:\\d\\a.StI" << false << true;
    QTest::newRow("last dot counts") << "/d/a.sti.bmp" << false << false;
    QTest::newRow("no dot in the name") << "/d.sti/name" << false << false;
    QTest::newRow("backslash folder") << "C:\\x.slf\\name" << false << false;
    QTest::newRow("other") << "/d/a.bmp" << false << false;
  }
  void CanCloseChecksCompareTheExtensionIgnoringCase() {
    QFETCH(QString, name);
    QFETCH(bool, archive);
    QFETCH(bool, picture);
    Window w;
    app::DialogSetup setup;
    setup.FileName = name;
    bool canClose = true;
    w->OpenDialogCanClose(&setup, canClose);
    QCOMPARE(canClose, archive);
    canClose = true;
    w->OpenDialogCanClose1(&setup, canClose);
    QCOMPARE(canClose, picture);
  }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
