// The mercenary page: the roster's tree, the two texts of the selected mercenary and its
// four portraits.
#include "pages/merc_page.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "app/application.h"
#include "app/tform1.h"
#include "tables/tables.h"

namespace {

// The entry's position among all entries of the tree in order, collapsed groups
// included: the index the roster is looked up by. -1 when it is not in the tree.
int TreeIndex(QTreeWidget* tree, const QTreeWidgetItem* node) {
  int index = 0;
  for (QTreeWidgetItemIterator it(tree); *it; ++it, ++index) {
    if (*it == node) return index;
  }
  return -1;
}

}  // namespace

namespace pages {

QTreeWidgetItem* TreeEntry(QTreeWidget* tree, int index) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it, --index) {
    if (index == 0) return *it;
  }
  return nullptr;
}

void MercPage::Connect() {
  form.OnSelection(form.PersList, &TForm1::PersListChange, TForm1::kMercPage);
  QObject::connect(form.PersApplyButton1, &QPushButton::clicked, &form,
                   app::Guarded(&form, &TForm1::PersApplyButton1Click));
  QObject::connect(form.PersApplyButton2, &QPushButton::clicked, &form,
                   app::Guarded(&form, &TForm1::PersApplyButton2Click));
  QObject::connect(form.PersApplyButton3, &QPushButton::clicked, &form,
                   app::Guarded(&form, &TForm1::PersApplyButton3Click));
  QObject::connect(form.PersApplyButton4, &QPushButton::clicked, &form,
                   app::Guarded(&form, &TForm1::PersApplyButton4Click));
  QObject::connect(form.PersApplyButton5, &QPushButton::clicked, &form,
                   app::Guarded(&form, &TForm1::PersApplyButton5Click));
  QObject::connect(form.PersApplyButton6, &QPushButton::clicked, &form,
                   app::Guarded(&form, &TForm1::PersApplyButton6Click));
  QObject::connect(form.PersApplyButton7, &QPushButton::clicked, &form,
                   app::Guarded(&form, &TForm1::PersApplyButton7Click));
}

void MercPage::PersListChange(QTreeWidgetItem* Node) {
  const int index = TreeIndex(form.PersList, Node);
  if (index < 0) return;

  form.MercTextArchive = form.GamePath + app::FromLatin1(tables::kMercTextArchive);
  form.MercFacesArchive = form.GamePath + app::FromLatin1(tables::kMercFacesArchive);
  form.MercTextMember = app::FromLatin1(tables::MercTextMember(index));
  form.PersMemo1->PutText(QString());
  form.PersMemo2->PutText(QString());
  form.MercExtraOffset = 0;
  mercExtraField = app::TextField();
  form.PersEdit1->setText(QString::number(index));

  const std::optional<tables::MercDerived> merc = tables::DeriveMerc(index);
  if (!merc) {
    // A group stands for its first mercenary. Selecting that one runs this handler again,
    // at once, and shows the mercenary before this run goes on.
    QTreeWidgetItem* first = TreeEntry(form.PersList, index + 1);
    if (first == nullptr) return;
    if (first->parent() != nullptr) first->parent()->setExpanded(true);
    form.PersList->setCurrentItem(first);
    form.PersList->scrollToItem(first);
    return;
  }

  shownMerc = Node;
  for (std::size_t k = 0; k < 4; ++k) form.MercFaceMembers[k] = app::FromLatin1(merc->faceMembers[k]);
  form.MercBioOffset = merc->bioOffset;
  form.PersMemo1->PutText(form.ReadEdtText(form.MercBioOffset, tables::kBioLength, form.MercTextMember,
                                           form.MercTextArchive, mercBioField));
  if (merc->extraOffset) {
    form.MercExtraOffset = *merc->extraOffset;
    form.PersMemo2->PutText(form.ReadEdtText(form.MercExtraOffset, tables::kExtraLength, form.MercTextMember,
                                             form.MercTextArchive, mercExtraField));
  }
  app::ImageControl* const images[4] = {form.PersImage1, form.PersImage2, form.PersImage3, form.PersImage4};
  for (std::size_t k = 0; k < 4; ++k) form.LoadStiImage(form.MercFaceMembers[k], form.MercFacesArchive, images[k], 1);
}

void MercPage::PersApplyButton3Click() { SaveMercEdits(); }

bool MercPage::MercEditsPending() const {
  // The additional information is written only for a mercenary who has one.
  return form.PersMemo1->Changed() || (form.MercExtraOffset != 0 && form.PersMemo2->Changed());
}

bool MercPage::SaveMercEdits() {
  // The texts the user changed, both or (when either cannot be stored) neither; a text
  // left as it was read is not written again.
  std::vector<TForm1::TextToWrite> texts;
  if (form.PersMemo1->Changed()) {
    texts.push_back({form.PersMemo1->JoinedLines(), &form.MercBioOffset, tables::kBioLength, &form.MercTextArchive,
                     &mercBioField, [this] { form.PersMemo1->MarkUnchanged(); }, say::kBiographyWord});
  }
  if (form.MercExtraOffset != 0 && form.PersMemo2->Changed()) {
    texts.push_back({form.PersMemo2->JoinedLines(), &form.MercExtraOffset, tables::kExtraLength, &form.MercTextArchive,
                     &mercExtraField, [this] { form.PersMemo2->MarkUnchanged(); }, say::kExtraWord});
  }
  return form.WriteTexts(texts, shownMerc ? shownMerc->text(0) : QString());
}

void MercPage::PersApplyButton4Click() {
  form.ReplacePicture(form.MercFaceMembers[0], form.MercFacesArchive, form.PersImage1);
}
void MercPage::PersApplyButton5Click() {
  form.ReplacePicture(form.MercFaceMembers[1], form.MercFacesArchive, form.PersImage2);
}
// Button 7 sits by the "65FACE" portrait, the third; button 6 by the "33FACE" one, the fourth.
void MercPage::PersApplyButton7Click() {
  form.ReplacePicture(form.MercFaceMembers[2], form.MercFacesArchive, form.PersImage3);
}
void MercPage::PersApplyButton6Click() {
  form.ReplacePicture(form.MercFaceMembers[3], form.MercFacesArchive, form.PersImage4);
}

void MercPage::Reset() {
  shownMerc = nullptr;
  form.MercTextArchive.clear();
  form.MercFacesArchive.clear();
  form.MercTextMember.clear();
  for (QString& member : form.MercFaceMembers) member.clear();
  form.MercBioOffset = 0;
  form.MercExtraOffset = 0;
  mercBioField = app::TextField();
  mercExtraField = app::TextField();
  form.PersEdit1->clear();
  form.PersMemo1->PutText(QString());
  form.PersMemo2->PutText(QString());
  for (app::ImageControl* image : {form.PersImage1, form.PersImage2, form.PersImage3, form.PersImage4}) image->Clear();
}

}  // namespace pages
