// The SLF manager page: open, extract, add and delete, on archives built per test.
#include <QListWidget>
#include <QStatusBar>
#include <QtTest>

#include <algorithm>
#include <chrono>

#include "base/lock.h"
#include "form_internals.h"
#include "support/faults.h"
#include "page_fixture.h"
#include "slf/journal.h"

using namespace pagetest;
using testsupport::ArchiveBuilder;
using windowtest::ReadBytes;
using windowtest::TempFolder;
using windowtest::Window;
using windowtest::WriteBytes;

namespace {

Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Tests address these members by row, 0 to 3, so their order matters. Rows 0 and 2 share the bare
// name a.txt under different prefixes, and the contents differ in both text and length (7, 2, 8
// and 1 bytes), so a read at a wrong offset or length shows up.
ArchiveBuilder FourMembers() {
  ArchiveBuilder archive;
  archive.catalog = "Data\\";
  archive.Add("FOLDER\\a.txt", B("first a"))
      .Add("b.dat", B("BB"))
      .Add("OTHER\\a.txt", B("second a"))
      .Add("c.bin", B("C"));
  return archive;
}

// Gives the text on show, which differs from the stored name when that holds control codes. To
// check what the file itself contains, use MemberBytes or ReadBytes instead.
QStringList Listed(const Window& w) {
  QStringList names;
  for (int row = 0; row < w->SlfListBox->count(); ++row) names << w->SlfListBox->item(row)->text();
  return names;
}

// Selects rows in the order given, as a user's Ctrl+clicks do.
void SelectRows(const Window& w, const QList<int>& rows) {
  // Adds to the present selection and clears nothing, so a test that selects twice on one page has
  // to call clearSelection in between if the earlier rows must not take part.
  for (int row : rows) w->SlfListBox->item(row)->setSelected(true);
}

// An archive in a folder of its own, listed on the page.
struct Listed_ {
  // The order of the fields matters: archive is built from folder, so folder comes first, and w
  // comes last so that the window is destroyed before the two temporary folders are.
  TempFolder folder;
  std::filesystem::path archive = folder / "test.slf";
  TempFolder out;  // where the save dialog is confirmed
  Window w;
  // The dialog's answer is queued before the click, because the click runs the dialog to its end.
  // This open is dialog run 0, which is why tests look at runs.at(1) for the first dialog of their
  // own.
  explicit Listed_(const ArchiveBuilder& content = FourMembers()) {
    WriteBytes(archive, content.Build());
    w.dialogs.Then({Q(archive)});
    w->SlfOpenButtonClick();
  }
  // Selects on top of what is already selected, then confirms the save dialog with a path in out.
  // The page takes just the folder from that path; the members' own bare names become the file
  // names.
  void ExtractRows(const QList<int>& rows) {
    SelectRows(w, rows);
    w.dialogs.Then({Q(out / "typed name")});
    w->SlfExtractButtonClick();
  }
};

const char* const kStale =
    "Архив изменился с тех пор, как был показан его список. Список обновлён: выберите файлы ещё раз.";

}  // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. The tests call the page's click handlers directly and script the rest
// beforehand: dialogs.Then queues what a file dialog returns, messages.answers what a question
// gets. Afterwards messages.shown holds questions and errors together, messages.asked the
// questions alone, and messages.details the reasons below the errors. Each test builds its own
// archive and window, so none relies on another having run.
class SlfPageTest : public QObject {
  Q_OBJECT

 private slots:
  // An archive listed says so, with the count in its Russian form.
  void openingAnArchiveSaysHowManyFilesItHolds_data() {
    // The counts cover the three Russian plural forms: 1 takes the singular, 3 the form for 2 to
    // 4, and 0 and 11 the form for many. 11 is there because a rule that looked just at the last
    // digit would treat it like 1.
    QTest::addColumn<int>("members");
    QTest::addColumn<QString>("status");
    QTest::newRow("1") << 1 << U("Открыт архив test.slf: 1 файл");
    QTest::newRow("3") << 3 << U("Открыт архив test.slf: 3 файла");
    QTest::newRow("11") << 11 << U("Открыт архив test.slf: 11 файлов");
    QTest::newRow("0") << 0 << U("Открыт архив test.slf: 0 файлов");
  }
  void openingAnArchiveSaysHowManyFilesItHolds() {
    QFETCH(int, members);
    QFETCH(QString, status);
    ArchiveBuilder content;
    for (int i = 0; i < members; ++i) content.Add("m" + std::to_string(i) + ".txt", B("x"));
    Listed_ page(content);
    QCOMPARE(page.w->statusBar()->currentMessage(), status);
  }

