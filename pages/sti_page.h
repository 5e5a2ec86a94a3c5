#pragma once
// The STI converter page: open a loose picture, step through its frames, save the frame
// on show as a BMP or PNG file, or every frame as numbered PNG files. The page keeps
// nothing of its own: the file and the frame are TForm1's StiFilePath, StiFrameIndex and
// StiFrameCount.

#include <QString>

class TForm1;

namespace pages {

class StiPage {
 public:
  explicit StiPage(TForm1& form) : form(form) {}

  // The handlers connected to the page's buttons, and its actions put into the game menu.
  void Connect();

  void StiOpenButtonClick();
  void StiNextButtonClick();
  void StiPrevButtonClick();
  void StiSaveButtonClick();
  void StiSavePngClick();
  void StiSaveAllFramesClick();

  // The file shown on the page as its Open shows a chosen one (a file opened from outside).
  void OpenStiFile(const QString& path);
  // The window's frame saves enabled only while there is a frame to save.
  void UpdateFrameActions();

 private:
  TForm1& form;
};

}  // namespace pages
