// The window's operations over the core: what each shows, and how often.

#include <QFile>
#include <QListWidget>

#include "base/text.h"
#include "edt/edt.h"
#include "support/archive_builder.h"
#include "form_internals.h"
#include "window_fixture.h"

using namespace windowtest;
using testsupport::ArchiveBuilder;
namespace fs = std::filesystem;

namespace {

// For text that code page 1251 can hold: the conversion's result is dereferenced unchecked. Names
// and texts in the archives are in that code page, while the literals here are UTF-8.
std::string Cp(const char* utf8) { return *base::Utf8ToCp1251(utf8); }

// The bytes a text field takes in a member, used both to build archives and to check what was
// written. A length of 768 gives 770 bytes, which is why the comparison below spans 770.
Bytes Stored(const std::string& textCp1251, std::size_t length) {
  const std::string field = edt::EncodeField(textCp1251, length);
  return Bytes(field.begin(), field.end());
}

// Names in row order, so comparing with a list checks the order too.
QStringList Listed(const QListWidget* list) {
  QStringList names;
  for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
  return names;
}

const QString kUnrepresentable = app::Say(say::kUnrepresentableText);

}  // namespace

// Each test builds small archives in a temporary folder, calls the window's operations on them by
// path, then checks the messages shown and the bytes on disk. The expected numbers follow the
// archive layout: 532 bytes of header, the members' contents, then 280 bytes of directory for each
// member. A test that expects several messages in turn clears the list between steps, or counts
// what has piled up.
class OperationsTest : public QObject {
  Q_OBJECT

 private slots:
  // Every failing load follows a load that worked, so the checks for empty labels and lists prove
  // that something was cleared.
  void ListingShowsTheNameFirstAndEmptiesTheListWhenTheOpenFails() {
    TempFolder dir;
    ArchiveBuilder b;
    b.catalog = Cp("Каталог\\");
    // The contents take 5 + 3 + 1 = 9 bytes, so the directory starts at 532 + 9 = 541 and the file
    // is 541 + 840 = 1381 bytes long. Two names that differ only in case still make two rows.
    b.Add(Cp("Я\\b.sti"), Bytes(5, 1)).Add("A.edt", Bytes(3, 2)).Add("a.EDT", Bytes(1, 3));
    const Bytes bytes = b.Build();
    WriteBytes(dir / "Some.slf", bytes);
    Window w;
    w->LoadSlfDirectory(Q(dir / "Some.slf"));
    QCOMPARE(w.messages.shown, QStringList());
    QCOMPARE(w->SlfLabel1->text(), QStringLiteral("Some.slf"));
    QCOMPARE(w->SlfLabel2->text(), QStringLiteral("Каталог\\"));
    QCOMPARE(Listed(w->SlfListBox), (QStringList{"Я\\b.sti", "A.edt", "a.EDT"}));  // directory order
    QCOMPARE(w->SlfDirSize, 3 * 280);
    QCOMPARE(w->SlfDirOffset, static_cast<std::int32_t>(bytes.size()) - 3 * 280);

    // A failed open names the file and empties what showed the archive before, so that
    // nothing acts on names that are not in this one; the box says why below its sentence.
    w->LoadSlfDirectory(Q(dir / "Missing.slf"));
    QCOMPARE(w.messages.shown, QStringList{"Невозможно открыть файл!"});
    QVERIFY2(w.messages.details.front().startsWith(Q(dir / "Missing.slf") + QStringLiteral(": файл не найден")),
             qPrintable(w.messages.details.front()));
    QCOMPARE(w->SlfLabel1->text(), QStringLiteral("Missing.slf"));
    QCOMPARE(w->SlfLabel2->text(), QString());
    QCOMPARE(w->SlfListBox->count(), 0);
    QCOMPARE(w->SlfDirSize, 0);
    QCOMPARE(w->SlfDirOffset, 0);

    // A count the file cannot hold: said, and the list is emptied the same way.
    w->LoadSlfDirectory(Q(dir / "Some.slf"));
    QCOMPARE(w->SlfListBox->count(), 3);
    Bytes damaged = bytes;
    // The file has 3 entries; 1000 of them would need 280000 bytes of directory, far more than its
    // 1381.
    testsupport::PutI32(damaged, 512, 1000);
    WriteBytes(dir / "Damaged.slf", damaged);
    w.messages.shown.clear();
    w->LoadSlfDirectory(Q(dir / "Damaged.slf"));
    QCOMPARE(w.messages.shown.size(), 1);
    QCOMPARE(w->SlfListBox->count(), 0);
    QCOMPARE(w->SlfLabel2->text(), QString());
    QCOMPARE(w->SlfDirSize, 0);

    ArchiveBuilder none;
    WriteBytes(dir / "Empty.slf", none.Build());
    w.messages.shown.clear();
    w->LoadSlfDirectory(Q(dir / "Empty.slf"));
    QCOMPARE(w->SlfListBox->count(), 0);
    QCOMPARE(w->SlfDirSize, 0);
    // With no members the directory starts right after the header. An empty archive differs here
    // from a failed open, which leaves 0.
    QCOMPARE(w->SlfDirOffset, 532);
  }

