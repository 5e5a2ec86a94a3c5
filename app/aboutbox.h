#pragma once
// The About window: a non-modal window of its own, one more for every choice of the menu.

#include <QDialog>

#include "ui_Unit2.h"

class TAboutBox : public QDialog, public Ui_TAboutBox {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);

 public slots:
  void OkButtonClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// The About window created last.
extern TAboutBox* AboutBox;
