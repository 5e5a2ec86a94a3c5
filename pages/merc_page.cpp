// The mercenary page: the roster's tree, the two texts of the selected mercenary and its
// four portraits.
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

QTreeWidgetItem* TreeEntry(QTreeWidget* tree, int index) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it, --index) {
    if (index == 0) return *it;
  }
  return nullptr;
}

}  // namespace

void TForm1::ConnectMercPage() {
  OnSelection(PersList, &TForm1::PersListChange, kMercPage);
  connect(PersApplyButton1, &QPushButton::clicked, this, app::Guarded(this, &TForm1::PersApplyButton1Click));
  connect(PersApplyButton2, &QPushButton::clicked, this, app::Guarded(this, &TForm1::PersApplyButton2Click));
  connect(PersApplyButton3, &QPushButton::clicked, this, app::Guarded(this, &TForm1::PersApplyButton3Click));
  connect(PersApplyButton4, &QPushButton::clicked, this, app::Guarded(this, &TForm1::PersApplyButton4Click));
  connect(PersApplyButton5, &QPushButton::clicked, this, app::Guarded(this, &TForm1::PersApplyButton5Click));
  connect(PersApplyButton6, &QPushButton::clicked, this, app::Guarded(this, &TForm1::PersApplyButton6Click));
  connect(PersApplyButton7, &QPushButton::clicked, this, app::Guarded(this, &TForm1::PersApplyButton7Click));
}

void TForm1::PersListChange(QTreeWidgetItem* Node) {
  const int index = TreeIndex(PersList, Node);
  if (index < 0) return;

  MercTextArchive = GamePath + app::FromLatin1(tables::kMercTextArchive);
  MercFacesArchive = GamePath + app::FromLatin1(tables::kMercFacesArchive);
  MercTextMember = app::FromLatin1(tables::MercTextMember(index));
  PersMemo1->PutText(QString());
  PersMemo2->PutText(QString());
  MercExtraOffset = 0;
  mercExtraField = app::TextField();
  PersEdit1->setText(QString::number(index));

  const std::optional<tables::MercDerived> merc = tables::DeriveMerc(index);
  if (!merc) {
    // A group stands for its first mercenary. Selecting that one runs this handler again,
    // at once, and shows the mercenary before this run goes on.
    QTreeWidgetItem* first = TreeEntry(PersList, index + 1);
    if (first == nullptr) return;
    if (first->parent() != nullptr) first->parent()->setExpanded(true);
    PersList->setCurrentItem(first);
    PersList->scrollToItem(first);
    return;
  }

  shownMerc = Node;
  for (std::size_t k = 0; k < 4; ++k) MercFaceMembers[k] = app::FromLatin1(merc->faceMembers[k]);
  MercBioOffset = merc->bioOffset;
  PersMemo1->PutText(ReadEdtText(MercBioOffset, tables::kBioLength, MercTextMember, MercTextArchive, mercBioField));
  if (merc->extraOffset) {
    MercExtraOffset = *merc->extraOffset;
    PersMemo2->PutText(
        ReadEdtText(MercExtraOffset, tables::kExtraLength, MercTextMember, MercTextArchive, mercExtraField));
  }
  app::ImageControl* const images[4] = {PersImage1, PersImage2, PersImage3, PersImage4};
  for (std::size_t k = 0; k < 4; ++k) LoadStiImage(MercFaceMembers[k], MercFacesArchive, images[k], 1);
}

void TForm1::PersApplyButton1Click() {}
void TForm1::PersApplyButton2Click() {}

void TForm1::PersApplyButton3Click() { SaveMercEdits(); }

bool TForm1::SaveMercEdits() {
  // The texts the user changed, both or (when either cannot be stored) neither; a text
  // left as it was read is not written again.
  std::vector<TextToWrite> texts;
  if (PersMemo1->Changed()) {
    texts.push_back({PersMemo1->JoinedLines(), &MercBioOffset, tables::kBioLength, &MercTextArchive, &mercBioField,
                     [this] { PersMemo1->MarkUnchanged(); }});
  }
  if (MercExtraOffset != 0 && PersMemo2->Changed()) {
    texts.push_back({PersMemo2->JoinedLines(), &MercExtraOffset, tables::kExtraLength, &MercTextArchive,
                     &mercExtraField, [this] { PersMemo2->MarkUnchanged(); }});
  }
  return WriteTexts(texts);
}

void TForm1::PersApplyButton4Click() { ReplacePicture(MercFaceMembers[0], MercFacesArchive, PersImage1); }
void TForm1::PersApplyButton5Click() { ReplacePicture(MercFaceMembers[1], MercFacesArchive, PersImage2); }
// Button 7 sits by the "65FACE" portrait, the third; button 6 by the "33FACE" one, the fourth.
void TForm1::PersApplyButton7Click() { ReplacePicture(MercFaceMembers[2], MercFacesArchive, PersImage3); }
void TForm1::PersApplyButton6Click() { ReplacePicture(MercFaceMembers[3], MercFacesArchive, PersImage4); }