  // LoadStiImage gives 1 for a picture it shows, but also for an archive or member it cannot load,
  // and 2 for the hidden one. The result alone does not tell success, so the control and the
  // messages are checked as well.
  void PicturesFromAnArchive() {
    TempFolder dir;
    Bytes hidden = StiImage({{9, 9}, {9, 9}});
    // This one changed byte makes the load answer 2 and leave the control as it was.
    hidden[16] = 4;
    Bytes damaged = StiImage({{4, 4}});
    damaged[835] = 0x70;  // the frame's data offset points far past the end of the file
    ArchiveBuilder b;
    b.Add("BIGFACES\\02.STI", StiImage({{7, 5}})).Add("hidden.sti", hidden).Add("broken.sti", damaged);
    WriteBytes(dir / "Faces.slf", b.Build());
    const QString archive = Q(dir / "Faces.slf");
    Window w;
    app::ImageControl* image = w->PersImage1;
    // The stored name is in capitals, so the lookup ignores case. The control takes the picture's
    // size, 7 by 5.
    QCOMPARE(w->LoadStiImage("bigfaces\\02.sti", archive, image, 1), 1);  // any case
    QCOMPARE(image->Picture().size(), QSize(7, 5));
    QCOMPARE(image->size(), QSize(7, 5));

    // Still 7 by 5, not the 2 by 2 or 9 by 9 of another image: the earlier picture stays, and
    // nothing is said.
    QCOMPARE(w->LoadStiImage("hidden.sti", archive, image, 1), 2);
    QCOMPARE(image->Picture().size(), QSize(7, 5));
    QCOMPARE(w.messages.shown, QStringList());

    // An archive that cannot be opened is reported, but the picture already there stays.
    QCOMPARE(w->LoadStiImage("BIGFACES\\02.sti", Q(dir / "None.slf"), image, 1), 1);
    QCOMPARE(w.messages.shown, QStringList{"Невозможно открыть файл"});
    QVERIFY(image->HasPicture());

    // A picture the archive lacks never leaves another one standing in its place.
    w.messages.shown.clear();
    QCOMPARE(w->LoadStiImage("65FACE\\02.sti", archive, image, 1), 1);
    QCOMPARE(w.messages.shown, QStringList());
    QVERIFY(!image->HasPicture());

    // Loaded again because the previous step emptied the control; otherwise the broken picture
    // would have nothing to clear.
    w->LoadStiImage("BIGFACES\\02.STI", archive, image, 1);
    QCOMPARE(w->LoadStiImage("broken.sti", archive, image, 1), 1);
    QCOMPARE(w.messages.shown.size(), 1);
    QVERIFY(!image->HasPicture());
  }

