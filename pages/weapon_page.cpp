// The weapon page: the catalogue's list, the three texts of the selected weapon and its
// picture.
#include <QTreeWidget>

#include "app/application.h"
#include "app/tform1.h"
#include "tables/tables.h"

void TForm1::ConnectWeaponPage() {
  OnSelection(WeaponList, &TForm1::WeaponListChange, kWeaponPage);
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

  shownWeapon = Node;
  WeaponTextArchive = GamePath + app::FromLatin1(tables::kWeaponTextArchive);
  WeaponImagesArchive = GamePath + app::FromLatin1(tables::kWeaponImagesArchive);
  WeaponTextMember = app::FromLatin1(tables::kWeaponTextMember);
  WeaponImageMember = app::FromLatin1(weapon->picture);
  // Offsets inside the member, set again before every read: a read adds the member's start.
  WeaponShortNameOffset = weapon->shortNameOffset;
  WeaponLongNameOffset = weapon->longNameOffset;
  WeaponDescOffset = weapon->descOffset;

  // The edits' limit of 74 is for typing: a stored name of up to 78 characters shows whole.
  WeaponEdit1->PutText(
      ReadEdtText(WeaponShortNameOffset, tables::kNameLength, WeaponTextMember, WeaponTextArchive, weaponShortNameField));
  WeaponEdit2->PutText(
      ReadEdtText(WeaponLongNameOffset, tables::kNameLength, WeaponTextMember, WeaponTextArchive, weaponLongNameField));
  // Shown from their first letter, as a name is read, not scrolled to the end.
  WeaponEdit1->setCursorPosition(0);
  WeaponEdit2->setCursorPosition(0);
  WeaponMemo1->PutText(
      ReadEdtText(WeaponDescOffset, tables::kDescLength, WeaponTextMember, WeaponTextArchive, weaponDescField));
  LoadStiImage(WeaponImageMember, WeaponImagesArchive, WeaponImage1, 1);
}

std::vector<TForm1::TextToWrite> TForm1::ChangedWeaponTexts(int which) {
  // A text left as it was read is not written again.
  std::vector<TextToWrite> texts;
  if ((which & kShortNameText) && WeaponEdit1->Changed()) {
    texts.push_back({WeaponEdit1->text(), &WeaponShortNameOffset, tables::kNameLength, &WeaponTextArchive,
                     &weaponShortNameField, [this] { WeaponEdit1->MarkUnchanged(); }});
  }
  if ((which & kLongNameText) && WeaponEdit2->Changed()) {
    texts.push_back({WeaponEdit2->text(), &WeaponLongNameOffset, tables::kNameLength, &WeaponTextArchive,
                     &weaponLongNameField, [this] { WeaponEdit2->MarkUnchanged(); }});
  }
  if ((which & kDescText) && WeaponMemo1->Changed()) {
    texts.push_back({WeaponMemo1->JoinedLines(), &WeaponDescOffset, tables::kDescLength, &WeaponTextArchive,
                     &weaponDescField, [this] { WeaponMemo1->MarkUnchanged(); }});
  }
  return texts;
}

void TForm1::WeaponApplyButton1Click() { WriteTexts(ChangedWeaponTexts(kShortNameText)); }
void TForm1::WeaponApplyButton2Click() { WriteTexts(ChangedWeaponTexts(kLongNameText)); }
void TForm1::WeaponApplyButton3Click() { WriteTexts(ChangedWeaponTexts(kDescText)); }

// Leaving the weapon with edits: every changed text at once.
bool TForm1::SaveWeaponEdits() { return WriteTexts(ChangedWeaponTexts(kShortNameText | kLongNameText | kDescText)); }

void TForm1::WeaponApplyButton4Click() { ReplacePicture(WeaponImageMember, WeaponImagesArchive, WeaponImage1); }