  void openListsTheArchiveAndKeepsItsPathOnFailure() {
    TempFolder folder;
    WriteBytes(folder / "Test.SLF", FourMembers().Build());
    Window w;
    // Two paths for one dialog: notes.txt is turned down for its extension and lands in
    // run.refused, then Test.SLF is accepted. Its upper-case extension shows that the check
    // ignores letter case.
    w.dialogs.Then({Q(folder / "notes.txt"), Q(folder / "Test.SLF")});

    w->SlfOpenButtonClick();

    const windowtest::DialogRun& run = w.dialogs.runs.at(0);
    QCOMPARE(run.defaultExt, QString());
    QCOMPARE(run.filter, U("Все файлы|*.*"));
    QCOMPARE(run.refused, QStringList{Q(folder / "notes.txt")});
    QCOMPARE(w->SlfArchivePath, Q(folder / "Test.SLF"));
    QCOMPARE(Listed(w), (QStringList{"FOLDER\\a.txt", "b.dat", "OTHER\\a.txt", "c.bin"}));
    QCOMPARE(w->SlfLabel1->text(), QStringLiteral("Test.SLF"));
    QCOMPARE(w->SlfLabel2->text(), QStringLiteral("Data\\"));

    // This name passes the extension check, but no such file exists, so the failure comes from
    // opening it. The page still takes over the new path and file name, while the list, the
    // catalog label and the directory's offset and size are emptied.
    w.dialogs.Then({Q(folder / "gone.slf")});
    w->SlfOpenButtonClick();

    QCOMPARE(w->SlfArchivePath, Q(folder / "gone.slf"));
    QCOMPARE(w->SlfLabel1->text(), QStringLiteral("gone.slf"));
    QCOMPARE(w.messages.shown, QStringList{U("Невозможно открыть файл!")});
    // Nothing of the archive before stays on show; Add, Delete and Extract find no list.
    QCOMPARE(Listed(w), QStringList());
    QCOMPARE(w->SlfLabel2->text(), QString());
    QCOMPARE(w->SlfDirOffset, 0);
    QCOMPARE(w->SlfDirSize, 0);
    // With no list the Add button must not even open its dialog, so the number of dialog runs is
    // compared before and after the click.
    const std::size_t runs = w.dialogs.runs.size();
    w->SlfAddButtonClick();
    QCOMPARE(w.dialogs.runs.size(), runs);
  }

  void extractWritesTheSelectionUnderBareNamesInListOrder() {
    Listed_ page;

    // Rows 3 and 1 are c.bin and b.dat, yet the proposed name and the extraction follow the list:
    // b.dat, then c.bin. Each name in the proposed text is followed by two spaces, the last one
    // included.
    page.ExtractRows({3, 1});  // picked bottom up

    const windowtest::DialogRun& run = page.w.dialogs.runs.at(1);
    QVERIFY(run.save);
    QCOMPARE(run.filter, U("Все файлы|*.*"));
    QCOMPARE(run.presetName, QStringLiteral("b.dat  c.bin  "));
    QCOMPARE(ReadBytes(page.out / "b.dat"), B("BB"));
    QCOMPARE(ReadBytes(page.out / "c.bin"), B("C"));
    // The name confirmed in the dialog must not become a file, and nothing may land in the
    // process's current folder, which is where a bare name opened without the chosen folder would
    // go.
    QVERIFY(!std::filesystem::exists(page.out / "typed name"));
    QVERIFY(!std::filesystem::exists(std::filesystem::current_path() / "b.dat"));
    QCOMPARE(page.w.messages.shown, QStringList());
    QCOMPARE(page.w->statusBar()->currentMessage(), U("Извлечено: 2 файла"));
  }

