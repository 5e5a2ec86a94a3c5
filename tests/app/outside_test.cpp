// Files from outside the window: named on the command line, or dropped on the window
// outside the member list.
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>
#include <QtTest>

#include "support/archive_builder.h"
#include "window_fixture.h"

using namespace windowtest;
namespace fs = std::filesystem;

namespace {

const QString kNotOurs = QStringLiteral("Редактор открывает только рисунки STI и архивы SLF. Этот файл не открыт: %1");

// A drag of files entering target and dropped there; whether the drop was taken. Like a
// file manager's, the drag carries the files' paths as text too.
bool Drop(QWidget* target, const QStringList& files) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& file : files) urls << QUrl::fromLocalFile(file);
  mime.setUrls(urls);
  mime.setText(files.join(QLatin1Char('\n')));
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

QStringList Listed(const Window& w) {
  QStringList names;
  for (int row = 0; row < w->SlfListBox->count(); ++row) names << w->SlfListBox->item(row)->text();
  return names;
}

}  // namespace

class OutsideTest : public QObject {
  Q_OBJECT

 private slots:
  // An .sti on the converter page, an .slf (any letter case) in the manager, each as its
  // page's Open would show it; anything else one box, and the window as it was.
  void eachKindGoesToItsPage() {
    TempFolder dir;
    WriteBytes(dir / "face.sti", StiImage({{5, 3}, {2, 2}}));
    WriteBytes(dir / "FACES.SLF",
               testsupport::ArchiveBuilder().Add("a.txt", Bytes{'A'}).Add("b.txt", Bytes{'B'}).Build());
    WriteBytes(dir / "notes.txt", Bytes{'x'});
    Window w;

    w->OpenFromOutside(Q(dir / "face.sti"));
    QCOMPARE(w->PageControl->currentWidget(), w->StiPage);
    QCOMPARE(w->StiFilePath, Q(dir / "face.sti"));
    QCOMPARE(w->StiFrameCount, 2);
    QCOMPARE(w->StiImage->Picture().size(), QSize(5, 3));
    QVERIFY(w->StiNextButton->isEnabled());

    w->OpenFromOutside(Q(dir / "FACES.SLF"));
    QCOMPARE(w->PageControl->currentWidget(), w->SlfPage);
    QCOMPARE(w->SlfArchivePath, Q(dir / "FACES.SLF"));
    QCOMPARE(Listed(w), (QStringList{"a.txt", "b.txt"}));
    QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Открыт архив FACES.SLF: 2 файла"));

    w->OpenFromOutside(Q(dir / "notes.txt"));
    QCOMPARE(w.messages.shown, QStringList{kNotOurs.arg(QDir::toNativeSeparators(Q(dir / "notes.txt")))});
    QCOMPARE(w->PageControl->currentWidget(), w->SlfPage);
    QCOMPARE(w->SlfArchivePath, Q(dir / "FACES.SLF"));
    QCOMPARE(w.dialogs.runs.size(), std::size_t{0});
  }

  // Dropped on the window, a file opens as from outside; dropped on the listed member
  // list, it is still added, an .slf included.
  void dropsOnTheWindowAndOnTheList() {
    TempFolder dir;
    WriteBytes(dir / "face.sti", StiImage({{4, 4}}));
    WriteBytes(dir / "other.slf", testsupport::ArchiveBuilder().Add("x.txt", Bytes{'X'}).Build());
    WriteBytes(dir / "test.slf", testsupport::ArchiveBuilder().Add("a.txt", Bytes{'A'}).Build());
    Window w;
    w->show();

    QVERIFY(!Drop(w.form.get(), {Q(dir / "face.sti"), Q(dir / "test.slf")}));  // one file at a time
    QVERIFY(Drop(w->PageControl, {Q(dir / "face.sti")}));
    QCOMPARE(w->PageControl->currentWidget(), w->StiPage);
    QCOMPARE(w->StiFilePath, Q(dir / "face.sti"));

    QVERIFY(Drop(w->PageControl, {Q(dir / "test.slf")}));
    QCOMPARE(w->PageControl->currentWidget(), w->SlfPage);
    QCOMPARE(Listed(w), QStringList{"a.txt"});

    QVERIFY(Drop(w->SlfListBox->viewport(), {Q(dir / "other.slf")}));
    QCOMPARE(w->SlfArchivePath, Q(dir / "test.slf"));
    QCOMPARE(Listed(w), (QStringList{"a.txt", "other.slf"}));
    QCOMPARE(w.messages.shown, QStringList());
  }

  // A file dropped on a text field is opened as on the rest of the window, and its path
  // never goes into the field as text.
  void dropsOnTextFieldsOpenTheFile() {
    TempFolder dir;
    WriteBytes(dir / "face.sti", StiImage({{4, 4}}));
    WriteBytes(dir / "test.slf", testsupport::ArchiveBuilder().Add("a.txt", Bytes{'A'}).Build());
    Window w(Window::Given(Q(dir.path())));
    w->show();
    const struct {
      QWidget* page;
      QWidget* field;
    } fields[] = {{w->PersPage, w->PersMemo1->viewport()},
                  {w->PersPage, w->PersEdit1},
                  {w->WeaponPage, w->WeaponMemo1->viewport()},
                  {w->WeaponPage, w->WeaponEdit1},
                  {w->SlfPage, w->SlfEdit}};
    for (const auto& [page, field] : fields) {
      w->PageControl->setCurrentWidget(page);
      QVERIFY2(Drop(field, {Q(dir / "face.sti")}), qPrintable(field->objectName()));
      QCOMPARE(w->PageControl->currentWidget(), w->StiPage);
      QCOMPARE(w->StiFilePath, Q(dir / "face.sti"));
      w->StiFilePath.clear();
    }
    w->PageControl->setCurrentWidget(w->PersPage);
    QVERIFY(Drop(w->PersMemo2->viewport(), {Q(dir / "test.slf")}));
    QCOMPARE(w->PageControl->currentWidget(), w->SlfPage);
    QCOMPARE(Listed(w), QStringList{"a.txt"});
    for (const QString& text : {w->PersMemo1->toPlainText(), w->PersMemo2->toPlainText(), w->WeaponMemo1->toPlainText(),
                                w->PersEdit1->text(), w->WeaponEdit1->text(), w->SlfEdit->text()}) {
      QCOMPARE(text, QString());
    }
    QCOMPARE(w.messages.shown, QStringList());

    // Text dragged from elsewhere still goes into the field.
    w->PageControl->setCurrentWidget(w->WeaponPage);
    QMimeData text;
    text.setText(QStringLiteral("Рысь"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->WeaponMemo1->viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->WeaponMemo1->viewport(), &drop);
    QCOMPARE(w->WeaponMemo1->toPlainText(), QStringLiteral("Рысь"));
  }
};

QTEST_MAIN(OutsideTest)
#include "outside_test.moc"
