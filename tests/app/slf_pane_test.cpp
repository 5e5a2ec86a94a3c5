// The SLF manager's details pane and its actions beyond the page's buttons: extracting
// every member with or without folders, replacing the selected member, drag and drop.
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <set>

#include "app/slf_details.h"
#include "base/path.h"
#include "page_fixture.h"
#include "say/plural.h"
#include "say/sentences.h"

using namespace pagetest;
using testsupport::ArchiveBuilder;
using windowtest::ReadBytes;
using windowtest::TempFolder;
using windowtest::Window;
using windowtest::WriteBytes;

namespace {

Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }

ArchiveBuilder FourMembers() {
  ArchiveBuilder archive;
  archive.Add("FOLDER\\a.txt", B("first a"))
      .Add("b.dat", B("BB"))
      .Add("OTHER\\a.txt", B("second a"))
      .Add("c.bin", B("C"));
  return archive;
}

QStringList Listed(const Window& w) {
  QStringList names;
  for (int row = 0; row < w->SlfListBox->count(); ++row) names << w->SlfListBox->item(row)->text();
  return names;
}

void SelectOnly(const Window& w, const QList<int>& rows) {
  w->SlfListBox->clearSelection();
  for (int row : rows) w->SlfListBox->item(row)->setSelected(true);
}

// Every file below root, as "dir/name" relative paths.
std::set<std::string> FilesBelow(const std::filesystem::path& root) {
  std::set<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files.insert(std::filesystem::relative(e.path(), root).generic_string());
  }
  return files;
}

// An archive listed on the page, which is shown.
struct Page {
  TempFolder folder;
  std::filesystem::path archive = folder / "test.slf";
  TempFolder out;
  Window w;
  explicit Page(const ArchiveBuilder& content = FourMembers()) {
    WriteBytes(archive, content.Build());
    w->PageControl->setCurrentWidget(w->SlfPage);
    w.dialogs.Then({Q(archive)});
    w->SlfOpenButtonClick();
  }
};

}  // namespace

class SlfPaneTest : public QObject {
  Q_OBJECT

 private slots:
  void paneShowsSizeOffsetAndPreviewOfTheSelectedMember() {
    ArchiveBuilder content;
    content.Add("PICS\\face.STI", windowtest::StiImage({{5, 3}, {7, 2}}))
        .Add("readme.txt", B("first line\r\nsecond\x01line\n"))
        .Add("b.dat", B("BB"))
        .Add("broken.sti", B("not a picture"));
    Page page(content);
    app::SlfDetails* pane = page.w->SlfDetailsPane;
    // Before a member is selected the pane says what it is for.
    QVERIFY(!pane->noPreview()->isHidden());
    QCOMPARE(pane->noPreview()->text(), U("Выберите файл в списке"));

    SelectOnly(page.w, {0});
    const MemberSpan face = Locate(page.archive, "PICS\\face.STI");
    QCOMPARE(pane->name()->text(), QStringLiteral("PICS\\face.STI"));  // the full name, folder and all
    QCOMPARE(pane->size()->text(),
             U("Размер: %1").arg(QString::fromStdString(say::CountOf(face.length, say::kByteForms))));
    QCOMPARE(pane->offset()->text(), U("Смещение: %1").arg(face.offset));
    QVERIFY(!pane->picture()->isHidden());
    QCOMPARE(pane->picture()->pixmap().size(), QSize(5, 3));  // the first frame, small enough as it is
    QVERIFY(pane->text()->isHidden());

    SelectOnly(page.w, {1});
    QVERIFY(pane->picture()->isHidden());
    QVERIFY(!pane->text()->isHidden());
    QCOMPARE(pane->text()->toPlainText(), U("first line\nsecond␁line\n"));

    // Members the pane cannot show say so; their size and offset are still there.
    for (int row : {2, 3}) {
      SelectOnly(page.w, {row});
      QVERIFY(!pane->noPreview()->isHidden());
      QCOMPARE(pane->noPreview()->text(), U("Просмотр недоступен"));
      QVERIFY(pane->picture()->isHidden() && pane->text()->isHidden());
      QVERIFY(!pane->size()->text().isEmpty());
    }
    QCOMPARE(pane->size()->text(), U("Размер: 13 байт"));  // "not a picture"

    page.w->SlfListBox->clearSelection();
    QCOMPARE(pane->size()->text(), QString());
    QCOMPARE(pane->noPreview()->text(), U("Выберите файл в списке"));

    // A member whose row the archive no longer holds as listed is not shown from another.
    WriteBytes(page.archive, FourMembers().Build());
    SelectOnly(page.w, {1});
    QCOMPARE(pane->size()->text(), QString());
  }