  // A cancelled extraction keeps what it put in place, each file whole, writes nothing
  // more, and says how many.
  void cancelledExtractionKeepsTheFilesBeforeIt() {
    Listed_ page;
    std::vector<std::pair<std::int64_t, std::int64_t>> told;
    // The callback's result decides whether work goes on. It is told (1, 3) after a.txt and
    // returns true, then (2, 3) after b.dat and returns false, so c.bin is not begun and the
    // status line counts 2 files.
    windowtest::Internals(page.w).SetProgress([&](std::int64_t done, std::int64_t total) {
      told.emplace_back(done, total);
      return done < 2;
    });

    page.ExtractRows({0, 1, 3});

    QCOMPARE(ReadBytes(page.out / "a.txt"), B("first a"));
    QCOMPARE(ReadBytes(page.out / "b.dat"), B("BB"));
    QVERIFY(!std::filesystem::exists(page.out / "c.bin"));
    QCOMPARE(told, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 3}, {2, 3}}));
    QCOMPARE(page.w.messages.shown, QStringList());
    QCOMPARE(page.w->statusBar()->currentMessage(), U("Извлечение прервано. Извлечено: 2 файла"));
  }

  // A cancelled rebuild or add leaves the archive as it was and says so; nothing is asked
  // or shown in a box.
  void cancelledRebuildAndAddLeaveTheArchiveUntouched() {
    Listed_ page;
    const Bytes before = ReadBytes(page.archive);
    // Returns false as soon as at least half of the total is done, which stops both the rebuild
    // and the add partway through. The same callback stays set for both halves of this test.
    windowtest::Internals(page.w).SetProgress([](std::int64_t done, std::int64_t total) { return done * 2 < total; });
    SelectRows(page.w, {1});
    // The question must be answered yes, or the delete would end there and the cancellation during
    // the rebuild would not be reached.
    page.w.messages.answers.push_back(true);
    page.w->SlfDeleteButtonClick();
    QCOMPARE(ReadBytes(page.archive), before);
    QCOMPARE(Listed(page.w).size(), 4);
    QCOMPARE(page.w->statusBar()->currentMessage(), U("Отменено: архив не изменён"));

    WriteBytes(page.out / "new.txt", Bytes(4000, 7));
    page.w.dialogs.Then({Q(page.out / "new.txt")});
    page.w->SlfAddButtonClick();
    QCOMPARE(ReadBytes(page.archive), before);
    QCOMPARE(page.w->statusBar()->currentMessage(), U("Отменено: архив не изменён"));
    QCOMPARE(page.w.messages.shown, QStringList{U("Удалить из архива файл «b.dat»?")});
    // The file to add lies in out, a separate folder, so test.slf is the one entry allowed here.
    // Anything else would be a leftover of the two cancelled operations.
    for (const auto& entry : std::filesystem::directory_iterator(page.folder.path())) {
      QCOMPARE(Q(entry.path().filename()), QStringLiteral("test.slf"));  // no work file or journal left
    }
  }

  // A refusal names its reason below the sentence the page gives for it.
  void refusalsSayWhyBelowTheirSentence() {
    Listed_ page;
    // A name longer than 255 bytes cannot be stored.
    WriteBytes(page.out / "new.txt", B("new"));
    // The prefix is 250 letters and a backslash, 251 bytes, and new.txt adds 7, so the full name
    // comes to 258 bytes, 3 over the limit. The limit applies to prefix and file name together.
    page.w->SlfEdit->setText(QString(250, 'p') + '\\');
    page.w.dialogs.Then({Q(page.out / "new.txt")});
    page.w->SlfAddButtonClick();
    QCOMPARE(page.w.messages.shown, QStringList{U("Невозможно добавить в архив!")});
    QCOMPARE(page.w.messages.details, QStringList{U("Имя файла в архиве длиннее 255 байт")});

    // An archive marked read-only is not rebuilt.
    const Bytes before = ReadBytes(page.archive);
    std::filesystem::permissions(page.archive, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    page.w.messages.shown.clear();
    page.w.messages.details.clear();
    SelectRows(page.w, {1});
    page.w.messages.answers.push_back(true);
    page.w->SlfDeleteButtonClick();
    // The write permission comes back before the comparisons, because a failing QCOMPARE returns
    // from the method at once and would leave a read-only file for the temporary folder to remove.
    std::filesystem::permissions(page.archive, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    QCOMPARE(page.w.messages.shown,
             (QStringList{U("Удалить из архива файл «b.dat»?"), U("Невозможно модифицировать файл!")}));
    // Only the last entry is compared, since the question asked before the refusal goes through
    // the same message record.
    QCOMPARE(page.w.messages.details.back(), U("Файл доступен только для чтения"));
    QCOMPARE(ReadBytes(page.archive), before);

    // A full disk while extracting.
    page.w.messages.shown.clear();
    page.w.messages.details.clear();
    page.w->SlfListBox->clearSelection();
    // The fault is armed just before the extraction, after the test's own files are written, and
    // reset before the comparisons, so a failing check cannot leave it armed for the tests that
    // follow. No partly written b.dat may remain.
    faults::FailAt(faults::Op::Write, 1);
    page.ExtractRows({1});
    faults::Reset();
    QCOMPARE(page.w.messages.shown, QStringList{U("Невозможно сохранить файл!")});
    QCOMPARE(page.w.messages.details, QStringList{U("На диске нет места")});
    QVERIFY(!std::filesystem::exists(page.out / "b.dat"));
  }

  void twoMembersOfOneBareNameLeaveTheLaterOne() {
    Listed_ page;
    // Picked as 2 then 0 but extracted in list order, so FOLDER\a.txt is written first and
    // OTHER\a.txt replaces it. Two members go out, but the status line says 1 because one file is
    // left on disk.
    page.ExtractRows({2, 0});
    QCOMPARE(page.w.dialogs.runs.at(1).presetName, QStringLiteral("a.txt  a.txt  "));
    QCOMPARE(ReadBytes(page.out / "a.txt"), B("second a"));
    QCOMPARE(page.w->statusBar()->currentMessage(), U("Извлечено: 1 файл"));  // the files on disk
  }

  void nothingSelectedOrCancelledWritesNothing() {
    Listed_ page;
    page.w->SlfExtractButtonClick();
    QCOMPARE(page.w.dialogs.runs.size(), std::size_t{1});  // only the open: no save dialog

    SelectRows(page.w, {1});
    // A cancelled save dialog still counts as a run, so the total rises from 1 to 2, while the
    // folder stays empty and no message appears.
    page.w.dialogs.ThenCancel();
    page.w->SlfExtractButtonClick();
    QCOMPARE(page.w.dialogs.runs.size(), std::size_t{2});
    QVERIFY(std::filesystem::is_empty(page.out.path()));
    QCOMPARE(page.w.messages.shown, QStringList());
  }

  void extractReadsTheDirectoryAsTheFileHoldsItNow() {
    Listed_ page;
    // Another page gives the first member a new, longer content: every member moves.
    TempFolder source;
    WriteBytes(source / "long.bin", Bytes(5000, 0x77));
    // The archive changes behind the page's back, but the names in each row stay the same, so the
    // shown list still holds and extraction must go ahead. The first member grows from 7 to 5000
    // bytes; offsets remembered from the first listing would give wrong bytes for both a.txt and
    // c.bin.
    page.w->ReplaceInSlf("FOLDER\\a.txt", Q(source / "long.bin"), Q(page.archive));

    page.ExtractRows({0, 3});

    QCOMPARE(ReadBytes(page.out / "a.txt"), Bytes(5000, 0x77));
    QCOMPARE(ReadBytes(page.out / "c.bin"), B("C"));
    QCOMPARE(page.w.messages.shown, QStringList());
  }

  void staleListIsRelistedInsteadOfExtractingOtherBytes() {
    Listed_ page;
    // The page still shows b.dat in row 1, while the file now has OTHER\a.txt there. Unlike a
    // change of content alone, this mismatch of names must stop the extraction and refresh the
    // list, or the user would get a different member than the one picked.
    page.w->DeleteFromSlf(Q(page.archive), {"b.dat"});  // not relisted: row 1 now holds another member

    page.ExtractRows({1});

    QCOMPARE(page.w.messages.shown, QStringList{QString::fromUtf8(kStale)});
    QVERIFY(std::filesystem::is_empty(page.out.path()));
    QCOMPARE(Listed(page.w), (QStringList{"FOLDER\\a.txt", "OTHER\\a.txt", "c.bin"}));
  }

  // The bare name is what follows the last backslash, slash or colon, so "C:x.txt" is written as
  // x.txt. What remains is refused when it is empty, a dot or two dots, a device name even with an
  // extension (nul.txt), or a name Windows cannot hold. The tests expect the same refusals on each
  // platform.
  void bareNamesStayInTheChosenFolder_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("written");  // empty: refused
    QTest::newRow("slash is a separator") << "dir/evil.txt"
                                          << "evil.txt";
    QTest::newRow("colon is a separator") << "C:x.txt"
                                          << "x.txt";
    QTest::newRow("..") << "SUB\\.."
                        << "";
    QTest::newRow(".") << "SUB/."
                       << "";
    QTest::newRow("empty") << "TRAIL\\"
                           << "";
    QTest::newRow("a device name") << "SUB\\nul.txt"
                                   << "";
    QTest::newRow("a character Windows cannot hold") << "what?.txt"
                                                     << "";
    QTest::newRow("a trailing dot") << "SUB\\name."
                                    << "";
  }
  void bareNamesStayInTheChosenFolder() {
    QFETCH(QString, member);
    QFETCH(QString, written);
    ArchiveBuilder archive;
    archive.Add(member.toStdString(), B("payload"));
    Listed_ page(archive);

    page.ExtractRows({0});

    if (written.isEmpty()) {
      QCOMPARE(page.w.messages.shown, QStringList{U("Невозможно сохранить файл!")});
      QVERIFY(std::filesystem::is_empty(page.out.path()));
    } else {
      QCOMPARE(page.w.messages.shown, QStringList());
      QCOMPARE(ReadBytes(page.out / written.toStdString()), B("payload"));
    }
  }

  void unreadableArchiveWritesNothing() {
    Listed_ page;
    // The file goes after it was listed, so the selection still looks valid on the page. This must
    // be told as a failure to read, not as a changed list or a failure to save.
    std::filesystem::remove(page.archive);
    page.ExtractRows({1});
    QCOMPARE(page.w.messages.shown, QStringList{U("Невозможно прочитать файл")});
    QVERIFY(std::filesystem::is_empty(page.out.path()));
  }

  // The second of three members fails in two ways: a folder already has its name, or its bare name
  // is refused. In both cases row 0 stays on disk, the error is shown once, and row 2 is not
  // tried.
  void outputThatCannotBeCreatedStopsAndKeepsTheEarlierFiles_data() {
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("folderInTheWay");
    QTest::newRow("a folder of its name") << "b.dat" << true;
    QTest::newRow("a bare name that leaves the folder") << "SUB\\.." << false;
  }
  void outputThatCannotBeCreatedStopsAndKeepsTheEarlierFiles() {
    QFETCH(QString, second);
    QFETCH(bool, folderInTheWay);
    ArchiveBuilder archive;
    archive.Add("FOLDER\\a.txt", B("first a")).Add(second.toStdString(), B("BB")).Add("c.bin", B("C"));
    Listed_ page(archive);
    // The folder has to be made after the page exists, since out belongs to it.
    if (folderInTheWay) std::filesystem::create_directory(page.out / "b.dat");

    page.ExtractRows({0, 1, 2});

    QCOMPARE(page.w.messages.shown, QStringList{U("Невозможно сохранить файл!")});
    QCOMPARE(ReadBytes(page.out / "a.txt"), B("first a"));
    QVERIFY(!std::filesystem::exists(page.out / "c.bin"));
  }

  void add_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");  // empty: added
    QTest::addColumn<QString>("stored");
    QTest::newRow("into a subfolder") << "SUB\\"
                                      << "new.dat"
                                      << ""
                                      << "SUB\\new.dat";
    QTest::newRow("top level") << ""
                               << "new.dat"
                               << ""
                               << "new.dat";
    // The full name is what must be unique: X\b.dat may stand beside the b.dat already at the top
    // level.
    QTest::newRow("same bare name, other prefix") << "X\\"
                                                  << "b.dat"
                                                  << ""
                                                  << "X\\b.dat";
    QTest::newRow("duplicate in other case") << "folder\\"
                                             << "A.TXT" << U("Такой файл уже есть") << "";
    // The page does not supply the missing backslash; it refuses the add, and the archive must
    // keep its bytes.
    QTest::newRow("prefix without \\") << "SUB"
                                       << "new.dat" << U("Добавляемый файл не читается!") << "";
    // The Cyrillic letters exist in Windows-1251 but the check mark does not, so the prefix cannot
    // be stored. The add must be refused instead of storing a replacement character.
    QTest::newRow("prefix outside the code page")
        << U("ПАПКА✓\\") << "new.dat" << app::Say(say::kUnrepresentableText) << "";
  }
  void add() {
    QFETCH(QString, prefix);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    Listed_ page;
    TempFolder source;
    WriteBytes(source / file.toStdString(), B("added bytes"));
    const Bytes before = ReadBytes(page.archive);
    page.w->SlfEdit->setText(prefix);
    page.w.dialogs.Then({Q(source / file.toStdString())});

    page.w->SlfAddButtonClick();

    const windowtest::DialogRun& run = page.w.dialogs.runs.at(1);
    QCOMPARE(run.defaultExt, QString());
    QCOMPARE(run.filter, U("Все файлы|*.*"));
    QVERIFY(run.refused.isEmpty());  // no extension check on the file to add
    const QStringList old{"FOLDER\\a.txt", "b.dat", "OTHER\\a.txt", "c.bin"};
    if (message.isEmpty()) {
      QCOMPARE(page.w.messages.shown, QStringList());
      QCOMPARE(Listed(page.w), old + QStringList{stored});
      // Members are looked up by their stored Windows-1251 bytes, so the expected name is
      // converted first.
      QCOMPARE(MemberBytes(page.archive, Cp(stored.toStdString())), B("added bytes"));
    } else {
      QCOMPARE(page.w.messages.shown, QStringList{message});
      QCOMPARE(ReadBytes(page.archive), before);
      QCOMPARE(Listed(page.w), old);
    }
  }

  // Several files chosen at once go in as one add, in the order chosen; one of their
  // names already listed, or two alike, adds none of them.
  void addTakesSeveralChosenFilesInOneGo() {
    Listed_ page;
    TempFolder source;
    WriteBytes(source / "one.txt", B("ONE"));
    WriteBytes(source / "two.txt", B("TWO"));
    WriteBytes(source / "b.dat", B("again"));
    page.w->SlfEdit->setText(QStringLiteral("NEW\\"));
    page.w.dialogs.Then({Q(source / "two.txt"), Q(source / "one.txt")});

    page.w->SlfAddButtonClick();

    QCOMPARE(page.w.messages.shown, QStringList());
    QCOMPARE(Listed(page.w),
             (QStringList{"FOLDER\\a.txt", "b.dat", "OTHER\\a.txt", "c.bin", "NEW\\two.txt", "NEW\\one.txt"}));
    QCOMPARE(MemberBytes(page.archive, "NEW\\one.txt"), B("ONE"));
    QCOMPARE(page.w->statusBar()->currentMessage(), U("Добавлено: NEW\\two.txt, NEW\\one.txt"));

    // Without a prefix the names go to the top level. There b.dat is already taken, but one.txt is
    // free, because the earlier add stored it as NEW\one.txt.
    page.w->SlfEdit->clear();
    // In the first pair one.txt would fit and b.dat is a duplicate; in the second the two new
    // names clash with each other once letter case is ignored. Comparing the whole archive shows
    // that the acceptable file was not added on its own either.
    const QStringList twice[] = {{Q(source / "one.txt"), Q(source / "b.dat")},
                                 {Q(source / "one.txt"), Q(source / "ONE.TXT")}};
    WriteBytes(source / "ONE.TXT", B("one"));
    for (const QStringList& files : twice) {
      page.w.messages.shown.clear();
      const Bytes before = ReadBytes(page.archive);
      page.w.dialogs.Then(files);
      page.w->SlfAddButtonClick();
      QCOMPARE(page.w.messages.shown, QStringList{U("Такой файл уже есть")});
      QCOMPARE(ReadBytes(page.archive), before);
    }
  }

  void addAndDeleteDoNothingWhileNothingIsListed() {
    Window w;
    w->SlfAddButtonClick();
    w->SlfDeleteButtonClick();
    QCOMPARE(w.dialogs.runs.size(), std::size_t{0});
    QCOMPARE(w.messages.shown, QStringList());
  }

  // The last member deleted, the archive still takes a new one: an empty list is no dead end.
  void anEmptiedArchiveCanBeAddedTo() {
    TempFolder folder;
    ArchiveBuilder one;
    one.Add("only.txt", B("1"));
    WriteBytes(folder / "one.slf", one.Build());
    WriteBytes(folder / "new.txt", B("new"));
    // After the delete the list looks just as it does before any archive is opened, yet Add has to
    // work here and do nothing there. The page therefore cannot decide by the number of rows
    // alone.
    Window w;
    w.dialogs.Then({Q(folder / "one.slf")});
    w->SlfOpenButtonClick();
    w->SlfListBox->item(0)->setSelected(true);
    w.messages.answers.push_back(true);
    w->SlfDeleteButtonClick();
    QCOMPARE(Listed(w), QStringList());
    w->SlfDeleteButtonClick();  // an empty list: nothing to delete, nothing asked
    QCOMPARE(w.messages.asked.size(), 1);

    w.dialogs.Then({Q(folder / "new.txt")});
    w->SlfAddButtonClick();

    QCOMPARE(Listed(w), QStringList{"new.txt"});
    QCOMPARE(MemberBytes(folder / "one.slf", "new.txt"), B("new"));
    QCOMPARE(w->statusBar()->currentMessage(), U("Добавлено: new.txt"));
    QCOMPARE(w.messages.shown, QStringList{U("Удалить из архива файл «only.txt»?")});
  }

  // Deleting members asks first, naming how many; with nothing selected the archive is
  // rebuilt whole and nothing is asked.
  void deleteAsksBeforeRemovingTheSelection_data() {
    // The rows column is the picking order, while the question names members in list order, so 2,
    // 0 gives FOLDER\a.txt first. At most three names are spelled out, so four members give three
    // names and "1 more". An empty status column means the status line is not checked.
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("status");
    const QStringList all{"FOLDER\\a.txt", "b.dat", "OTHER\\a.txt", "c.bin"};
    const QStringList two{U("Удалить из архива 2 файла: «FOLDER\\a.txt», «OTHER\\a.txt»?")};
    QTest::newRow("one, named") << QList<int>{3} << true << QStringList{U("Удалить из архива файл «c.bin»?")}
                                << QStringList{"FOLDER\\a.txt", "b.dat", "OTHER\\a.txt"} << U("Удалено: 1 файл");
    QTest::newRow("two, picked bottom up")
        << QList<int>{2, 0} << true << two << QStringList{"b.dat", "c.bin"} << U("Удалено: 2 файла");
    QTest::newRow("two, the user says no") << QList<int>{2, 0} << false << two << all << QString();
    QTest::newRow("four: the first three named")
        << QList<int>{0, 1, 2, 3} << false
        << QStringList{U("Удалить из архива 4 файла: «FOLDER\\a.txt», «b.dat», «OTHER\\a.txt» …и ещё 1?")} << all
        << QString();
    QTest::newRow("none: rebuilt whole") << QList<int>{} << true << QStringList() << all << U("Удалено: 0 файлов");
  }
  void deleteAsksBeforeRemovingTheSelection() {
    QFETCH(QList<int>, rows);
    QFETCH(bool, yes);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, left);
    QFETCH(QString, status);
    Listed_ page;
    const Bytes before = ReadBytes(page.archive);
    SelectRows(page.w, rows);
    // The answer is queued for each row, also for the one with nothing selected; there it goes
    // unused, as the empty list of questions proves.
    page.w.messages.answers.push_back(yes);

    page.w->SlfDeleteButtonClick();

    QCOMPARE(page.w.messages.asked, asked);
    QCOMPARE(page.w.messages.shown, asked);
    QCOMPARE(page.w.dialogs.runs.size(), std::size_t{1});
    QCOMPARE(Listed(page.w), left);
    // b.dat survives in each row of the table. Where FOLDER\a.txt before it is deleted, its data
    // may move, so reading it through the directory checks that the rebuilt entry points to the
    // right bytes.
    QCOMPARE(MemberBytes(page.archive, "b.dat"), B("BB"));
    // Bytes are compared only after a No, because a rebuild may rewrite the archive even when no
    // member is removed.
    if (!yes) QCOMPARE(ReadBytes(page.archive), before);
    if (!status.isEmpty()) QCOMPARE(page.w->statusBar()->currentMessage(), status);
  }

  // Two members whose names differ only in that one holds an ESC where the other holds the
  // picture of one: the list shows pictures, and every operation takes the stored name.
  void controlCodesAreShownAsPicturesAndTheStoredNamesAreUsed() {
    ArchiveBuilder content;
    content.catalog = "cat\x07log";
    // The literal is split after \x1B because b is also a hexadecimal digit: written in one piece,
    // the escape would take it in as \x1Bb.
    content.Add("plain", B("p"))
        .Add(
            "a\x1B"
            "b",
            B("escape"))
        .Add("tab\tand\nline.txt", B("tab"));
    Listed_ page(content);
    // A control code is shown as the character 0x2400 above it: ESC, 0x1B, appears as U+241B, tab
    // as U+2409, line feed as U+240A, and the bell in the catalog name as U+2407.
    QCOMPARE(Listed(page.w),
             (QStringList{"plain", QString::fromUtf8("a\u241Bb"), QString::fromUtf8("tab\u2409and\u240Aline.txt")}));
    QCOMPARE(page.w->SlfLabel2->text(), QString::fromUtf8("cat\u2407log"));

    // The listed name is not the stored one, and still the duplicate check sees the member.
    page.w->SlfEdit->setText(QString());
    WriteBytes(page.out /
                   "a\x1B"
                   "b",
               B("new"));
    page.w.dialogs.Then({Q(page.out / "a\x1B"
                                      "b")});
    page.w->SlfAddButtonClick();
    QCOMPARE(page.w.messages.shown, QStringList{U("Такой файл уже есть")});

    // Extraction refuses the unsafe name as it refuses any other, after the safe ones.
    page.w.messages.shown.clear();
    // List order puts plain, row 0, before the name with ESC, so plain is already on disk when the
    // refusal ends the extraction.
    page.ExtractRows({1, 0});
    QCOMPARE(ReadBytes(page.out / "plain"), B("p"));
    QCOMPARE(page.w.messages.shown, QStringList{U("Невозможно сохранить файл!")});

    // Rows 0 and 1 are still selected from the extraction. Without clearing them, adding rows 1
    // and 2 would delete plain as well.
    page.w->SlfListBox->clearSelection();
    SelectRows(page.w, {1, 2});
    page.w.messages.answers.push_back(true);
    page.w->SlfDeleteButtonClick();
    QCOMPARE(Listed(page.w), QStringList{"plain"});
    QCOMPARE(MemberBytes(page.archive, "plain"), B("p"));
  }

  // A member with an ESC and one whose name spells "\x1b" out: listed apart, and deleting
  // the first leaves the second.
  void anEscapeAndItsSpelledOutFormStayTwoMembers() {
    // The first name has three characters, the second six: a, backslash, x, 1, b, b. If the list
    // showed ESC as \x1b, both rows would read the same and a delete by shown text could hit the
    // wrong member.
    ArchiveBuilder content;
    content
        .Add(
            "a\x1B"
            "b",
            B("escape"))
        .Add("a\\x1bb", B("spelled"));
    Listed_ page(content);
    QCOMPARE(Listed(page.w), (QStringList{QString::fromUtf8("a\u241Bb"), QStringLiteral("a\\x1bb")}));
    SelectRows(page.w, {0});
    page.w.messages.answers.push_back(true);
    page.w->SlfDeleteButtonClick();
    QCOMPARE(Listed(page.w), QStringList{QStringLiteral("a\\x1bb")});
    QCOMPARE(MemberBytes(page.archive, "a\\x1bb"), B("spelled"));
  }

  // An archive that another program holds: the page says so below its own sentence.
  void anArchiveHeldByAnotherProgramIsToldAsSuch() {
    TempFolder folder;
    WriteBytes(folder / "held.slf", FourMembers().Build());
    auto held =
        base::FileLock::Acquire(folder / "held.slf", base::LockMode::Exclusive, std::chrono::steady_clock::now());
    // The lock is kept in held until the method ends, so it is still in force when the page opens
    // the archive. Without this check a failed lock would surface later as a puzzling missing
    // message.
    QVERIFY(held.ok());
    Window w;
    w.dialogs.Then({Q(folder / "held.slf")});
    w->SlfOpenButtonClick();
    QCOMPARE(w.messages.shown, QStringList{U("Невозможно открыть файл!")});
    QCOMPARE(w.messages.details, QStringList{U("Файл занят другой программой")});
    QCOMPARE(Listed(w), QStringList());
  }

  // A recovery file beside the archive that is not its own: the page asks once whether to
  // apply it, leaves it alone on No, and rolls the archive back with it on Yes.
  void aForeignJournalIsOfferedOnceAndAppliedOnlyOnYes() {
    TempFolder folder;
    const std::filesystem::path archive = folder / "moved.slf";
    const Bytes old = FourMembers().Build();
    // Four directory entries of 280 bytes make 1120 bytes, which the test takes from the end of
    // the archive. The journal keeps these and the first 532 bytes, the header: the parts an add
    // overwrites and a rollback needs.
    const std::size_t dirSize = 4 * 280;
    slf::Journal journal;  // names no file: as if the archive had moved since its add
    journal.oldSize = static_cast<std::int64_t>(old.size());
    // The size the finished add would have had: a member of 300 bytes plus one more directory
    // entry of 280.
    journal.newSize = journal.oldSize + 300 + 280;
    std::copy_n(old.begin(), 532, journal.header.begin());
    journal.directory.assign(old.end() - static_cast<std::ptrdiff_t>(dirSize), old.end());
    WriteBytes(archive, old);
    QVERIFY(slf::WriteJournal(archive, journal).ok());
    // The add had written its member over the old directory when it stopped.
    Bytes torn(old.begin(), old.end() - static_cast<std::ptrdiff_t>(dirSize));
    torn.insert(torn.end(), 300, 0x77);
    torn.insert(torn.end(), old.end() - static_cast<std::ptrdiff_t>(dirSize), old.end());
    WriteBytes(archive, torn);
    const std::filesystem::path journalPath = slf::JournalPath(archive);

    Window w;
    w.messages.answers = {false};
    w.dialogs.Then({Q(archive)});
    w->SlfOpenButtonClick();
    QCOMPARE(w.messages.asked.size(), 1);
    QVERIFY(w.messages.asked[0].startsWith(U("Рядом с архивом лежит чужой файл восстановления: ")));
    QVERIFY(w.messages.asked[0].endsWith(Q(journalPath)));
    QVERIFY(std::filesystem::exists(journalPath));
    // After No both the journal and the torn archive must be exactly as they were, so that the
    // user can still decide otherwise later.
    QCOMPARE(ReadBytes(archive), torn);

    // Reading the same archive again in this window must not repeat the question, so the count
    // stays at 1.
    w->LoadSlfDirectory(w->SlfArchivePath);  // told once
    QCOMPARE(w.messages.asked.size(), 1);

    // A new window does not know the earlier No and asks again. On Yes the archive must equal the
    // old one byte for byte, which means the 300 added bytes are cut off too, and the journal is
    // removed once it has been applied.
    Window again;
    again.messages.answers = {true};
    again.dialogs.Then({Q(archive)});
    again->SlfOpenButtonClick();
    QCOMPARE(again.messages.asked.size(), 1);
    QCOMPARE(ReadBytes(archive), old);
    QVERIFY(!std::filesystem::exists(journalPath));
    QCOMPARE(Listed(again), (QStringList{"FOLDER\\a.txt", "b.dat", "OTHER\\a.txt", "c.bin"}));
  }
};

// The page is made of widgets, so this main creates a full QApplication, which the windows in the
// tests need.
QTEST_MAIN(SlfPageTest)
#include "slf_page_test.moc"
