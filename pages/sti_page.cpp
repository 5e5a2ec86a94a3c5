// The STI converter page: open a loose picture, step through its frames, save the frame
// on show as a BMP or PNG file, or every frame as numbered PNG files.
#include "pages/sti_page.h"

#include <QFile>

#include "app/application.h"
#include "app/real_path.h"
#include "app/tform1.h"
#include "base/path.h"
#include "base/replace.h"
#include "qtpicture/picture.h"
#include "sti/decoder.h"
#include "sti/frame_names.h"

namespace pages {

// Clicks reach this page through TForm1's handlers, wrapped in app::Guarded, not directly. The two
// frame actions are created here, and UpdateFrameActions dereferences them, so Connect has to run
// before ShowStiFile or anything else that updates them.
void StiPage::Connect() {
  QObject::connect(form.StiOpenButton, &QPushButton::clicked, &form, app::Guarded(&form, &TForm1::StiOpenButtonClick));
  QObject::connect(form.StiNextButton, &QPushButton::clicked, &form, app::Guarded(&form, &TForm1::StiNextButtonClick));
  QObject::connect(form.StiPrevButton, &QPushButton::clicked, &form, app::Guarded(&form, &TForm1::StiPrevButtonClick));
  QObject::connect(form.StiSaveButton, &QPushButton::clicked, &form, app::Guarded(&form, &TForm1::StiSaveButtonClick));
  form.StiSavePngAction = form.N5->addAction(app::Say(say::kSaveFramePng));
  form.StiSavePngAction->setObjectName(QStringLiteral("StiSavePngAction"));
  form.StiSaveAllFramesAction = form.N5->addAction(app::Say(say::kSaveAllFrames));
  form.StiSaveAllFramesAction->setObjectName(QStringLiteral("StiSaveAllFramesAction"));
  QObject::connect(form.StiSavePngAction, &QAction::triggered, &form, app::Guarded(&form, &TForm1::StiSavePngClick));
  QObject::connect(form.StiSaveAllFramesAction, &QAction::triggered, &form,
                   app::Guarded(&form, &TForm1::StiSaveAllFramesClick));
  UpdateFrameActions();
}

// Saving one frame writes the picture StiImage already holds, so a picture is enough. Saving all
// frames decodes the file again, so that action needs StiFilePath as well.
void StiPage::UpdateFrameActions() {
  form.StiSavePngAction->setEnabled(form.StiImage->HasPicture());
  form.StiSaveAllFramesAction->setEnabled(form.StiImage->HasPicture() && !form.StiFilePath.isEmpty());
}

// When no file is chosen, the picture, path and frame number on show stay as they were.
void StiPage::StiOpenButtonClick() {
  const std::optional<QString> chosen = form.ChooseStiFile();
  if (chosen) ShowStiFile(*chosen);
}

// Frames are numbered from 1. The frame count is taken here, from the load of frame 1, and the
// stepping and the save of all frames rely on it until another file is shown. The actions are
// updated after the load because they depend on what StiImage then holds.
void StiPage::ShowStiFile(const QString& path) {
  form.StiFilePath = path;
  form.StiFrameIndex = 1;
  form.StiFrameCount = form.LoadStiImage(form.StiFilePath, QStringLiteral("0"), form.StiImage, 1);
  // With fewer than two frames there is nothing to step to.
  form.StiPrevButton->setEnabled(form.StiFrameCount > 1);
  form.StiNextButton->setEnabled(form.StiFrameCount > 1);
  UpdateFrameActions();
  form.UpdateStatusDetail();
}

void StiPage::StiNextButtonClick() {
  // Steps past the last frame wrap to the first: with 5 frames, 5 becomes 6, which is over the
  // count, so frame 1 is loaded.
  if (++form.StiFrameIndex > form.StiFrameCount) form.StiFrameIndex = 1;
  form.LoadStiImage(form.StiFilePath, QStringLiteral("0"), form.StiImage, form.StiFrameIndex);
  form.UpdateStatusDetail();
}

void StiPage::StiPrevButtonClick() {
  // The wrap the other way: with 5 frames, 1 becomes 0, so frame 5 is loaded.
  if (--form.StiFrameIndex < 1) form.StiFrameIndex = form.StiFrameCount;
  form.LoadStiImage(form.StiFilePath, QStringLiteral("0"), form.StiImage, form.StiFrameIndex);
  form.UpdateStatusDetail();
}

// True means the caller must stop, and the user has already been told why. StiFilePath is resolved
// against GamePath first, so the chosen name is compared with the file the picture is read from.
bool StiPage::SavesOverTheImage(const QString& chosen) {
  const std::filesystem::path read[] = {app::RealPath(form.GamePath, form.StiFilePath)};
  const base::Status st = base::NotOverAnInput(app::PathOf(chosen), read);
  if (!st) form.ShowFailure(say::kCannotSave, st);
  return !st;
}

void StiPage::StiSaveButtonClick() {
  // Nothing shown yet: said before any dialog, since there is no frame to write.
  if (!form.StiImage->HasPicture()) {
    form.ShowMessage(app::Say(say::kNoFrameToSave));
    return;
  }
  // The PNG saves use this same SaveDialog, so each save sets its own extension and filter before
  // running it.
  form.SaveDialog.DefaultExt = QStringLiteral("bmp");
  form.SaveDialog.Filter = app::Say(say::kBmpPicturesFilter);
  const std::optional<QString> chosen = form.dialogRunner.RunSave(form.SaveDialog);
  // The order matters: a cancelled dialog leaves chosen empty, and it may be dereferenced only
  // after that test.
  if (!chosen || SavesOverTheImage(*chosen)) return;
  if (base::Status st = form.StiImage->SaveBmp(*chosen); !st) {
    form.ShowFailure(say::kCannotSave, st);
    return;
  }
  form.ShowStatus(app::Say(say::kSavedWhat).arg(app::FileNamePart(*chosen)));
}

void StiPage::StiSavePngClick() {
  if (!form.StiImage->HasPicture()) {
    form.ShowMessage(app::Say(say::kNoFrameToSave));
    return;
  }
  form.SaveDialog.DefaultExt = QStringLiteral("png");
  form.SaveDialog.Filter = app::Say(say::kPngPicturesFilter);
  const std::optional<QString> chosen =
      form.dialogRunner.RunSaveFor(QStringLiteral("frame-png"), form.SaveDialog, form.GamePath);
  if (!chosen || SavesOverTheImage(*chosen)) return;
  if (base::Status st = form.StiImage->SavePng(*chosen); !st) {
    form.ShowFailure(say::kCannotSave, st);
    return;
  }
  form.ShowStatus(app::Say(say::kSavedWhat).arg(app::FileNamePart(*chosen)));
}

// Works in three passes: decode every frame, then name, check and encode each one, then write them
// all together. A failure in either of the first two passes returns before anything is written.
void StiPage::StiSaveAllFramesClick() {
  if (!form.StiImage->HasPicture() || form.StiFilePath.isEmpty()) {
    form.ShowMessage(app::Say(say::kNoFrameToSave));
    return;
  }
  form.SaveDialog.DefaultExt = QStringLiteral("png");
  form.SaveDialog.Filter = app::Say(say::kPngPicturesFilter);
  const std::optional<QString> chosen =
      form.dialogRunner.RunSaveFor(QStringLiteral("all-frames"), form.SaveDialog, form.GamePath);
  if (!chosen) return;
  // Every frame decoded before the first file is written: an image that fails half-way
  // leaves no half of its frames behind.
  const sti::ImageSource source{app::RealPath(form.GamePath, form.StiFilePath), std::nullopt};
  std::vector<QImage> pictures;
  // The file is read anew for each frame, while the count dates from when it was shown, so a load
  // can still fail here.
  for (int k = 1; k <= form.StiFrameCount; ++k) {
    const base::Result<sti::LoadedImage> loaded = sti::LoadImage(source, k);
    if (!loaded.ok()) {
      form.ShowFailure(say::kCannotOpenPicture, loaded.status());
      return;
    }
    // A load without an error may still yield no decoded frame, and that also ends the whole save.
    if (loaded->outcome != sti::Outcome::Decoded) {
      form.ShowMessage(app::Say(say::kNoFrameToSave));
      return;
    }
    pictures.push_back(app::FrameToImage(loaded->frame));
  }
  const std::filesystem::path output = app::PathOf(*chosen);
  // All frames as one output: whole, or nothing of it, and never over the image itself.
  const std::filesystem::path read[] = {source.file};
  std::vector<std::vector<std::uint8_t>> encoded;
  std::vector<base::NewFile> files;
  for (int k = 1; k <= static_cast<int>(pictures.size()); ++k) {
    // The chosen name only serves as the base for the numbered ones, so the check against the
    // source image is made on each numbered path. File numbers start at 1 and the vector at 0: k =
    // 3 takes pictures[2].
    const std::filesystem::path path = sti::NumberedFramePath(output, k, static_cast<int>(pictures.size()));
    if (base::Status st = base::NotOverAnInput(path, read); !st) return form.ShowFailure(say::kCannotSave, st);
    auto bytes = qtpicture::EncodeImage(pictures[static_cast<std::size_t>(k - 1)], sti::PictureFormat::Png);
    if (!bytes.ok()) return form.ShowFailure(say::kCannotSave, base::Status(bytes.status()).In(path));
    encoded.push_back(std::move(*bytes));
    files.push_back({path, {}});
  }
  // Both vectors grew in step, so index i means the same frame in each. The bytes are attached
  // once encoded has stopped growing, and encoded outlives the write below.
  for (std::size_t i = 0; i < files.size(); ++i) files[i].bytes = encoded[i];
  if (base::Status st = base::WriteFilesWhole(files); !st) return form.ShowFailure(say::kCannotSave, st);
  form.ShowStatus(
      app::Say(say::kSavedWhat).arg(app::Count(static_cast<std::int64_t>(pictures.size()), say::kFrameForms)));
}

}  // namespace pages
