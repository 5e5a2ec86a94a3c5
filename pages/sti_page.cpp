// The STI converter page: open a loose picture, step through its frames, save the frame
// on show as a BMP or PNG file, or every frame as numbered PNG files.
#include <QFile>

#include "app/application.h"
#include "app/real_path.h"
#include "app/tform1.h"
#include "base/path.h"
#include "sti/decoder.h"
#include "sti/frame_names.h"

void TForm1::ConnectStiPage() {
  connect(StiOpenButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::StiOpenButtonClick));
  connect(StiNextButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::StiNextButtonClick));
  connect(StiPrevButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::StiPrevButtonClick));
  connect(StiSaveButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::StiSaveButtonClick));
  StiSavePngAction = N5->addAction(app::Say(say::kSaveFramePng));
  StiSavePngAction->setObjectName(QStringLiteral("StiSavePngAction"));
  StiSaveAllFramesAction = N5->addAction(app::Say(say::kSaveAllFrames));
  StiSaveAllFramesAction->setObjectName(QStringLiteral("StiSaveAllFramesAction"));
  connect(StiSavePngAction, &QAction::triggered, this, app::Guarded(this, &TForm1::StiSavePngClick));
  connect(StiSaveAllFramesAction, &QAction::triggered, this, app::Guarded(this, &TForm1::StiSaveAllFramesClick));
}

void TForm1::StiOpenButtonClick() {
  const std::optional<QString> chosen = ChooseStiFile();
  if (!chosen) return;
  StiFilePath = *chosen;
  StiFrameIndex = 1;
  StiFrameCount = LoadStiImage(StiFilePath, QStringLiteral("0"), StiImage, 1);
  StiPrevButton->setEnabled(StiFrameCount > 1);
  StiNextButton->setEnabled(StiFrameCount > 1);
  UpdateStatusDetail();
}

void TForm1::StiNextButtonClick() {
  if (++StiFrameIndex > StiFrameCount) StiFrameIndex = 1;
  LoadStiImage(StiFilePath, QStringLiteral("0"), StiImage, StiFrameIndex);
  UpdateStatusDetail();
}

void TForm1::StiPrevButtonClick() {
  if (--StiFrameIndex < 1) StiFrameIndex = StiFrameCount;
  LoadStiImage(StiFilePath, QStringLiteral("0"), StiImage, StiFrameIndex);
  UpdateStatusDetail();
}

void TForm1::StiSaveButtonClick() {
  SaveDialog.DefaultExt = QStringLiteral("bmp");
  SaveDialog.Filter = app::Say(say::kBmpPicturesFilter);
  const std::optional<QString> chosen = dialogRunner.RunSave(SaveDialog);
  if (!chosen) return;
  if (!StiImage->HasPicture()) {
    // Nothing has been shown yet: there is no frame to write.
    ShowMessage(app::Say(say::kNoFrameToSave));
    return;
  }
  if (!StiImage->SaveBmp(*chosen)) {
    ShowMessage(app::Say(say::kCannotSave));
    return;
  }
  ShowStatus(app::Say(say::kSaved));
}

void TForm1::StiSavePngClick() {
  SaveDialog.DefaultExt = QStringLiteral("png");
  SaveDialog.Filter = app::Say(say::kPngPicturesFilter);
  const std::optional<QString> chosen = dialogRunner.RunSave(SaveDialog);
  if (!chosen) return;
  if (!StiImage->HasPicture()) {
    ShowMessage(app::Say(say::kNoFrameToSave));
    return;
  }
  if (!StiImage->SavePng(*chosen)) {
    ShowMessage(app::Say(say::kCannotSave));
    return;
  }
  ShowStatus(app::Say(say::kSaved));
}

void TForm1::StiSaveAllFramesClick() {
  SaveDialog.DefaultExt = QStringLiteral("png");
  SaveDialog.Filter = app::Say(say::kPngPicturesFilter);
  const std::optional<QString> chosen = dialogRunner.RunSave(SaveDialog);
  if (!chosen) return;
  if (!StiImage->HasPicture() || StiFilePath.isEmpty()) {
    ShowMessage(app::Say(say::kNoFrameToSave));
    return;
  }
  // Every frame decoded before the first file is written: an image that fails half-way
  // leaves no half of its frames behind.
  const sti::ImageSource source{app::RealPath(GamePath, StiFilePath), std::nullopt};
  std::vector<QImage> pictures;
  for (int k = 1; k <= StiFrameCount; ++k) {
    const base::Result<sti::LoadedImage> loaded = sti::LoadImage(source, k);
    if (!loaded.ok()) {
      ShowFailure(say::kCannotOpenPicture, loaded.status());
      return;
    }
    if (loaded->outcome != sti::Outcome::Decoded) {
      ShowMessage(app::Say(say::kNoFrameToSave));
      return;
    }
    pictures.push_back(app::FrameToImage(loaded->frame));
  }
  const std::filesystem::path output = base::PathFromUtf8(chosen->toStdString());
  for (int k = 1; k <= static_cast<int>(pictures.size()); ++k) {
    const std::filesystem::path path = sti::NumberedFramePath(output, k, static_cast<int>(pictures.size()));
    if (!app::SavePicture(pictures[static_cast<std::size_t>(k - 1)], QString::fromStdString(base::PathToUtf8(path)),
                          sti::PictureFormat::Png)) {
      ShowMessage(app::Say(say::kCannotSave));
      return;
    }
  }
  ShowStatus(app::Say(say::kFramesSaved) + QString::number(pictures.size()));
}
