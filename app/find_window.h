#pragma once
// "Найти…": a small window that finds a text in every text field of the game, and shows a
// hit chosen from its list in its page (through the question about edits not yet written).

#include <QDialog>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class TForm1;

namespace app {

class FindWindow : public QDialog {
 public:
  explicit FindWindow(TForm1& form);

  QLineEdit* FindText = nullptr;
  QListWidget* FindHits = nullptr;

  // The hits of the text now in FindText, one line each: the entry, the field, the text around the hit.
  void Search();
  // Selects the hit's mercenary or weapon and, once its page shows it, the hit in its field.
  void Choose(QListWidgetItem* hit);

 private:
  TForm1& form;
};

}  // namespace app
