// The STI converter page: open a loose picture, step through its frames, save the frame
// on show as a BMP file.
#include "app/application.h"
#include "app/tform1.h"

void TForm1::ConnectStiPage() {
  connect(StiOpenButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::StiOpenButtonClick));
  connect(StiNextButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::StiNextButtonClick));
  connect(StiPrevButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::StiPrevButtonClick));
  connect(StiSaveButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::StiSaveButtonClick));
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
