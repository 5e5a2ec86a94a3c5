#pragma once
// The game menu's mod actions (N5SaveMod, N5InstallMod, N5RemoveMod, whose handlers on
// TForm1 forward here): the player's changes saved as a mod, a mod installed when nothing
// clashes, and taken off again.

class TForm1;

namespace app {

class ModActions {
 public:
  explicit ModActions(TForm1& form) : form(form) {}

  void N5SaveModClick();
  void N5InstallModClick();
  void N5RemoveModClick();

 private:
  TForm1& form;
};

}  // namespace app
