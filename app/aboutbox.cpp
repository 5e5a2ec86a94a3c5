#include "app/aboutbox.h"

#include <QCloseEvent>

#include "app/application.h"
#include "app/glyphs.h"
#include "app/layout.h"
#include "app/seams.h"
#include "k2_version.h"
#include "say/sentences.h"

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setFont(app::LayoutFont());
  // A fixed border whose only button is the close box, at the layout's size.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(size());
  move(app::kAboutBoxPosition);
  setModal(false);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  pal.setColor(QPalette::WindowText, Qt::yellow);
  setPalette(pal);
  setAutoFillBackground(true);
  Image1->setPixmap(QPixmap::fromImage(app::AboutLogo()));
  Image1->resize(Image1->pixmap().size());
  Label1->adjustSize();
  Label3->adjustSize();
  Label4->adjustSize();
  // The version and the licence come from the build and from say/, not from the layout.
  Label5->setText(app::Say(say::kAboutVersion).arg(QStringLiteral(K2_VERSION_TEXT)));
  Label6->setText(app::Say(say::kAboutLicence));
  connect(OkButton, &QPushButton::clicked, this, app::Guarded(this, &TAboutBox::OkButtonClick));
}

void TAboutBox::OkButtonClick() { close(); }

void TAboutBox::closeEvent(QCloseEvent* event) {
  // Closing only hides: the window stays until the program ends.
  hide();
  event->accept();
}