  // The offset goes into ReadEdtText counted from the member's start and comes back counted from
  // the file's start. WriteEdtText takes the second kind, together with the field filled by the
  // read, and updates the offset when the member has moved.
  void TextFieldsReadAndWriteThroughTheirResolvedPlace() {
    TempFolder dir;
    Bytes member(1120 * 3, 0);
    const Bytes bio = Stored(Cp("Рысь из леса"), 768);
    // 2240 is two blocks of 1120 bytes, so the text opens the third; its 770 bytes end at 3010,
    // inside the member's 3360.
    std::copy(bio.begin(), bio.end(), member.begin() + 2240);
    ArchiveBuilder b;
    // Faces.sti goes first so that deleting it later moves Aimbios.edt by exactly its 100 bytes.
    b.Add("Faces.sti", Bytes(100, 9)).Add("Aimbios.edt", member);
    WriteBytes(dir / "Binarydata.slf", b.Build());
    const QString archive = Q(dir / "Binarydata.slf");
    const std::int32_t memberStart = 532 + 100;

    Window w;
    app::TextField field;
    std::int32_t offset = 2240;
    QCOMPARE(w->ReadEdtText(offset, 768, "AIMBIOS.EDT", archive, field), QStringLiteral("Рысь из леса"));
    // 632 + 2240 = 2872.
    QCOMPARE(offset, memberStart + 2240);
    QVERIFY(field.resolved);

    w->WriteEdtText(QStringLiteral("Новый рассказ"), offset, 768, archive, field);
    QCOMPARE(w.messages.shown, QStringList());
    // A fresh variable, because offset already counts from the file's start and would be shifted
    // twice if read with again.
    std::int32_t again = 2240;
    QCOMPARE(w->ReadEdtText(again, 768, "Aimbios.edt", archive, field), QStringLiteral("Новый рассказ"));

    // The archive is rebuilt and the member moves: the write follows it.
    w->DeleteFromSlf(archive, {"Faces.sti"});
    QCOMPARE(w.messages.shown, QStringList());
    w->WriteEdtText(QStringLiteral("После перестройки"), offset, 768, archive, field);
    QCOMPARE(w.messages.shown, QStringList());
    // The write found the member at its new start and corrected the offset from 2872 to 2772.
    QCOMPARE(offset, 532 + 2240);
    const Bytes after = ReadBytes(dir / "Binarydata.slf");
    QCOMPARE(Bytes(after.begin() + 532 + 2240, after.begin() + 532 + 2240 + 770), Stored(Cp("После перестройки"), 768));

    // Text the code page cannot hold is not written.
    w->WriteEdtText(QStringLiteral("日本"), offset, 768, archive, field);
    QCOMPARE(w.messages.shown, QStringList{kUnrepresentable});
    QCOMPARE(ReadBytes(dir / "Binarydata.slf"), after);

    // The member is gone: refused.
    w.messages.shown.clear();
    w->DeleteFromSlf(archive, {"aimbios.edt"});
    const Bytes gone = ReadBytes(dir / "Binarydata.slf");
    // The field was resolved earlier, yet that is not enough: the write looks for the member again
    // and refuses when it is missing.
    w->WriteEdtText(QStringLiteral("x"), offset, 768, archive, field);
    QCOMPARE(w.messages.shown, QStringList{"Невозможно изменить описания"});
    QCOMPARE(ReadBytes(dir / "Binarydata.slf"), gone);
  }

  void UnresolvedTextFieldsAreNeverWritten() {
    TempFolder dir;
    ArchiveBuilder b;
    // The member is long enough for offset 800 to fall inside the file, so a write made in spite
    // of the failed read would change bytes and be caught.
    b.Add("Other.edt", Bytes(2000, 0x41));
    WriteBytes(dir / "Binarydata.slf", b.Build());
    const Bytes before = ReadBytes(dir / "Binarydata.slf");
    const QString archive = Q(dir / "Binarydata.slf");
    Window w;
    app::TextField field;

    // Missing member: no message, and the offset still counts from a member's start.
    std::int32_t offset = 800;
    QCOMPARE(w->ReadEdtText(offset, 288, "Aimbios.edt", archive, field), QString());
    QCOMPARE(w.messages.shown, QStringList());
    QVERIFY(!field.resolved);
    w->WriteEdtText(QStringLiteral("text"), offset, 288, archive, field);
    QCOMPARE(w.messages.shown, QStringList{"Невозможно изменить описания"});

    // Missing archive: said once per read.
    w.messages.shown.clear();
    // Set again because the first read may have moved it; the check below needs to know what went
    // in.
    offset = 800;
    w->ReadEdtText(offset, 288, "Aimbios.edt", Q(dir / "None.slf"), field);
    QCOMPARE(w.messages.shown, QStringList{"Невозможно получить описания"});
    QCOMPARE(offset, 800);
    // The archive named here exists, but the field comes from a read that failed, so the write is
    // refused. This adds the second message to the one from the read.
    w->WriteEdtText(QStringLiteral("text"), offset, 288, archive, field);
    QCOMPARE(w.messages.shown.size(), 2);
    QCOMPARE(ReadBytes(dir / "Binarydata.slf"), before);
  }

