// The "Игра" menu's translation actions on the demo game folder.
#include <QStatusBar>
#include <QTreeWidget>
#include <QtTest>

#include "demo/demo.h"
#include "po/po_file.h"
#include "po/translation.h"
#include "window_fixture.h"

using windowtest::Window;

namespace {

// Runs the export and import actions of the main window on a demo game and checks what they leave
// behind. A test opens the window on the written folder, queues the path the file dialog is to
// return, and triggers the action. It then reads the recorded messages, the status bar and the
// files. Dialog paths and answers have to be queued before trigger(), because the action has used
// them by the time it returns. The temporary folder belongs to the test object, so the tests share
// it.
class TranslationTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this before each test, always on the same path, so from the second test on the
  // game is written over an existing one. A failed check here makes QtTest skip the test itself.
  void init() {
    const base::Status st = demo::WriteDemoGame(folder / "game");
    QVERIFY2(st.ok(), st.Describe().c_str());
  }

  void exportWritesEveryFieldThroughTheSaveDialog() {
    Window w(Window::Given(windowtest::Q(folder / "game")));
    w.dialogs.Then({windowtest::Q(folder / "texts.po")});
    w->N5ExportTexts->trigger();
    QCOMPARE(w.messages.shown, QStringList());
    QCOMPARE(w.dialogs.runs.size(), std::size_t{1});
    QVERIFY(w.dialogs.runs[0].save);
    QCOMPARE(w.dialogs.runs[0].defaultExt, QStringLiteral("po"));
    QCOMPARE(w.dialogs.runs[0].filter, QStringLiteral("Файлы перевода *.po|*.po"));
    const windowtest::Bytes bytes = windowtest::ReadBytes(folder / "texts.po");
    const po::Parsed parsed = po::Parse(std::string(bytes.begin(), bytes.end()));
    QVERIFY(parsed.ok());
    // One entry per known field: a field left out of the export, or written twice, changes the
    // count.
    QCOMPARE(parsed.catalogue.entries.size(), po::TextFields().size());
    QVERIFY(w->statusBar()->currentMessage().startsWith(QStringLiteral("Тексты выгружены в файл перевода: ")));
  }

  void exportNeverGoesOverTheArchiveItReads() {
    Window w(Window::Given(windowtest::Q(folder / "game")));
    const std::filesystem::path data = folder / "game" / "Data" / "Binarydata.slf";
    const windowtest::Bytes before = windowtest::ReadBytes(data);
    // The user picks the very archive the texts come from as the file to save to.
    w.dialogs.Then({windowtest::Q(data)});
    w->N5ExportTexts->trigger();
    QCOMPARE(w.messages.shown.size(), 1);
    // Case is ignored because the window may spell the archive's name differently from the disk.
    // value(0) yields an empty string if no detail was recorded, so the check fails cleanly.
    QVERIFY2(w.messages.details.value(0).contains(QStringLiteral("Binarydata.slf"), Qt::CaseInsensitive),
             qPrintable(w.messages.details.value(0)));
    QVERIFY(windowtest::ReadBytes(data) == before);
  }

  void importAsksAboutAnEditThenShowsTheNewText() {
    Window w(Window::Given(windowtest::Q(folder / "game")));
    QTreeWidgetItem* first = w->PersList->topLevelItem(0)->child(0);  // tree index 1
    w->PersList->setCurrentItem(first);
    // Leaves an unsaved edit in the memo, which is what makes the import ask before it goes on.
    w->PersMemo1->setPlainText(QStringLiteral("правка, не записанная"));
    Translate("merc/1/bio", "Переведённая биография.");

    w.messages.saveAnswers.push_back(app::Messages::SaveAnswer::Discard);
    w.dialogs.Then({windowtest::Q(folder / "in.po")});
    w->N5ImportTexts->trigger();
    QCOMPARE(w.messages.asked, QStringList{QStringLiteral("Сохранить изменения?")});
    QCOMPARE(w.messages.shown, QStringList());
    QCOMPARE(w->PersMemo1->toPlainText(), QStringLiteral("Переведённая биография."));
    QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Перевод загружен. Изменено: 1 текст"));
  }

  void aBadEntryIsShownAndNothingIsWritten() {
    Window w(Window::Given(windowtest::Q(folder / "game")));
    const auto archive = folder / "game" / "Data" / "Binarydata.slf";
    const windowtest::Bytes before = windowtest::ReadBytes(archive);
    // One character over the limit of 74, so the message has to name both numbers.
    Translate("weapon/0/short", std::string(75, 'x'));
    w.dialogs.Then({windowtest::Q(folder / "in.po")});
    w->N5ImportTexts->trigger();
    QCOMPARE(w.messages.shown,
             QStringList{QStringLiteral("Перевод не загружен: в файле есть ошибки, ничего не записано.")});
    QVERIFY2(w.messages.details[0].contains(QStringLiteral("weapon/0/short: длиннее 74 символов (в переводе 75)")),
             qPrintable(w.messages.details[0]));
    QVERIFY(windowtest::ReadBytes(archive) == before);
  }

 private:
  // A translation file of one entry, after a header.
  void Translate(const std::string& context, const std::string& text) {
    // The entry with the empty msgid and no context is the header. The second entry has an empty
    // msgid too, and only its msgctxt keeps it from being another header. po::Quote supplies the
    // surrounding quotes, so none are added here.
    const std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\nmsgctxt " +
                           po::Quote(context) + "\nmsgid \"\"\nmsgstr " + po::Quote(text) + "\n";
    windowtest::WriteBytes(folder / "in.po", windowtest::Bytes(po.begin(), po.end()));
  }
  windowtest::TempFolder folder;
};

}  // namespace

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
