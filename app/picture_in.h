#pragma once
// A picture of any colours (PNG, BMP, JPEG) put in place of a portrait or a weapon's
// picture, from the game menu's ReplaceWithPictureAction or an image's context menu
// (ReplaceWithPictureItems).

#include <QString>

class TForm1;

namespace app {

class ImageControl;

class PictureIn {
 public:
  explicit PictureIn(TForm1& form) : form(form) {}

  // The actions put into the game menu and the images' context menus.
  void Connect();
  // The actions enabled for what the content pages show.
  void UpdateActions();

 private:
  void ReplaceWithPictureClick();
  // A picture the user chooses put into archive as member, and the member drawn again
  // from there into image whatever came of it.
  void ReplacePictureWithAny(const QString& member, const QString& archive, app::ImageControl* image);

  TForm1& form;
};

}  // namespace app