  // The file to add is not passed as a path: its name is the last part of the stored name, looked
  // up in the folder confirmed by the open dialog.
  void AddingTakesTheFileFromTheConfirmedFolder() {
    TempFolder dir;
    ArchiveBuilder b;
    b.Add("a.txt", Bytes(4, 1));
    WriteBytes(dir / "Some.slf", b.Build());
    WriteBytes(dir / "src" / "new.bin", Bytes(6, 7));
    const QString archive = Q(dir / "Some.slf");
    Window w;
    w->OpenDialog.OnCanClose = nullptr;
    w.dialogs.Then({Q(dir / "src" / "new.bin")});
    QVERIFY(Internals(w).RunOpenDialog());
    QCOMPARE(Internals(w).ConfirmedFolder(), Q(dir / "src"));

    // The folder part goes only into the archive's directory; the bytes are read from src\new.bin.
    w->AddFileToSlf(archive, QStringLiteral("Папка\\new.bin"));
    QCOMPARE(w.messages.shown, QStringList());
    w->LoadSlfDirectory(archive);
    QCOMPARE(Listed(w->SlfListBox), (QStringList{"a.txt", "Папка\\new.bin"}));

    const Bytes before = ReadBytes(dir / "Some.slf");
    const struct {
      QString archive;
      QString stored;
      QString message;
    } failures[] = {
        {archive,
         QStringLiteral("sub"
                        "new.bin"),
         QStringLiteral("Добавляемый файл не читается!")},
        {Q(dir / "None.slf"), QStringLiteral("new.bin"), QStringLiteral("Невозможно добавить в архив!")},
        {archive, QStringLiteral("日本\\new.bin"), kUnrepresentable},
    };
    // Each row must give exactly one message and leave Some.slf as it was, also when the row names
    // another archive.
    for (const auto& f : failures) {
      w.messages.shown.clear();
      w->AddFileToSlf(f.archive, f.stored);
      QCOMPARE(w.messages.shown, QStringList{f.message});
      QCOMPARE(ReadBytes(dir / "Some.slf"), before);
    }
  }

  // First two rebuilds that work, silently, then three that fail with the same sentence.
  void RebuildsSayWhenTheyFail() {
    TempFolder dir;
    ArchiveBuilder b;
    b.Add("one", Bytes(10, 1)).Add("two", Bytes(20, 2));
    WriteBytes(dir / "Some.slf", b.Build());
    WriteBytes(dir / "two.new", Bytes(3, 5));
    const QString archive = Q(dir / "Some.slf");
    Window w;
    w->ReplaceInSlf("TWO", Q(dir / "two.new"), archive);
    QCOMPARE(w.messages.shown, QStringList());
    // 532 + 10 + 3 + 560 = 1105: the old 20 bytes are gone, not left behind as a gap.
    QCOMPARE(ReadBytes(dir / "Some.slf").size(), std::size_t{532 + 10 + 3 + 2 * 280});

    w->DeleteFromSlf(archive, {"one"});
    QCOMPARE(w.messages.shown, QStringList());
    // Deleting also refreshes the window's directory numbers: one entry of 280 bytes, starting at
    // 532 + 3 = 535.
    QCOMPARE(w->SlfDirSize, 280);
    QCOMPARE(w->SlfDirOffset, 532 + 3);

    const QString modify = QStringLiteral("Невозможно модифицировать файл!");
    w->ReplaceInSlf("two", Q(dir / "none.new"), archive);
    w->DeleteFromSlf(Q(dir / "None.slf"), {"one"});
    w->ReplaceInSlf("two", Q(dir / "two.new"), Q(dir / "None.slf"));
    // The messages are not cleared between the calls, so three entries mean one for each: a
    // missing replacement file, then a missing archive for deleting and for replacing.
    QCOMPARE(w.messages.shown, (QStringList{modify, modify, modify}));
  }
};

QTEST_MAIN(OperationsTest)
#include "operations_test.moc"
