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
  // What StiOpenButtonClick does with the file chosen; also for a file given from outside.
  void ShowStiFile(const QString& path);
  void StiNextButtonClick();
  void StiPrevButtonClick();
  void StiSaveButtonClick();
  void StiSavePngClick();
  void StiSaveAllFramesClick();

  // The window's frame saves enabled only while there is a frame to save.
  void UpdateFrameActions();

 private:
  // A frame saved under the name of the image it comes from would destroy that image: told
  // (true), and nothing written.
  bool SavesOverTheImage(const QString& chosen);

  TForm1& form;
};

}  // namespace pages
