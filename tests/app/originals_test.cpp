// The originals of archives from the window: kept before the first change, the switch that
// turns that off, a copy that cannot be made, restoring (with the pages read again) and
// deleting them, on the demo game folder.
#include <QLocale>
#include <QStatusBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include "app/gamefolder.h"
#include "app/settings.h"
#include "base/backup.h"
#include "demo/demo.h"
#include "po/translation.h"
#include "window_fixture.h"

using windowtest::Bytes;
using windowtest::Q;
using windowtest::ReadBytes;
using windowtest::Window;

namespace {

// The store as k2tool finds it: through the same variable.
std::vector<base::Backup> StoreContent() {
  // An unknown store folder and a store that cannot be listed both come back as an empty list, the
  // same as a store without backups.
  auto folder = base::DefaultBackupStore();
  if (!folder) return {};
  auto all = base::BackupStore(*folder).List();
  return all ? *all : std::vector<base::Backup>{};
}

}  // namespace

// Most tests save a biography through the page, then compare Binarydata.slf and the store with the
// bytes read in init. The game folder is new for each test, but the setting that keeps originals
// outlives a window, so a test that turns it off has to turn it on again.
class OriginalsTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the first init, so the tests do not depend on what was remembered earlier.
  void initTestCase() { app::RememberKeepsOriginals(true); }

  void init() {
    // Replacing the pointer drops the previous test's folder along with its changes.
    game = std::make_unique<windowtest::TempFolder>();
    const base::Status st = demo::WriteDemoGame(game->path());
    QVERIFY2(st.ok(), st.Describe().c_str());
    // Read before a window opens; the tests take these bytes as the original.
    original = ReadBytes(Data());
  }

  void theFirstChangeKeepsTheOriginalAndLaterOnesDoNot() {
    Window w(Window::Given(Q(game->path())));
    QVERIFY(w->N7->isChecked());
    QVERIFY(SaveBiography(w, QStringLiteral("Первая правка")));
    const Bytes afterFirst = ReadBytes(Data());
    QVERIFY(afterFirst != original);
    QVERIFY(SaveBiography(w, QStringLiteral("Вторая правка")));
    const std::vector<base::Backup> kept = StoreContent();
    QCOMPARE(kept.size(), std::size_t{1});
    // The store records the resolved path, while the temporary folder may be reached through a
    // link, so the expected path is resolved too.
    QCOMPARE(kept[0].archive, std::filesystem::canonical(Data()));
    // Had the second save replaced the backup, the copy would hold the first edit instead.
    QVERIFY(ReadBytes(kept[0].copy) == original);
    QCOMPARE(w.messages.shown, QStringList());
  }

  void theSwitchTurnsKeepingOffAndIsRemembered() {
    Window w(Window::Given(Q(game->path())));
    w->N7->trigger();
    QVERIFY(!w->N7->isChecked());
    QVERIFY(!app::KeepsOriginals());
    QVERIFY(SaveBiography(w, QStringLiteral("Без копии")));
    QVERIFY(StoreContent().empty());
    {
      // A second window on the same game starts with the switch off: the state comes from the
      // settings, not from the window that changed it.
      Window again(Window::Given(Q(game->path())));
      QVERIFY(!again->N7->isChecked());
    }
    // Puts the setting back for the tests that follow, which expect backups.
    w->N7->trigger();
    QVERIFY(app::KeepsOriginals());
  }

  void aCopyThatCannotBeMadeAsksWhetherToGoOn() {
    Window w(Window::Given(Q(game->path())));
    // A plain file stands where the store's parent folder should be, so the store cannot be
    // created and the copy fails.
    windowtest::WriteBytes(game->path() / "file", Bytes{1});
    qputenv("K2_BACKUP_DIR", QFile::encodeName(Q(game->path() / "file" / "store")));
    w.messages.answers = {false};
    QVERIFY(!SaveBiography(w, QStringLiteral("Отменено")));
    // value(0) gives an empty string when nothing was asked, so the test fails on the comparison
    // instead of reading past the list.
    QCOMPARE(w.messages.asked.value(0), app::Say(say::kGoOnWithoutBackup));
    QVERIFY(!w.messages.details.value(0).isEmpty());
    QVERIFY(ReadBytes(Data()) == original);

    // Both texts of the page go into one archive: one question covers them.
    w.messages.asked.clear();
    w.messages.answers = {true};
    w->PersMemo2->setPlainText(QStringLiteral("Дополнительно"));
    // The mercenary is already selected, so SaveBiography does not select again and the text just
    // typed into the second box stays.
    QVERIFY(SaveBiography(w, QStringLiteral("Без копии")));
    QCOMPARE(w.messages.asked, QStringList{app::Say(say::kGoOnWithoutBackup)});
    QVERIFY(ReadBytes(Data()) != original);
  }

  void restoreGivesBackTheOriginalsAndThePagesReadThemAgain() {
    Window w(Window::Given(Q(game->path())));
    // The page's text before any edit, compared after the restore.
    const QString shown = SelectFirstMercenary(w);
    QVERIFY(SaveBiography(w, QStringLiteral("Правка")));

    // An edit not yet written is settled first; staying restores nothing.
    w->PersMemo1->setPlainText(QStringLiteral("Черновик"));
    w.messages.saveAnswers = {app::Messages::SaveAnswer::Cancel};
    w->N8->trigger();
    QCOMPARE(w.messages.asked, QStringList{app::Say(say::kSaveChanges)});
    QVERIFY(ReadBytes(Data()) != original);

    // The question lists what is restored and the space the store takes; No leaves it all.
    w.messages.asked.clear();
    // Two answers for two attempts: the draft is still on the page after the No below, so the next
    // attempt asks about it again.
    w.messages.saveAnswers = {app::Messages::SaveAnswer::Discard, app::Messages::SaveAnswer::Discard};
    w.messages.answers = {false};
    w->N8->trigger();
    QCOMPARE(w.messages.asked.back(), app::Say(say::kConfirmRestore));
    const QString detail = w.messages.details.back();
    QVERIFY2(detail.contains(QDir::toNativeSeparators(Q(std::filesystem::canonical(Data())))), qPrintable(detail));
    // The size is written the Russian way, with grouped digits, and the noun's form depends on the
    // number, so both are built from the real size.
    const QString bytes = QLocale(QLocale::Russian).toString(static_cast<qlonglong>(original.size()));
    const QString noun = app::Say(say::PluralForm(static_cast<std::int64_t>(original.size()), say::kByteForms));
    QVERIFY2(detail.contains(app::Say(say::kBackupsTake).arg(bytes, noun)), qPrintable(detail));
    QVERIFY(ReadBytes(Data()) != original);

    w.messages.answers = {true};
    w->N8->trigger();
    QVERIFY(ReadBytes(Data()) == original);
    // The page must drop both the saved edit and the draft and show the restored text.
    QCOMPARE(w->PersMemo1->toPlainText(), shown);
    QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Восстановлено: 1 архив"));
    QCOMPARE(StoreContent().size(), std::size_t{1});  // the backup stays
  }

  // An import writes archives without going through a page's save button, and it must keep the
  // original all the same.
  void aTranslationKeepsTheOriginalOfTheArchiveItWrites() {
    Window w(Window::Given(Q(game->path())));
    auto texts = po::ReadGameTexts(game->path());
    QVERIFY(texts.ok());
    std::string catalogue = po::ExportCatalogue(*texts, [](std::size_t) { return std::string("limit"); });
    // Finds the biography's entry first, then the first empty msgstr after it; searching from the
    // start could hit another entry.
    const std::size_t at = catalogue.find("msgstr \"\"", catalogue.find("msgctxt \"merc/1/bio\""));
    QVERIFY(at != std::string::npos);
    // 9 is the length of msgstr "": six letters, a space and two quotes.
    catalogue.replace(at, 9, "msgstr \"Перевод\"");
    windowtest::WriteBytes(game->path() / "t.po", Bytes(catalogue.begin(), catalogue.end()));
    w.dialogs.Then({Q(game->path() / "t.po")});
    w->N5ImportTexts->trigger();
    QVERIFY(ReadBytes(Data()) != original);
    const std::vector<base::Backup> kept = StoreContent();
    QCOMPARE(kept.size(), std::size_t{1});
    QVERIFY(ReadBytes(kept[0].copy) == original);
  }

  void deletingEmptiesTheStoreAfterItsQuestion() {
    Window w(Window::Given(Q(game->path())));
    // With an empty store there is nothing to confirm: a message is shown and no question is
    // asked.
    w->N9->trigger();
    QCOMPARE(w.messages.shown, QStringList{app::Say(say::kNoBackups)});
    QVERIFY(SaveBiography(w, QStringLiteral("Правка")));
    w.messages.answers = {false};
    w->N9->trigger();
    QCOMPARE(w.messages.asked.back(), app::Say(say::kConfirmDeleteBackups));
    QCOMPARE(StoreContent().size(), std::size_t{1});
    w.messages.answers = {true};
    w->N9->trigger();
    QVERIFY(StoreContent().empty());
    QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Удалено: 1 резервная копия"));
    // The edit stays: deleting takes away the way back, not the change itself.
    QVERIFY2(ReadBytes(Data()) != original, "deleting a backup touched its archive");
  }

 private:
  std::filesystem::path Data() const { return game->path() / "Data" / "Binarydata.slf"; }

  static QString SelectFirstMercenary(Window& w) {
    // An existing selection is left alone, because choosing an item makes the page read its texts
    // and would lose what a test has typed.
    if (w->PersList->selectedItems().isEmpty()) {
      for (QTreeWidgetItemIterator it(w->PersList); *it; ++it) {
        // Items with children are groups; the first one without any is a mercenary.
        if ((*it)->childCount() > 0) continue;
        w->PersList->setCurrentItem(*it);
        break;
      }
    }
    return w->PersMemo1->toPlainText();
  }

  // The first mercenary's biography written through the page; true when it was saved.
  static bool SaveBiography(Window& w, const QString& text) {
    SelectFirstMercenary(w);
    w->PersMemo1->setPlainText(text);
    w->PersApplyButton3Click();
    // The status bar names what was saved, so the text is compared by its start. A save the user
    // refused does not set this message, and the result is false.
    return w->statusBar()->currentMessage().startsWith(app::Say(say::kSavedWhat).arg(app::Say(say::kBiographyWord)));
  }

  std::unique_ptr<windowtest::TempFolder> game;
  Bytes original;
};

QTEST_MAIN(OriginalsTest)
#include "originals_test.moc"
