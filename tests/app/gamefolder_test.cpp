// Finding the game: --game-dir, the folder chosen before, the Wine prefix (whose system.reg
// and dosdevices tests/base/wine_registry_test.cpp reads closer).

#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTreeWidget>

#include <cstdlib>

#include "app/real_path.h"
#include "app/settings.h"
#include "support/archive_builder.h"
#include "window_fixture.h"

using namespace windowtest;
namespace fs = std::filesystem;

namespace {

const char* const kNotFound = "Невозможно найти игру на Вашем компьютере. Возможно, она была перемещена или удалена.";

// A system.reg as Wine writes one: names relative to HKLM, backslashes doubled.
QString Reg(const QString& body) {
  return QStringLiteral("WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n") + body;
}

void WriteText(const fs::path& path, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  WriteBytes(path, Bytes(utf8.begin(), utf8.end()));
}

// A folder the window takes for the game's: its Data folder holds one of the archives.
void MakeGameFolder(const fs::path& folder, const std::string& archive = "Data/Faces.slf") {
  WriteBytes(folder / archive, testsupport::ArchiveBuilder().Build());
}

QString NoArchives(const fs::path& data) {
  return QStringLiteral(
             "В папке «%1» нет архивов игры (Binarydata.slf, Faces.slf, Bigitems.slf). Выберите папку, "
             "в которую установлена игра.")
      .arg(QDir::toNativeSeparators(Q(data)));
}

}  // namespace

class GameFolderTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The settings live in a folder of the tests' own (own_home.cpp), never the user's.
    QSettings(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/k2editor.ini",
              QSettings::IniFormat)
        .clear();
  }

  void WinePrefixEndToEnd() {
    TempFolder prefix;
    fs::create_directories(prefix / "drive_c/Игры/K2");
    fs::create_directories(prefix / "dosdevices");
    if (!testsupport::MakeSymlink("../drive_c", prefix / "dosdevices/c:", true)) QSKIP("no symbolic links here");
    WriteText(prefix / "system.reg", Reg("[Software\\\\Wow6432Node\\\\Halvstad Ltd.\\\\Korvath 2 Brevannic] 1\n"
                                         "\"Path\"=\"C:\\\\\\x418\\x433\\x440\\x44b\\\\K2\"\n"));
    const app::GameFolder game = app::GameFolderFromWine(prefix.path());
    QCOMPARE(game.state, app::GameFolder::State::Found);
    QCOMPARE(game.path, Q(fs::canonical(prefix / "drive_c/Игры/K2")));

    TempFolder empty;
    QCOMPARE(app::GameFolderFromWine(empty.path()).state, app::GameFolder::State::KeyMissing);

    WriteText(prefix / "system.reg", Reg("[Software\\\\Halvstad Ltd.\\\\Korvath 2 Brevannic] 1\n\"Path\"=hex:43,00\n"));
    QCOMPARE(app::GameFolderFromWine(prefix.path()).state, app::GameFolder::State::ValueNotString);

    WriteText(prefix / "system.reg", Reg("[Software\\\\Halvstad Ltd.\\\\Korvath 2 Brevannic] 1\n"));
    const app::GameFolder noValue = app::GameFolderFromWine(prefix.path());
    QCOMPARE(noValue.state, app::GameFolder::State::Found);
    QCOMPARE(noValue.path, QString());
  }

  void CommandLineAndWhatTheWindowSays() {
    TempFolder prefix;  // a prefix that does not know the game
    WriteText(prefix / "system.reg", Reg("[Software\\\\Other] 1\n"));
    qputenv("WINEPREFIX", QByteArray::fromStdString(prefix.path().string()));

    TempFolder gameDir;
    MakeGameFolder(gameDir.path());
    const app::GameFolder given = app::LookUpGameFolder({"k2editor", "--game-dir", Q(gameDir.path())});
    QCOMPARE(given.state, app::GameFolder::State::Given);
    QCOMPARE(given.path, Q(gameDir.path()));
    Window onGiven(given);
    QCOMPARE(onGiven.messages.shown, QStringList());
    QCOMPARE(onGiven->GamePath, Q(gameDir.path()));

    const app::GameFolder looked = app::LookUpGameFolder({"k2editor"});
    QCOMPARE(looked.state, app::GameFolder::State::KeyMissing);
    Window onMissing(looked);
    QCOMPARE(onMissing.messages.shown, QStringList{kNotFound});
    QCOMPARE(onMissing->GamePath, QString());

    app::GameFolder odd;
    odd.state = app::GameFolder::State::ValueNotString;
    // A value that is not a string ends the construction: main() shows why and ends.
    try {
      Window onOdd(odd);
      QFAIL("the window was built on a registry value that is not a string");
    } catch (const std::runtime_error& e) {
      QVERIFY(QString::fromUtf8(e.what()).contains("Path"));
    }
    qunsetenv("WINEPREFIX");
  }

  // --game-dir first, then the folder chosen in the window while it still exists, then
  // the registry; the box of a missing game only when none of them gives a folder.
  void SourcesInTheirOrder() {
#ifdef _WIN32
    QSKIP("the registry stands in this order through a Wine prefix, which only a build off Windows reads");
#endif
    TempFolder prefix;
    MakeGameFolder(prefix / "drive_c/K2");
    fs::create_directories(prefix / "dosdevices");
    if (!testsupport::MakeSymlink("../drive_c", prefix / "dosdevices/c:", true)) QSKIP("no symbolic links here");
    WriteText(prefix / "system.reg",
              Reg("[Software\\\\Halvstad Ltd.\\\\Korvath 2 Brevannic] 1\n\"Path\"=\"C:\\\\K2\"\n"));
    qputenv("WINEPREFIX", QByteArray::fromStdString(prefix.path().string()));
    TempFolder given;
    TempFolder chosen;
    MakeGameFolder(given.path());
    MakeGameFolder(chosen.path());
    const QString registry = Q(fs::canonical(prefix / "drive_c/K2"));

    QCOMPARE(app::LookUpGameFolder({"k2editor"}).path, registry);
    app::RememberGameFolder(Q(chosen.path()));
    QCOMPARE(app::RememberedGameFolder(), std::optional<QString>(Q(chosen.path())));
    const app::GameFolder remembered = app::LookUpGameFolder({"k2editor"});
    QCOMPARE(remembered.state, app::GameFolder::State::Remembered);
    QCOMPARE(remembered.path, Q(chosen.path()));
    QCOMPARE(app::LookUpGameFolder({"k2editor", "--game-dir", Q(given.path())}).path, Q(given.path()));

    // A remembered folder that is gone gives way to the registry, and without the game's
    // key there the window says so once.
    app::RememberGameFolder(Q(chosen.path() / "gone"));
    QCOMPARE(app::LookUpGameFolder({"k2editor"}).path, registry);
    WriteText(prefix / "system.reg", Reg("[Software\\\\Other] 1\n"));
    const app::GameFolder none = app::LookUpGameFolder({"k2editor"});
    QCOMPARE(none.state, app::GameFolder::State::KeyMissing);
    Window w(none);
    QCOMPARE(w.messages.shown, QStringList{kNotFound});
    qunsetenv("WINEPREFIX");
    app::RememberGameFolder(QString());
  }

  // Without a folder the content pages are disabled and the status bar offers the choice;
  // choosing one sets GamePath, remembers it, and starts both pages afresh.
  void ChoosingTheFolderInTheWindow() {
    app::GameFolder missing;
    missing.state = app::GameFolder::State::KeyMissing;
    Window w(missing);
    w->show();
    QVERIFY(!w->PersPage->isEnabled());
    QVERIFY(!w->WeaponPage->isEnabled());
    QVERIFY(w->StiPage->isEnabled() && w->SlfPage->isEnabled());
    QVERIFY(w->StatusChooseFolder->isVisible());
    QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Папка игры не выбрана: наемники и оружие недоступны."));
    // A click on a mercenary does nothing at all: no box per read.
    QTreeWidgetItem* lynx = w->PersList->topLevelItem(0)->child(0);
    w->PersList->expandAll();
    QTest::mouseClick(w->PersList->viewport(), Qt::LeftButton, {}, w->PersList->visualItemRect(lynx).center());
    QCOMPARE(w.messages.shown, QStringList{kNotFound});
    QVERIFY(w->PersList->selectedItems().isEmpty());

    TempFolder first;
    MakeGameFolder(first.path());
    w.dialogs.folders.push_back(Q(first.path()));
    w->StatusChooseFolder->click();
    QCOMPARE(w.dialogs.folderCaptions, QStringList{QStringLiteral("Выбрать папку игры…")});
    QCOMPARE(w->GamePath, Q(first.path()));
    QVERIFY(w->PersPage->isEnabled() && w->WeaponPage->isEnabled());
    QVERIFY(!w->StatusChooseFolder->isVisible());
    QCOMPARE(app::RememberedGameFolder(), std::optional<QString>(Q(first.path())));

    // Entries chosen on the first folder are forgotten on the next.
    w->PersList->setCurrentItem(lynx);
    w->WeaponList->setCurrentItem(w->WeaponList->topLevelItem(30));
    QVERIFY(!w->MercTextArchive.isEmpty() && !w->WeaponImageMember.isEmpty());
    TempFolder second;
    MakeGameFolder(second.path(), "DATA/bigitems.SLF");
    w.dialogs.folders.push_back(Q(second.path()));
    w->N6->trigger();
    QCOMPARE(w->GamePath, Q(second.path()));
    QVERIFY(w->PersList->selectedItems().isEmpty() && w->WeaponList->selectedItems().isEmpty());
    QCOMPARE(w->MercTextArchive, QString());
    QCOMPARE(w->MercFaceMembers[0], QString());
    QCOMPARE(w->MercBioOffset, 0);
    QCOMPARE(w->WeaponImageMember, QString());
    QCOMPARE(w->WeaponDescOffset, 0);
    QCOMPARE(w->PersEdit1->text(), QString());

    // A cancelled choice changes nothing.
    w->N6->trigger();
    QCOMPARE(w->GamePath, Q(second.path()));
    app::RememberGameFolder(QString());
  }

  // A folder whose Data folder holds none of the game's archives is refused with one box
  // naming the Data folder; its Data folder, chosen by a slip, gives the folder above it.
  void ChoosingAFolderWithoutTheGame() {
    TempFolder game;
    MakeGameFolder(game.path(), "data/BINARYDATA.SLF");
    Window w(Window::Given(Q(game.path())));
    w->show();
    QVERIFY(w->PersPage->isEnabled());

    TempFolder elsewhere;
    fs::create_directories(elsewhere / "Data");
    WriteBytes(elsewhere / "Data/Other.slf", Bytes{1});  // an archive, but not one the pages read
    struct Case {
      const char* what;
      fs::path chosen;
      fs::path dataShown;
    };
    const Case refused[] = {
        {"an empty Data folder", elsewhere.path(), elsewhere / "Data"},
        {"the game's parent", game.path().parent_path(), game.path().parent_path() / "Data"},
        {"a Data folder whose parent is not the game", elsewhere / "Data", elsewhere / "Data/Data"},
    };
    for (const Case& c : refused) {
      w.messages.shown.clear();
      w.dialogs.folders.push_back(Q(c.chosen));
      w->N6->trigger();
      QVERIFY2(w.messages.shown == QStringList{NoArchives(c.dataShown)}, c.what);
      QVERIFY2(w->GamePath == Q(game.path()), c.what);
      QVERIFY2(w->PersPage->isEnabled(), c.what);
    }

    TempFolder other;
    MakeGameFolder(other.path(), "data/Faces.slf");
    w.messages.shown.clear();
    w.dialogs.folders.push_back(Q(other / "data"));
    w->N6->trigger();
    QCOMPARE(w.messages.shown, QStringList());
    QCOMPARE(w->GamePath, Q(other.path()));
    QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Выбрана папка Data, папка игры — та, что над ней: ") +
                                                   QDir::toNativeSeparators(Q(other.path())));
    QCOMPARE(app::RememberedGameFolder(), std::optional<QString>(Q(other.path())));
    app::RememberGameFolder(QString());
  }

  // At start a given, remembered or registry folder without the game: one box, the pages as
  // with no folder, and no box on a click. A remembered one gives way to the registry first.
  void StartingOnAFolderWithoutTheGame() {
    TempFolder empty;
    const app::GameFolder given = app::LookUpGameFolder({"k2editor", "--game-dir", Q(empty.path())});
    QVERIFY(given.lacksArchives);
    Window w(given);
    w->show();
    QCOMPARE(w.messages.shown, QStringList{NoArchives(empty / "Data")});
    QCOMPARE(w->GamePath, Q(empty.path()));  // kept as given
    QVERIFY(!w->PersPage->isEnabled() && !w->WeaponPage->isEnabled());
    QVERIFY(w->StatusChooseFolder->isVisible());
    QTreeWidgetItem* lynx = w->PersList->topLevelItem(0)->child(0);
    w->PersList->expandAll();
    QTest::mouseClick(w->PersList->viewport(), Qt::LeftButton, {}, w->PersList->visualItemRect(lynx).center());
    QCOMPARE(w.messages.shown.size(), 1);
    // The game menu's actions on the game's texts wait for a folder too, and say so below.
    w.messages.texts = {QStringLiteral("мод"), QStringLiteral("автор")};
    for (QAction* action : {w->N5ExportTexts, w->N5ImportTexts, w->N5SaveMod, w->N5InstallMod, w->N5RemoveMod}) {
      w->statusBar()->clearMessage();
      action->trigger();
      QVERIFY2(
          w->statusBar()->currentMessage() == QStringLiteral("Папка игры не выбрана: наемники и оружие недоступны."),
          qPrintable(action->text()));
    }
    w->N5Find->trigger();
    auto* findText = w->findChild<QLineEdit*>(QStringLiteral("FindText"));
    QVERIFY(findText != nullptr);
    findText->setText(QStringLiteral("Рысь"));
    emit findText->returnPressed();
    QCOMPARE(w.messages.shown.size(), 1);
    QCOMPARE(w.dialogs.runs.size(), std::size_t{0});

#ifndef _WIN32
    TempFolder prefix;
    fs::create_directories(prefix / "drive_c/K2");
    fs::create_directories(prefix / "dosdevices");
    if (!testsupport::MakeSymlink("../drive_c", prefix / "dosdevices/c:", true)) QSKIP("no symbolic links here");
    WriteText(prefix / "system.reg",
              Reg("[Software\\\\Halvstad Ltd.\\\\Korvath 2 Brevannic] 1\n\"Path\"=\"C:\\\\K2\"\n"));
    qputenv("WINEPREFIX", QByteArray::fromStdString(prefix.path().string()));
    app::RememberGameFolder(Q(empty.path()));  // there, but without the game
    const app::GameFolder registry = app::LookUpGameFolder({"k2editor"});
    QCOMPARE(registry.state, app::GameFolder::State::Found);
    QVERIFY(registry.lacksArchives);
    MakeGameFolder(prefix / "drive_c/K2");
    const app::GameFolder found = app::LookUpGameFolder({"k2editor"});
    QCOMPARE(found.state, app::GameFolder::State::Found);
    QVERIFY(!found.lacksArchives);
    qunsetenv("WINEPREFIX");
    app::RememberGameFolder(QString());
#endif
  }

  void PagesPathsResolveInsideTheGameFolder() {
    // The pages spell "\Data\Faces.slf"; the file on disk may be "data/FACES.SLF", and a
    // game folder may end in a separator.
    TempFolder game;
    WriteBytes(game / "data/FACES.SLF", Bytes{1});
    for (const QString& root : {Q(game.path()), Q(game.path()) + "/"}) {
      Window w(Window::Given(root));
      const QString real = Q(app::RealPath(w->GamePath, w->GamePath + "\\Data\\Faces.slf"));
      QVERIFY2(SameFile(real, Q(game / "data/FACES.SLF")), qPrintable(real));
    }
  }
};

QTEST_MAIN(GameFolderTest)
#include "gamefolder_test.moc"
