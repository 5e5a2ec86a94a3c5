// The weapon page: the catalogue's list, the three texts of the selected weapon and its
// picture.
#include "pages/weapon_page.h"

#include <QTreeWidget>

#include "app/application.h"
#include "app/tform1.h"
#include "tables/tables.h"

namespace pages {

void WeaponPage::Connect() {
  form.OnSelection(form.WeaponList, &TForm1::WeaponListChange, TForm1::kWeaponPage);
  QObject::connect(form.WeaponApplyButton1, &QPushButton::clicked, &form,
                   app::Guarded(&form, &TForm1::WeaponApplyButton1Click));
  QObject::connect(form.WeaponApplyButton2, &QPushButton::clicked, &form,
                   app::Guarded(&form, &TForm1::WeaponApplyButton2Click));
  QObject::connect(form.WeaponApplyButton3, &QPushButton::clicked, &form,
                   app::Guarded(&form, &TForm1::WeaponApplyButton3Click));
  QObject::connect(form.WeaponApplyButton4, &QPushButton::clicked, &form,
                   app::Guarded(&form, &TForm1::WeaponApplyButton4Click));
}

void WeaponPage::WeaponListChange(QTreeWidgetItem* Node) {
  // The weapons are all top-level entries, so an entry's position is its top-level index.
  const int position = Node != nullptr && Node->parent() == nullptr ? form.WeaponList->indexOfTopLevelItem(Node) : -1;
  const std::optional<tables::WeaponDerived> weapon = tables::DeriveWeapon(position);
  if (!weapon) return;

  shownWeapon = Node;
  form.WeaponTextArchive = form.GamePath + app::FromLatin1(tables::kWeaponTextArchive);
  form.WeaponImagesArchive = form.GamePath + app::FromLatin1(tables::kWeaponImagesArchive);
  form.WeaponTextMember = app::FromLatin1(tables::kWeaponTextMember);
  form.WeaponImageMember = app::FromLatin1(weapon->picture);
  // Offsets inside the member, set again before every read: a read adds the member's start.
  form.WeaponShortNameOffset = weapon->shortNameOffset;
  form.WeaponLongNameOffset = weapon->longNameOffset;
  form.WeaponDescOffset = weapon->descOffset;

  // The edits' limit of 74 is for typing: a stored name of up to 78 characters shows whole.
  form.WeaponEdit1->PutText(form.ReadEdtText(form.WeaponShortNameOffset, tables::kNameLength, form.WeaponTextMember,
                                             form.WeaponTextArchive, weaponShortNameField));
  form.WeaponEdit2->PutText(form.ReadEdtText(form.WeaponLongNameOffset, tables::kNameLength, form.WeaponTextMember,
                                             form.WeaponTextArchive, weaponLongNameField));
  // Shown from their first letter, as a name is read, not scrolled to the end.
  form.WeaponEdit1->setCursorPosition(0);
  form.WeaponEdit2->setCursorPosition(0);
  form.WeaponMemo1->PutText(form.ReadEdtText(form.WeaponDescOffset, tables::kDescLength, form.WeaponTextMember,
                                             form.WeaponTextArchive, weaponDescField));
  form.LoadStiImage(form.WeaponImageMember, form.WeaponImagesArchive, form.WeaponImage1, 1);
}

std::vector<TForm1::TextToWrite> WeaponPage::ChangedWeaponTexts(int which) {
  // A text left as it was read is not written again.
  std::vector<TForm1::TextToWrite> texts;
  if ((which & kShortNameText) && form.WeaponEdit1->Changed()) {
    texts.push_back({form.WeaponEdit1->text(), &form.WeaponShortNameOffset, tables::kNameLength,
                     &form.WeaponTextArchive, &weaponShortNameField, [this] { form.WeaponEdit1->MarkUnchanged(); },
                     say::kShortNameWord});
  }
  if ((which & kLongNameText) && form.WeaponEdit2->Changed()) {
    texts.push_back({form.WeaponEdit2->text(), &form.WeaponLongNameOffset, tables::kNameLength, &form.WeaponTextArchive,
                     &weaponLongNameField, [this] { form.WeaponEdit2->MarkUnchanged(); }, say::kLongNameWord});
  }
  if ((which & kDescText) && form.WeaponMemo1->Changed()) {
    texts.push_back({form.WeaponMemo1->JoinedLines(), &form.WeaponDescOffset, tables::kDescLength,
                     &form.WeaponTextArchive, &weaponDescField, [this] { form.WeaponMemo1->MarkUnchanged(); },
                     say::kDescriptionWord});
  }
  return texts;
}

void WeaponPage::WeaponApplyButton1Click() { form.WriteTexts(ChangedWeaponTexts(kShortNameText), ShownCaption()); }
void WeaponPage::WeaponApplyButton2Click() { form.WriteTexts(ChangedWeaponTexts(kLongNameText), ShownCaption()); }
void WeaponPage::WeaponApplyButton3Click() { form.WriteTexts(ChangedWeaponTexts(kDescText), ShownCaption()); }

QString WeaponPage::ShownCaption() const { return shownWeapon ? shownWeapon->text(0) : QString(); }

bool WeaponPage::WeaponEditsPending() const {
  return form.WeaponEdit1->Changed() || form.WeaponEdit2->Changed() || form.WeaponMemo1->Changed();
}

// Leaving the weapon with edits: every changed text at once.
bool WeaponPage::SaveWeaponEdits() {
  return form.WriteTexts(ChangedWeaponTexts(kShortNameText | kLongNameText | kDescText), ShownCaption());
}

void WeaponPage::WeaponApplyButton4Click() {
  form.ReplacePicture(form.WeaponImageMember, form.WeaponImagesArchive, form.WeaponImage1);
}

void WeaponPage::Reset() {
  shownWeapon = nullptr;
  form.WeaponImagesArchive.clear();
  form.WeaponImageMember.clear();
  form.WeaponTextArchive.clear();
  form.WeaponTextMember.clear();
  form.WeaponShortNameOffset = 0;
  form.WeaponLongNameOffset = 0;
  form.WeaponDescOffset = 0;
  weaponShortNameField = app::TextField();
  weaponLongNameField = app::TextField();
  weaponDescField = app::TextField();
  form.WeaponEdit1->PutText(QString());
  form.WeaponEdit2->PutText(QString());
  form.WeaponMemo1->PutText(QString());
  form.WeaponImage1->Clear();
}

}  // namespace pages
