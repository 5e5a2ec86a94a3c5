// The operations the pages call: each does its work through the core and shows its own
// failure sentence.
#include "app/tform1.h"

#include "app/member_list.h"
#include "app/originals.h"
#include "app/progress.h"
#include "app/real_path.h"
#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "pages/slf_page.h"
#include "slf/archive.h"
#include "slf/rewrite.h"
#include "sti/decoder.h"

void TForm1::LoadSlfDirectory(const QString& path) {
  // The destructor runs on the early return as well as at the end, so no exit can leave the
  // actions matching the former list. When the listing starts again from the last line, the inner
  // call updates them first and this one repeats it.
  struct ActionsFollow {
    TForm1* form;
    ~ActionsFollow() { form->slfPage->UpdateSlfActions(); }
  } follow{this};  // the page's actions follow the list, however the listing ends
  SlfLabel1->setText(app::FileNamePart(path));
  const std::filesystem::path real = app::RealPath(GamePath, path);
  base::Result<slf::Archive> archive = slf::Archive::Open(real);
  if (!archive.ok()) {
    // Nothing of the archive listed before stays: Delete and Extract would act on names
    // that are not in this one.
    SlfListBox->clear();
    SlfLabel2->clear();
    // The offset and size are reset along with the list because they too describe the archive
    // listed before.
    SlfDirOffset = 0;
    SlfDirSize = 0;
    slfPage->SetListed(false);
    // These three kinds say that the archive could not be opened for now, so the status is told
    // with them. Other kinds are put down to the file itself, with one plain sentence.
    switch (archive.status().kind()) {
      case base::ErrorKind::OpenFailed:
      case base::ErrorKind::JournalInvalid:
      case base::ErrorKind::Busy:
        ShowFailure(say::kCannotList, archive.status());
        break;
      default:
        ShowMessage(app::Say(say::kNotAnArchive));
        break;
    }
    return;
  }
  slfPage->SetListed(true);
  SlfLabel2->setText(QString::fromStdString(base::Cp1251ToShownUtf8(archive->Catalog())));
  SlfDirSize = static_cast<std::int32_t>(archive->dirSize());
  SlfDirOffset = static_cast<std::int32_t>(archive->dirOffset());
  // Cleared first and then filled in archive order, so row i of the list is entry i of the
  // archive. app::StillListed compares by that index; sorting or filtering the list would break
  // the match.
  SlfListBox->clear();
  for (std::size_t i = 0; i < archive->EntryCount(); ++i) app::AddMemberEntry(SlfListBox, archive->Entry(i).name());
  // Copied out before Close, since both the test and the question below need the path after the
  // archive is closed.
  const std::optional<std::filesystem::path> journal = archive->foreignJournal();
  // The question waits for the user: the archive is not kept open (and locked) meanwhile.
  (void)archive->Close();
  // A yes starts the whole listing again from the file. It ends once an opening reports no such
  // journal or OfferForeignJournal returns false.
  if (journal && slfPage->OfferForeignJournal(real, *journal)) LoadSlfDirectory(path);
}

bool TForm1::AddFileToSlf(const QString& archive, const QString& storedName) {
  const std::optional<std::string> name = TextForCore(storedName);
  if (!name) return false;
  // The file is the stored name's bare name (after its last "\" or ":"), looked up in the
  // folder of the dialog; a prefix typed without its "\" stays glued to the file's name.
  const std::filesystem::path source = app::PathOf(dialogRunner.ConfirmedFolder()) /
                                       base::PathFromUtf8(base::Cp1251ToUtf8(base::BareName(*name)));
  return AddFileToSlf(archive, storedName, source);
}

bool TForm1::AddFileToSlf(const QString& archive, const QString& storedName, const std::filesystem::path& source) {
  const std::optional<std::string> name = TextForCore(storedName);
  if (!name) return false;
  const std::filesystem::path real = app::RealPath(GamePath, archive);
  // The path is resolved once, so the backup and the change concern the same file. The backup must
  // come first: after the change there would be no original left to keep.
  if (!originals->KeepOriginalBeforeChange(real)) return false;
  const auto add = [&](const slf::Progress& progress) { return slf::AddFileToSlf(real, *name, source, progress); };
  return Added(real, WithProgress(say::kAddingProgress, add));
}

