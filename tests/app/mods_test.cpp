// The "Игра" menu's mod items on demo game folders: the changes saved as a mod, installed on
// another game only when nothing clashes, and taken off again.
#include <QFile>
#include <QStatusBar>
#include <QtTest>

#include <algorithm>

#include "base/backup.h"
#include "demo/demo.h"
#include "mod/members.h"
#include "mod/mod_file.h"
#include "po/translation.h"
#include "slf/backup.h"
#include "slf/rewrite.h"
#include "window_fixture.h"

using windowtest::Window;

namespace {

// Paths inside a game folder, used to compare two folders archive by archive. The mod changes
// members of the first two; Bigitems.slf is listed to show that an archive the mod does not name
// stays equal too.
const char* const kArchives[] = {"Data/Binarydata.slf", "Data/Faces.slf", "Data/Bigitems.slf"};

// The four folders have fixed roles: game carries the changes and is what the mod is saved from,
// fresh receives it, pristine stays as written and serves as the reference after removal, and
// other holds a clashing text. Qt Test calls init before each test, so every test starts from
// these states.
class ModTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    for (const char* game : {"game", "fresh", "pristine", "other"}) {
      const base::Status st = demo::WriteDemoGame(folder / game);
      QVERIFY2(st.ok(), st.Describe().c_str());
    }
    // The changes of the game the mod is made of: a portrait and a biography.
    const base::BackupStore store(folder / "store");
    const auto faces = folder / "game" / "Data" / "Faces.slf";
    // The original has to be kept before ReplaceInSlf runs; a copy taken later would already hold
    // the new portrait and show no difference.
    QVERIFY(slf::KeepOriginal(store, faces).ok());
    // Another mercenary's portrait, so that the page can show it.
    auto opened = slf::Archive::Open(faces);
    QVERIFY(opened.ok());
    auto portrait = mod::MemberBytes(*opened, opened->Entry(*opened->Find("BIGFACES\\37.sti")));
    QVERIFY(portrait.ok());
    // Closed before ReplaceInSlf rewrites the file at the same path. The portrait's bytes are
    // still used after this.
    QVERIFY(opened->Close().ok());
    QVERIFY(slf::ReplaceInSlf("BIGFACES\\02.sti", slf::MemberContent(*portrait), faces).ok());
    QVERIFY(slf::KeepOriginal(store, folder / "game" / "Data" / "Binarydata.slf").ok());
    QVERIFY(po::ApplyTranslations(folder / "game", {{po::FindTextField("merc/1/bio"), "New bio"}}).ok());
    // The other game's biography is its own: the mod clashes there.
    QVERIFY(po::ApplyTranslations(folder / "other", {{po::FindTextField("merc/1/bio"), "Other bio"}}).ok());
  }
  // Each window has a store of its own; the one that saves the mod takes the game's.
  void UseGameStore() { qputenv("K2_BACKUP_DIR", QFile::encodeName(windowtest::Q(folder / "store"))); }

  // One mod file travels through the whole test: saved from game, installed on fresh, kept after a
  // No, then removed after a Yes. Each window lives in its own block, so the first is gone before
  // the second opens.
  void aModIsSavedInstalledAndRemoved() {
    const auto file = folder / "a.k2mod";
    {
      Window w(Window::Given(windowtest::Q(folder / "game")));
      // Comes after the window is made, because a window brings its own store; from here the save
      // finds the originals that init kept.
      UseGameStore();
      // Prepared replies are set before the action is triggered: the two texts answer the title
      // and author prompts in that order, the true answers the confirmation, and the dialog
      // returns the file.
      w.messages.texts = {QStringLiteral("Портреты"), QStringLiteral("Автор")};
      w.messages.answers = {true};
      w.dialogs.Then({windowtest::Q(file)});
      w->N5SaveMod->trigger();
      // Text prompts and yes/no questions land in the same list, so this fixes their order as well
      // as their wording.
      QCOMPARE(w.messages.asked, (QStringList{QStringLiteral("Название мода:"), QStringLiteral("Автор мода:"),
                                              QStringLiteral("Сохранить эти изменения как мод?")}));
      QCOMPARE(w.messages.details.back(), QStringLiteral("Data\\Binarydata.slf: merc/1/bio: текст изменён\n"
                                                         "Data\\Faces.slf: BIGFACES\\02.sti: заменён"));
      QCOMPARE(w.dialogs.runs[0].defaultExt, QStringLiteral("k2mod"));
      auto read = mod::ReadModFile(file);
      QVERIFY2(read.ok(), read.status().Describe().c_str());
      // The title is stored in code page 1251, one byte a letter: the eight letters of "Портреты"
      // become cf ee f0 f2 f0 e5 f2 fb.
      QCOMPARE(read->titleCp1251, std::string("\xcf\xee\xf0\xf2\xf0\xe5\xf2\xfb"));
    }
    {
      Window w(Window::Given(windowtest::Q(folder / "fresh")));
      // The changed biography belongs to this mercenary. Selecting it before the install means the
      // page already shows the old text and has to be read again to pass the check below.
      w->PersList->setCurrentItem(w->PersList->topLevelItem(0)->child(0));  // tree index 1
      w.messages.answers = {true};
      w.dialogs.Then({windowtest::Q(file)});
      w->N5InstallMod->trigger();
      QCOMPARE(w.messages.asked, QStringList{QStringLiteral("Установить мод с этими изменениями?")});
      // Installing must give the same bytes as the edited game, not just the same texts and
      // pictures.
      for (const char* archive : kArchives)
        QVERIFY(windowtest::ReadBytes(folder / "fresh" / archive) == windowtest::ReadBytes(folder / "game" / archive));
      // The page shows what the archive holds now.
      QCOMPARE(w->PersMemo1->toPlainText(), QStringLiteral("New bio"));
      // Two changes: the biography and the portrait.
      QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Мод установлен. Изменений: 2"));

      // Removal takes the mod file from a dialog too, so each attempt needs its own prepared path.
      w.dialogs.Then({windowtest::Q(file)});
      w.messages.answers = {false};
      w->N5RemoveMod->trigger();
      // No: the mod stays on.
      for (const char* archive : kArchives)
        QVERIFY(windowtest::ReadBytes(folder / "fresh" / archive) == windowtest::ReadBytes(folder / "game" / archive));

      w.dialogs.Then({windowtest::Q(file)});
      w.messages.answers = {true};
      w->N5RemoveMod->trigger();
      QCOMPARE(w.messages.asked.back(), QStringLiteral("Удалить мод и вернуть всё, что он изменил, как было до него?"));
      QCOMPARE(w.messages.details.back(), QStringLiteral("Data\\Binarydata.slf: merc/1/bio: текст изменён\n"
                                                         "Data\\Faces.slf: BIGFACES\\02.sti: заменён"));
      // Nothing but the questions was shown.
      QCOMPARE(w.messages.shown, w.messages.asked);
      // The fresh folder was changed by the install, so the untouched pristine copy stands for its
      // former state.
      for (const char* archive : kArchives)
        QVERIFY(windowtest::ReadBytes(folder / "fresh" / archive) ==
                windowtest::ReadBytes(folder / "pristine" / archive));
      // Only the four letters that open the demo biography are compared, enough to tell it from
      // "New bio".
      QCOMPARE(w->PersMemo1->toPlainText().left(4), QStringLiteral("Рысь"));
      QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Мод удалён."));
    }
  }

  // What the pages hold but the archives do not yet is settled first, or the mod would lack it.
  void anEditNotYetWrittenIsAskedAboutBeforeTheModIsMade() {
    const auto file = folder / "a.k2mod";
    Window w(Window::Given(windowtest::Q(folder / "game")));
    UseGameStore();
    // Not the mercenary init changed, so a merc/2/bio entry in the mod can only come from the text
    // typed below.
    w->PersList->setCurrentItem(w->PersList->topLevelItem(0)->child(1));  // tree index 2
    w->PersMemo1->setPlainText(QStringLiteral("Unsaved bio"));
    w.messages.saveAnswers.push_back(app::Messages::SaveAnswer::Save);
    // An empty title and author are accepted: the mod is still written.
    w.messages.texts = {QString(), QString()};
    w.messages.answers = {true};
    w.dialogs.Then({windowtest::Q(file)});
    w->N5SaveMod->trigger();
    // The save question must come first, since answering it puts the page's text into the archive
    // that the mod is made from.
    QCOMPARE(w.messages.asked.front(), QStringLiteral("Сохранить изменения?"));
    QVERIFY2(w.messages.details.back().contains(QStringLiteral("merc/2/bio")), qPrintable(w.messages.details.back()));
    auto read = mod::ReadModFile(file);
    QVERIFY2(read.ok(), read.status().Describe().c_str());
    // Searched by target because the mod also holds the two changes from init, and their order is
    // not part of this test.
    const auto text = std::find_if(read->changes.begin(), read->changes.end(),
                                   [](const mod::Change& c) { return c.target == "merc/2/bio"; });
    QVERIFY(text != read->changes.end());
    QCOMPARE(text->textCp1251, std::string("Unsaved bio"));
  }

  // The mod expects the demo biography, but init gave the other game a different one. That one
  // clash stops the whole install, although the portrait alone would fit.
  void aModThatClashesIsListedAndNotInstalled() {
    const auto file = folder / "a.k2mod";
    {
      Window w(Window::Given(windowtest::Q(folder / "game")));
      UseGameStore();
      w.messages.texts = {QString(), QString()};
      w.messages.answers = {true};
      w.dialogs.Then({windowtest::Q(file)});
      w->N5SaveMod->trigger();
    }
    // Read before the window opens, so anything the window writes would show in the last
    // comparison.
    const windowtest::Bytes before = windowtest::ReadBytes(folder / "other" / "Data" / "Binarydata.slf");
    Window w(Window::Given(windowtest::Q(folder / "other")));
    w.dialogs.Then({windowtest::Q(file)});
    w->N5InstallMod->trigger();
    // The refusal is the only thing shown: no confirmation is asked for a mod that cannot be
    // installed, so no answer is prepared either.
    QCOMPARE(w.messages.shown, QStringList{QStringLiteral("Мод не подходит к игре, ничего не записано")});
    // The clash, then every change of the mod.
    QCOMPARE(w.messages.details[0], QStringLiteral("Data\\Binarydata.slf: merc/1/bio: в игре не то, что мод ожидает\n\n"
                                                   "Изменения мода:\n"
                                                   "Data\\Binarydata.slf: merc/1/bio: текст изменён\n"
                                                   "Data\\Faces.slf: BIGFACES\\02.sti: заменён"));
    QVERIFY(windowtest::ReadBytes(folder / "other" / "Data" / "Binarydata.slf") == before);
  }

 private:
  // Lives as long as the test object, so the tests share it; init writes the four games into it
  // again before each one.
  windowtest::TempFolder folder;
};

}  // namespace

// Makes main, which runs the private slots. The class is declared in a source file, so its moc
// output has to be included below.
QTEST_MAIN(ModTest)
#include "mods_test.moc"