  void previewOfAnEdtMemberReadsItsFirstField() {
    ArchiveBuilder content;
    content.Add("Texts.EDT", EdtMember(400, 0).Put(0, 40, "Привет").bytes);
    Page page(content);
    SelectOnly(page.w, {0});
    QCOMPARE(page.w->SlfDetailsPane->text()->toPlainText(), U("Привет"));
  }

  // Without folders, two members of one bare name would leave one file: before anything is
  // written the user is asked, and may take the folders instead.
  void extractAllWithOrWithoutFolders_data() {
    QTest::addColumn<bool>("keepFolders");
    QTest::addColumn<bool>("yes");  // the answer to the question about same names
    QTest::addColumn<QStringList>("files");
    const QStringList withFolders{"FOLDER/a.txt", "OTHER/a.txt", "b.dat", "c.bin"};
    QTest::newRow("folders kept: nothing asked") << true << false << withFolders;
    QTest::newRow("bare names, yes: the folders taken") << false << true << withFolders;
    QTest::newRow("bare names, no: nothing written") << false << false << QStringList();
  }
  void extractAllWithOrWithoutFolders() {
    QFETCH(bool, keepFolders);
    QFETCH(bool, yes);
    QFETCH(QStringList, files);
    Page page;
    page.w.dialogs.folders.push_back(Q(page.out.path()));
    page.w.messages.answers.push_back(yes);
    const QString statusBefore = page.w->statusBar()->currentMessage();
    (keepFolders ? page.w->SlfExtractAllFoldersAction : page.w->SlfExtractAllAction)->trigger();

    QCOMPARE(page.w.dialogs.folderCaptions, QStringList{U("Папка для извлечения")});
    const QStringList asked{
        U("У некоторых файлов архива одинаковые имена: без папок они заменят друг друга. Файлов "
          "в архиве: 4, на диске останется: 3. Извлечь все файлы с папками?")};
    QCOMPARE(page.w.messages.asked, keepFolders ? QStringList() : asked);
    QCOMPARE(page.w.messages.shown, page.w.messages.asked);
    if (!keepFolders) QCOMPARE(page.w.messages.details, QStringList{U("«OTHER\\a.txt» заменит «FOLDER\\a.txt»")});
    std::set<std::string> expected;
    for (const QString& f : files) expected.insert(f.toStdString());
    QCOMPARE(FilesBelow(page.out.path()), expected);
    if (files.isEmpty()) {
      QCOMPARE(page.w->statusBar()->currentMessage(), statusBefore);
      return;
    }
    QCOMPARE(ReadBytes(page.out / "FOLDER" / "a.txt"), B("first a"));
    QCOMPARE(ReadBytes(page.out / "OTHER" / "a.txt"), B("second a"));
    QCOMPARE(ReadBytes(page.out / "c.bin"), B("C"));
    QCOMPARE(page.w->statusBar()->currentMessage(), U("Извлечено: 4 файла"));
  }

