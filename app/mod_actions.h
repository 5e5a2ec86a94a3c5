#pragma once
// The game menu's mod actions (N5SaveMod, N5InstallMod, N5RemoveMod, whose handlers on
// TForm1 forward here): the player's changes saved as a mod, a mod installed when nothing
// clashes, and taken off again.

#include <QString>

#include <optional>
#include <string_view>

#include "base/sha256.h"
#include "mod/apply.h"
#include "mod/mod_file.h"

class TForm1;

namespace app {

class ModActions {
 public:
  explicit ModActions(TForm1& form) : form(form) {}

  void N5SaveModClick();
  void N5InstallModClick();
  void N5RemoveModClick();

 private:
  // A mod file the user chose, read whole: nothing when the user stopped or the file cannot
  // be read (then told, with failure as the sentence). Edits not yet written are settled first,
  // since both pages read their entry again after a mod is put in or taken off.
  struct ChosenMod {
    QString path;
    base::Digest digest{};
    mod::Mod read;
  };
  std::optional<ChosenMod> ChooseModFile(const QString& action, std::string_view failure);
  // After changes were put in (or taken off) across their archives at once: both pages read
  // again; true when all went in, else the conflicts or the failure have been told.
  bool TellOutcome(const mod::Outcome& outcome, std::string_view failure);

  TForm1& form;
};

}  // namespace app
