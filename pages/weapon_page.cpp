// The weapon page: the catalogue's list, the three texts of the selected weapon and its
// picture.
#include <QTreeWidget>

#include "app/application.h"
#include "app/tform1.h"
#include "tables/tables.h"

void TForm1::ConnectWeaponPage() {
  OnSelection(WeaponList, &TForm1::WeaponListChange);
  connect(WeaponApplyButton1, &QPushButton::clicked, this, app::Guarded(this, &TForm1::WeaponApplyButton1Click));
  connect(WeaponApplyButton2, &QPushButton::clicked, this, app::Guarded(this, &TForm1::WeaponApplyButton2Click));
  connect(WeaponApplyButton3, &QPushButton::clicked, this, app::Guarded(this, &TForm1::WeaponApplyButton3Click));
  connect(WeaponApplyButton4, &QPushButton::clicked, this, app::Guarded(this, &TForm1::WeaponApplyButton4Click));
}

void TForm1::WeaponListChange(QTreeWidgetItem* Node) {
  // The weapons are all top-level entries, so an entry's position is its top-level index.
  const int position = Node != nullptr && Node->parent() == nullptr ? WeaponList->indexOfTopLevelItem(Node) : -1;
  const std::optional<tables::WeaponDerived> weapon = tables::DeriveWeapon(position);
  if (!weapon) return;

  WeaponTextArchive = GamePath + app::FromLatin1(tables::kWeaponTextArchive);
  WeaponImagesArchive = GamePath + app::FromLatin1(tables::kWeaponImagesArchive);
  WeaponTextMember = app::FromLatin1(tables::kWeaponTextMember);
  WeaponImageMember = app::FromLatin1(weapon->picture);
  // Offsets inside the member, set again before every read: a read adds the member's start.
  WeaponShortNameOffset = weapon->shortNameOffset;
  WeaponLongNameOffset = weapon->longNameOffset;
  WeaponDescOffset = weapon->descOffset;

  // The edits' limit of 74 is for typing: a stored name of up to 78 characters shows whole.
  WeaponEdit1->setText(
      ReadEdtText(WeaponShortNameOffset, tables::kNameLength, WeaponTextMember, WeaponTextArchive, weaponShortNameField));
  WeaponEdit2->setText(
      ReadEdtText(WeaponLongNameOffset, tables::kNameLength, WeaponTextMember, WeaponTextArchive, weaponLongNameField));
  // Shown from their first letter, as a name is read, not scrolled to the end.
  WeaponEdit1->setCursorPosition(0);
  WeaponEdit2->setCursorPosition(0);
  WeaponMemo1->clear();
  WeaponMemo1->PutText(
      ReadEdtText(WeaponDescOffset, tables::kDescLength, WeaponTextMember, WeaponTextArchive, weaponDescField));
  LoadStiImage(WeaponImageMember, WeaponImagesArchive, WeaponImage1, 1);
}

void TForm1::WeaponApplyButton1Click() {
  WriteEdtText(WeaponEdit1->text(), WeaponShortNameOffset, tables::kNameLength, WeaponTextArchive,
               weaponShortNameField);
}

void TForm1::WeaponApplyButton2Click() {
  WriteEdtText(WeaponEdit2->text(), WeaponLongNameOffset, tables::kNameLength, WeaponTextArchive, weaponLongNameField);
}

void TForm1::WeaponApplyButton3Click() {
  WriteEdtText(WeaponMemo1->JoinedLines(), WeaponDescOffset, tables::kDescLength, WeaponTextArchive, weaponDescField);
}

void TForm1::WeaponApplyButton4Click() { ReplacePicture(WeaponImageMember, WeaponImagesArchive, WeaponImage1); }
