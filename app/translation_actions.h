#pragma once
// The game menu's translation actions (N5ExportTexts, N5ImportTexts, whose handlers on
// TForm1 forward here): every text of the game out to a PO file, and a translation from
// one written back, all or nothing.

class TForm1;

namespace app {

class TranslationActions {
 public:
  explicit TranslationActions(TForm1& form) : form(form) {}

  void N5ExportTextsClick();
  void N5ImportTextsClick();

 private:
  TForm1& form;
};

}  // namespace app