  // A name that no file inside the folder may take refuses the whole extraction, before
  // anything is written; a name safe as a bare name is refused only with its folders.
  void extractAllRefusesUnsafeAndReservedNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("keepFolders");
    QTest::addColumn<bool>("refused");
    QTest::newRow("parent folder, folders kept") << "..\\evil.txt" << true << true;
    QTest::newRow("parent folder, bare name") << "..\\evil.txt" << false << false;
    QTest::newRow("device name") << "sub\\NUL.txt" << false << true;
    QTest::newRow("device as a folder") << "com1\\x.txt" << true << true;
  }
  void extractAllRefusesUnsafeAndReservedNames() {
    QFETCH(QString, name);
    QFETCH(bool, keepFolders);
    QFETCH(bool, refused);
    ArchiveBuilder content;
    content.Add("first.txt", B("1")).Add(name.toStdString(), B("x")).Add("last.txt", B("3"));
    Page page(content);
    page.w.dialogs.folders.push_back(Q(page.out.path()));
    page.w->SlfExtractAllClick(keepFolders);
    if (refused) {
      QCOMPARE(page.w.messages.shown, QStringList{U("Невозможно сохранить файл!")});
      QCOMPARE(page.w.messages.details, QStringList{U("Имя «%1» нельзя сделать безопасным именем файла").arg(name)});
      QCOMPARE(FilesBelow(page.out.path()), std::set<std::string>());
      QVERIFY(!std::filesystem::exists(page.folder / "evil.txt"));
    } else {
      QCOMPARE(page.w.messages.shown, QStringList());
      QCOMPARE(FilesBelow(page.out.path()), (std::set<std::string>{"evil.txt", "first.txt", "last.txt"}));
    }
  }

  void replaceGivesTheSelectedMemberAFilesContent() {
    Page page;
    WriteBytes(page.out / "new.bin", B("NEW CONTENT"));
    SelectOnly(page.w, {1});
    QVERIFY(page.w->SlfReplaceAction->isEnabled());
    page.w.dialogs.Then({Q(page.out / "new.bin")});
    page.w->SlfReplaceAction->trigger();

    QCOMPARE(page.w.dialogs.runs.back().filter, U("Все файлы|*.*"));
    QCOMPARE(MemberBytes(page.archive, "b.dat"), B("NEW CONTENT"));
    for (const auto& [member, bytes] :
         {std::pair{"FOLDER\\a.txt", "first a"}, {"OTHER\\a.txt", "second a"}, {"c.bin", "C"}}) {
      QCOMPARE(MemberBytes(page.archive, member), B(bytes));
    }
    QCOMPARE(Listed(page.w), (QStringList{"FOLDER\\a.txt", "b.dat", "OTHER\\a.txt", "c.bin"}));
    QVERIFY(page.w->SlfListBox->item(1)->isSelected());
    QCOMPARE(page.w->statusBar()->currentMessage(), U("Заменён: b.dat"));
    QCOMPARE(page.w.messages.shown, QStringList());
  }

  // The replacement goes to the member the user picked: when another program changed the
  // archive since the listing, nothing is written and the list is read again.
  void replaceOfAStaleListChangesNothing() {
    Page page;
    ArchiveBuilder other;
    other.Add("x.dat", B("X")).Add("y.dat", B("Y"));
    WriteBytes(page.archive, other.Build());
    const Bytes before = ReadBytes(page.archive);
    WriteBytes(page.out / "new.bin", B("NEW"));
    SelectOnly(page.w, {1});
    page.w.dialogs.Then({Q(page.out / "new.bin")});
    page.w->SlfReplaceClick();
    QCOMPARE(ReadBytes(page.archive), before);
    QCOMPARE(page.w.messages.shown,
             QStringList{
                 U("Архив изменился с тех пор, как был показан его список. Список обновлён: выберите файлы ещё раз.")});
    QCOMPARE(Listed(page.w), (QStringList{"x.dat", "y.dat"}));
  }

  // The actions act only on what the SLF page shows: an archive listed, one member for a
  // replacement, and the page on show.
  void actionsFollowThePage() {
    Window w;
    w->PageControl->setCurrentWidget(w->SlfPage);
    QVERIFY(!w->SlfExtractAllAction->isEnabled());
    QVERIFY(!w->SlfReplaceAction->isEnabled());
    Page page;
    QVERIFY(page.w->SlfExtractAllAction->isEnabled() && page.w->SlfExtractAllFoldersAction->isEnabled());
    QVERIFY(!page.w->SlfReplaceAction->isEnabled());
    SelectOnly(page.w, {0, 2});
    QVERIFY(!page.w->SlfReplaceAction->isEnabled());
    SelectOnly(page.w, {2});
    QVERIFY(page.w->SlfReplaceAction->isEnabled());
    page.w->PageControl->setCurrentWidget(page.w->PersPage);
    QVERIFY(!page.w->SlfReplaceAction->isEnabled() && !page.w->SlfExtractAllAction->isEnabled());
    QVERIFY(page.w->N5->actions().contains(page.w->SlfExtractAllAction));
    QVERIFY(page.w->SlfListBox->actions().contains(page.w->SlfReplaceAction));
  }

  // Files dropped on the list are added as the add button adds one, under the subfolder
  // typed; a drop that holds a folder or a name already there adds nothing.
  void droppedFilesAreAdded() {
    Page page;
    WriteBytes(page.out / "one.txt", B("ONE"));
    WriteBytes(page.out / "two.txt", B("TWO"));
    page.w->SlfEdit->setText(QStringLiteral("NEW\\"));
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(Q(page.out / "one.txt")), QUrl::fromLocalFile(Q(page.out / "two.txt"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.w->SlfListBox->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page.w->SlfListBox->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    delete mime;

    QCOMPARE(Listed(page.w),
             (QStringList{"FOLDER\\a.txt", "b.dat", "OTHER\\a.txt", "c.bin", "NEW\\one.txt", "NEW\\two.txt"}));
    QCOMPARE(MemberBytes(page.archive, "NEW\\two.txt"), B("TWO"));
    QCOMPARE(page.w->statusBar()->currentMessage(), U("Добавлено: NEW\\one.txt, NEW\\two.txt"));

    struct Refused {
      QStringList files;
      QString message;
    };
    std::filesystem::create_directory(page.out / "folder");
    WriteBytes(page.out / "b.dat", B("again"));
    const Refused refusals[] = {
        {{Q(page.out / "three.txt"), Q(page.out / "folder")},
         U("В архив добавляются только файлы, а не папки: folder")},
        {{Q(page.out / "one.txt")}, U("Такой файл уже есть")},                       // already in the archive
        {{Q(page.out / "b.dat"), Q(page.out / "B.DAT")}, U("Такой файл уже есть")},  // twice in one drop
    };
    page.w->SlfEdit->setText(QStringLiteral("NEW\\"));
    for (const Refused& r : refusals) {
      page.w.messages.shown.clear();
      const Bytes before = ReadBytes(page.archive);
      page.w->SlfDropFiles(r.files);
      QCOMPARE(page.w.messages.shown, QStringList{r.message});
      QCOMPARE(ReadBytes(page.archive), before);
    }
  }

  // A drag out of the list carries the selected members extracted under their bare names;
  // a drag in that the list started itself is not taken.
  void draggedMembersAreExtracted() {
    Page page;
    SelectOnly(page.w, {3, 1});
    std::unique_ptr<QMimeData> data(page.w->SlfDragData());
    QVERIFY(data);
    QCOMPARE(data->urls().size(), 2);
    QCOMPARE(QFileInfo(data->urls()[0].toLocalFile()).fileName(), QStringLiteral("b.dat"));
    QCOMPARE(ReadBytes(base::PathFromUtf8(data->urls()[0].toLocalFile().toStdString())), B("BB"));
    QCOMPARE(ReadBytes(base::PathFromUtf8(data->urls()[1].toLocalFile().toStdString())), B("C"));

    // Two members of one bare name: one file, the later member's.
    SelectOnly(page.w, {0, 2});
    data.reset(page.w->SlfDragData());
    QCOMPARE(data->urls().size(), 1);
    QCOMPARE(ReadBytes(base::PathFromUtf8(data->urls()[0].toLocalFile().toStdString())), B("second a"));

    SelectOnly(page.w, {});
    QVERIFY(!page.w->SlfDragData());
  }

  // No folder of the window's own for a drag: nothing is carried, and the box says why.
  void dragWithoutATemporaryFolderSaysWhy() {
#ifdef _WIN32
    QSKIP("the temporary folder comes from TMP there");
#endif
    Page page;
    SelectOnly(page.w, {1});
    const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray before = qgetenv("TMPDIR");
    // A file where the temporary folder should be.
    WriteBytes(page.out / "not a folder", B("x"));
    qputenv("TMPDIR", QFile::encodeName(Q(page.out / "not a folder")));
    std::unique_ptr<QMimeData> data(page.w->SlfDragData());
    if (wasSet) {
      qputenv("TMPDIR", before);
    } else {
      qunsetenv("TMPDIR");
    }
    QVERIFY(!data);
    QCOMPARE(page.w.messages.shown, QStringList{U("Невозможно сохранить файл!")});
    QCOMPARE(page.w.messages.details, QStringList{U("не удаётся создать папку для временных файлов")});
  }
};

QTEST_MAIN(SlfPaneTest)
#include "slf_pane_test.moc"