// Adds all files in one call to the core, so there is one backup step and one progress run for the
// whole batch.
bool TForm1::AddFilesToSlf(const QString& archive, const std::vector<app::FileToAdd>& files) {
  std::vector<slf::NewMember> members;
  for (const app::FileToAdd& file : files) {
    const std::optional<std::string> name = TextForCore(file.storedName);
    // Names are converted before the archive is touched; a single one that fails ends the batch
    // with nothing added.
    if (!name) return false;
    members.push_back({*name, file.source});
  }
  const std::filesystem::path real = app::RealPath(GamePath, archive);
  if (!originals->KeepOriginalBeforeChange(real)) return false;
  const auto add = [&](const slf::Progress& progress) {
    // The single-file call above does not set refuseDuplicates; only a batch asks the core for it.
    return slf::AddFilesToSlf(real, members, progress, {.refuseDuplicates = true});
  };
  return Added(real, WithProgress(say::kAddingProgress, add));
}

// Turns the core's status into what the user is told, for one file or many. Cancelling and a name
// already there have their own sentences, so they must be tested before the general failure.
bool TForm1::Added(const std::filesystem::path& real, const base::Status& status) {
  if (status.kind() == base::ErrorKind::Cancelled) {
    ShowStatus(app::Say(say::kCancelledUnchanged));
    return false;
  }
  if (status.kind() == base::ErrorKind::AlreadyThere) {
    ShowMessage(app::Say(say::kAlreadyThere));
    return false;
  }
  if (!status.ok()) {
    // Tells trouble with the file being added apart from trouble with the archive.
    ShowFailure(status.kind() == base::ErrorKind::SourceUnreadable ? say::kSourceUnreadable : say::kCannotAdd, status);
    return false;
  }
  // Only a successful add refreshes the remembered directory; after the returns above the fields
  // keep their values.
  RecordDirectory(real);
  return true;
}

base::Status TForm1::WithProgress(std::string_view label,
                                  const std::function<base::Status(const slf::Progress&)>& run) {
  // When scriptedProgress is set, the work runs directly with it and RunWithProgress is not
  // called, so no window is needed to answer for the user.
  if (scriptedProgress) return run(scriptedProgress);
  return app::RunWithProgress(this, app::Say(label), run);
}

// Adding and deleting can move the directory and change its size, so both are read afresh from the
// file. If it cannot be opened, the former values stay and nothing is told, as the change itself
// has already succeeded.
void TForm1::RecordDirectory(const std::filesystem::path& archive) {
  if (base::Result<slf::Archive> opened = slf::Archive::Open(archive); opened.ok()) {
    SlfDirOffset = static_cast<std::int32_t>(opened->dirOffset());
    SlfDirSize = static_cast<std::int32_t>(opened->dirSize());
  }
}

// The core fills dropped, if at all. When the backup step refuses, the call ends before the core
// runs and the caller's value is untouched.
bool TForm1::DeleteFromSlf(const QString& archive, const QStringList& names, std::size_t* dropped) {
  std::vector<std::string> list;
  for (const QString& n : names) {
    // A listed name came from the archive, so it always converts back.
    list.push_back(app::ToCp1251(n).value_or(std::string()));
  }
  const std::filesystem::path real = app::RealPath(GamePath, archive);
  if (!originals->KeepOriginalBeforeChange(real)) return false;
  const auto remove = [&](const slf::Progress& progress) { return slf::DeleteFromSlf(real, list, progress, dropped); };
  const base::Status status = WithProgress(say::kDeletingProgress, remove);
  if (status.kind() == base::ErrorKind::Cancelled) {
    ShowStatus(app::Say(say::kCancelledUnchanged));
    return false;
  }
  if (!status.ok()) {
    ShowFailure(say::kCannotModify, status);
    return false;
  }
  RecordDirectory(real);
  return true;
}

bool TForm1::ReplaceInSlf(const QString& member, const QString& file, const QString& archive) {
  // Wraps the file's path as content, so files and ready-made bytes share the backup, progress and
  // messages below.
  return ReplaceInSlf(member, slf::MemberContent(app::PathOf(file)), archive);
}

