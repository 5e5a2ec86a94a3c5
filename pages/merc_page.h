#pragma once
// The mercenary page: the roster's tree, the two texts of the selected mercenary and its
// four portraits. TForm1's handlers of the page forward here; the page's state fields
// (MercTextArchive, MercBioOffset, ...) stay TForm1's, and the page works on them there.

#include "app/text_fields.h"

class QTreeWidget;
class QTreeWidgetItem;
class TForm1;

namespace windowtest {
class FormInternals;
}

namespace pages {

// The entry at index among all entries of the tree in order, groups included; null past the end.
QTreeWidgetItem* TreeEntry(QTreeWidget* tree, int index);

class MercPage {
 public:
  explicit MercPage(TForm1& form) : form(form) {}

  // The handlers connected to the page's controls, once the trees are filled.
  void Connect();

  void PersListChange(QTreeWidgetItem* Node);
  void PersApplyButton3Click();
  void PersApplyButton4Click();
  void PersApplyButton5Click();
  void PersApplyButton6Click();
  void PersApplyButton7Click();

  // Edits of the texts not yet written, and writing them.
  bool MercEditsPending() const;
  bool SaveMercEdits();
  // The page empty, as before its first entry: its state fields, controls and fields.
  void Reset();
  // The tree entry whose texts the page shows (none before the first).
  QTreeWidgetItem* Shown() const { return shownMerc; }

 private:
  friend class windowtest::FormInternals;

  TForm1& form;
  // Where each text offset of the state fields was read (see app::TextField).
  app::TextField mercBioField, mercExtraField;
  QTreeWidgetItem* shownMerc = nullptr;
};

}  // namespace pages
