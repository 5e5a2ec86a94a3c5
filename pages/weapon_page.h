#pragma once
// The weapon page: the catalogue's list, the three texts of the selected weapon and its
// picture. TForm1's handlers of the page forward here; the page's state fields
// (WeaponTextArchive, WeaponDescOffset, ...) stay TForm1's, and the page works on them there.

#include <vector>

#include "app/tform1.h"
#include "app/text_fields.h"

class QTreeWidgetItem;

namespace pages {

class WeaponPage {
 public:
  explicit WeaponPage(TForm1& form) : form(form) {}

  // The handlers connected to the page's controls, once the trees are filled.
  void Connect();

  void WeaponListChange(QTreeWidgetItem* Node);
  void WeaponApplyButton1Click();
  void WeaponApplyButton2Click();
  void WeaponApplyButton3Click();
  void WeaponApplyButton4Click();

  // Edits of the texts not yet written, and writing them all.
  bool WeaponEditsPending() const;
  bool SaveWeaponEdits();
  // The page empty, as before its first entry: its state fields, controls and fields.
  void Reset();
  // The entry whose texts the page shows (none before the first).
  QTreeWidgetItem* Shown() const { return shownWeapon; }
  // The caption of the weapon shown, for the status bar; empty before the first.
  QString ShownCaption() const;

 private:
  // The page's texts that the user changed, of those named.
  enum WeaponTexts { kShortNameText = 1, kLongNameText = 2, kDescText = 4 };
  std::vector<TForm1::TextToWrite> ChangedWeaponTexts(int which);

  TForm1& form;
  app::TextField weaponShortNameField, weaponLongNameField, weaponDescField;
  QTreeWidgetItem* shownWeapon = nullptr;
};

}  // namespace pages