// PictureIn also comes here, with content that carries a condition on the present bytes. The
// content is passed on as it is, so such a condition reaches the core.
bool TForm1::ReplaceInSlf(const QString& member, const slf::MemberContent& content, const QString& archive) {
  const std::optional<std::string> name = TextForCore(member);
  if (!name) return false;
  const std::filesystem::path real = app::RealPath(GamePath, archive);
  if (!originals->KeepOriginalBeforeChange(real)) return false;
  const auto replace = [&](const slf::Progress& progress) { return slf::ReplaceInSlf(*name, content, real, progress); };
  const base::Status status = WithProgress(say::kReplacingProgress, replace);
  if (status.kind() == base::ErrorKind::Cancelled) {
    ShowStatus(app::Say(say::kCancelledUnchanged));
  } else if (!status.ok()) {
    ShowFailure(say::kCannotModify, status);
  }
  // Cancelled and failed runs both arrive here after their message and give false, so a caller
  // need not tell them again.
  return status.ok();
}

// Returns the number of frames, or 1 when nothing could be loaded, so a caller gets a usable count
// even without a picture.
int TForm1::LoadStiImage(const QString& name, const QString& archive, app::ImageControl* image, int frame) {
  sti::ImageSource source;
  // The text "0" in place of an archive means that name is itself the path of a picture file;
  // source.member is then left unset.
  if (archive == QStringLiteral("0")) {
    source.file = app::RealPath(GamePath, name);
  } else {
    source.file = app::RealPath(GamePath, archive);
    const std::optional<std::string> member = app::ToCp1251(name);
    // A name the code page cannot hold is in no archive: no picture, as for a missing one.
    if (!member) {
      image->Clear();
      return 1;
    }
    source.member = *member;
  }
  base::Result<sti::LoadedImage> loaded = sti::LoadImage(source, frame);
  if (!loaded.ok()) {
    // OpenFailed and Busy leave the standing picture as it is and tell the failure. The kinds
    // below clear it, and a missing picture does so without a message.
    switch (loaded.status().kind()) {
      case base::ErrorKind::OpenFailed:
      case base::ErrorKind::Busy:
        ShowFailure(say::kCannotOpenPicture, loaded.status());
        break;
      case base::ErrorKind::NotFound:
        // No such picture: never leave another one's picture standing under this name.
        image->Clear();
        break;
      default:
        image->Clear();
        ShowMessage(app::Say(say::kPictureDamaged));
        break;
    }
    return 1;
  }
  // An outcome of NotShown keeps the control's present picture, yet the frame count is still
  // returned.
  if (loaded->outcome != sti::Outcome::NotShown) image->ShowFrame(loaded->frame);
  return loaded->frameCount;
}

QString TForm1::ReadEdtText(std::int32_t& offset, std::size_t length, const QString& member, const QString& archive,
                            app::TextField& field) {
  // Reset before anything can fail, so each early return leaves the field unresolved instead of
  // pointing at the text read before.
  field = app::TextField();
  const std::optional<std::string> name = app::ToCp1251(member);
  // A name the code page cannot hold is in no archive: the field stays unresolved, as for a missing member.
  if (!name) return QString();
  base::Result<edt::ReadOutcome> read = edt::ReadEdtText(offset, length, *name, app::RealPath(GamePath, archive));
  if (!read.ok()) {
    // A member the archive lacks is not reported; the field just stays unresolved.
    if (read.status().kind() != base::ErrorKind::NotFound) ShowFailure(say::kCannotGetTexts, read.status());
    return QString();
  }
  // The position and member name are kept for WriteEdtText, which finds its place through this
  // field. The caller's offset becomes the absolute position only on success; a failed read leaves
  // it alone.
  field = app::TextField{true, read->position, *name};
  offset = static_cast<std::int32_t>(read->position.absolute);
  return app::FromCp1251(read->text);
}

bool TForm1::WriteEdtText(const QString& text, std::int32_t& offset, std::size_t length, const QString& archive,
                          app::TextField& field) {
  const std::optional<std::string> bytes = TextForCore(text);
  if (!bytes) return false;
  const std::filesystem::path real = app::RealPath(GamePath, archive);
  // Must run before the next lines: offset and the write both use field.position, which was set
  // when the text was read and may no longer fit the archive as it is now.
  if (const base::Status followed = app::FollowMember(field, real); !followed.ok()) {
    ShowFailure(say::kCannotChangeTexts, followed);
    return false;
  }
  // Set before the write, so the caller's offset has the followed position even when the write
  // then fails.
  offset = static_cast<std::int32_t>(field.position.absolute);
  if (const base::Status written = edt::WriteEdtText(*bytes, field.position, length, real); !written.ok()) {
    ShowFailure(say::kCannotChangeTexts, written);
    return false;
  }
  return true;
}
