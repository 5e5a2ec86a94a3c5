// "Найти…": the hits of a text in every field, and a chosen hit shown in its page.
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include "demo/demo.h"
#include "po/translation.h"
#include "window_fixture.h"

using windowtest::Window;

namespace {

// Searches a demo game for a word planted in two biographies and one weapon name, then activates
// each hit and checks which page opens and what is selected there. The window, its hit list and
// the recorded message boxes work as one: leaving an edited page goes through the save question,
// and its answer decides whether the hit is followed. The steps build on each other, so their
// order matters.
class FindTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function, so a test starts from a freshly written game.
  void init() {
    const base::Status st = demo::WriteDemoGame(folder / "game");
    QVERIFY2(st.ok(), st.Describe().c_str());
    // Tree indexes 1 and 2 and the third weapon; the demo's own texts hold no such word.
    QVERIFY(po::ApplyTranslations(folder / "game", {{po::FindTextField("merc/1/bio"),
                                                     "\xd1\xf2\xe0\xf0\xe0\xff "
                                                     "\xc5\xcb\xce\xd7\xca\xc0"},
                                                    {po::FindTextField("merc/2/bio"), "\xc5\xeb\xee\xf7\xea\xe0"},
                                                    {po::FindTextField("weapon/2/short"), "\xb8\xeb\xee\xf7\xea\xe0"}})
                .ok());
  }

  void hitsAreListedAndAChosenOneIsSelectedInItsField() {
    Window w(Window::Given(windowtest::Q(folder / "game")));
    QCOMPARE(w->N5Find->shortcut(), QKeySequence(QKeySequence::Find));
    w->N5Find->trigger();
    auto* text = w->findChild<QLineEdit*>(QStringLiteral("FindText"));
    auto* hits = w->findChild<QListWidget*>(QStringLiteral("FindHits"));
    QVERIFY(text != nullptr && hits != nullptr);
    // The spelling matches no planted text exactly: finding ЕЛОЧ, Елоч and ёлоч takes ignoring
    // both case and the difference between Ё and Е.
    text->setText(QStringLiteral("ЁЛоч"));
    emit text->returnPressed();
    QCOMPARE(hits->count(), 3);
    QVERIFY2(hits->item(0)->text().contains(QStringLiteral("биография: Старая ЕЛОЧКА")),
             qPrintable(hits->item(0)->text()));
    QVERIFY2(hits->item(2)->text().contains(QStringLiteral("краткое название: ёлочка")),
             qPrintable(hits->item(2)->text()));

    emit hits->itemActivated(hits->item(0));
    QCOMPARE(w->PageControl->currentWidget(), w->PersPage);
    // Four letters are selected, as many as were searched for, in the field's own spelling.
    QCOMPARE(w->PersMemo1->textCursor().selectedText(), QStringLiteral("ЕЛОЧ"));

    // An edit not yet written, kept: the page stays where it was.
    w->PersMemo1->setPlainText(QStringLiteral("правка"));
    emit hits->itemActivated(hits->item(1));
    QCOMPARE(w.messages.asked, QStringList{QStringLiteral("Сохранить изменения?")});
    QCOMPARE(w->PersMemo1->toPlainText(), QStringLiteral("правка"));
    // With Discard queued, the same activation now goes through and the edit is dropped.
    w.messages.saveAnswers.push_back(app::Messages::SaveAnswer::Discard);
    emit hits->itemActivated(hits->item(1));
    QCOMPARE(w->PersMemo1->textCursor().selectedText(), QStringLiteral("Елоч"));

    emit hits->itemActivated(hits->item(2));
    QCOMPARE(w->PageControl->currentWidget(), w->WeaponPage);
    QCOMPARE(w->WeaponEdit1->selectedText(), QStringLiteral("ёлоч"));
  }

 private:
  windowtest::TempFolder folder;
};

}  // namespace

QTEST_MAIN(FindTest)
#include "find_test.moc"
