#include "app/tform1.h"

#include <QCloseEvent>
#include <QTreeWidget>

#include <algorithm>
#include <stdexcept>

#include "app/aboutbox.h"
#include "app/application.h"
#include "app/glyphs.h"
#include "app/layout.h"
#include "base/path.h"
#include "base/text.h"
#include "slf/journal.h"
#include "tables/tables.h"

TForm1* Form1 = nullptr;

namespace {

// Whether the name part of path ends in extension (with its dot) from its last ".",
// letter case aside, as member names compare.
bool HasExtension(const QString& path, std::string_view extension) {
  const QString name = app::FileNamePart(path);
  const qsizetype dot = name.lastIndexOf('.');
  const std::optional<std::string> ext = app::ToCp1251(dot < 0 ? QString() : name.mid(dot));
  return ext && base::EqualsIgnoreCaseCp1251(*ext, extension);
}

}  // namespace

TForm1::TForm1(const app::GameFolder& game, app::Messages& messages, app::FileDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), messages(messages), dialogRunner(dialogs) {
  setupUi(this);
  BuildFrame();
  FillTrees();

  OpenDialog.DefaultExt = QStringLiteral("slf");
  OpenDialog.Filter = app::Say(say::kSlfFilesFilter);
  OpenDialog.OnCanClose = Check(&TForm1::OpenDialogCanClose);
  SaveDialog.Filter = app::Say(say::kAllFilesFilter);

  connect(N2, &QAction::triggered, this, app::Guarded(this, &TForm1::N2Click));
  connect(N4, &QAction::triggered, this, app::Guarded(this, &TForm1::N4Click));
  ConnectMercPage();
  ConnectWeaponPage();
  ConnectStiPage();
  ConnectSlfPage();

  // The game folder: found once, here, before the window is shown.
  GamePath.clear();
  switch (game.state) {
    case app::GameFolder::State::Given:
    case app::GameFolder::State::Found:
      GamePath = game.path;
      break;
    case app::GameFolder::State::KeyMissing:
      ShowMessage(app::Say(say::kGameNotFound));
      break;
    case app::GameFolder::State::ValueNotString:
      // A value of another type is a registry read error: it ends the construction, and
      // main() shows it and ends the program.
      throw std::runtime_error((app::Say(say::kGamePathNotText) + ' ' + game.detail).toStdString());
  }
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::BuildFrame() {
  // setupUi() has sized the window as the layout gives it: that is the client area.
  const QSize clientArea = size();
  setFont(app::LayoutFont());
  setWindowTitle(app::Say(say::kProgramTitle));
  setWindowIcon(app::ProgramIcon());
  PageControl->setCurrentWidget(PersPage);

  // Fixed border, and the layout's client area below the menu bar.
  centralWidget()->setFixedSize(clientArea);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  move(app::kMainWindowPosition);

  // Labels that size themselves to their captions.
  for (QLabel* label : {PersLabel1, PersLabel2, PersLabel3, PersLabel4, PersLabel5, WeaponLabel1, WeaponLabel2,
                        WeaponLabel3, WeaponLabel4, WeaponLabel5, SlfLabel3, SlfLabel4, SlfLabel5}) {
    label->adjustSize();
  }

  const QIcon check(app::CheckMarkGlyph());
  for (QPushButton* button : {PersApplyButton1, PersApplyButton2, PersApplyButton3, PersApplyButton4, PersApplyButton5,
                              PersApplyButton6, PersApplyButton7, WeaponApplyButton1, WeaponApplyButton2,
                              WeaponApplyButton3, WeaponApplyButton4}) {
    button->setIcon(check);
    button->setIconSize(QSize(13, 13));
  }
  StiPrevButton->setIcon(QIcon(app::ArrowGlyph(true)));
  StiNextButton->setIcon(QIcon(app::ArrowGlyph(false)));
  StiPrevButton->setIconSize(QSize(16, 16));
  StiNextButton->setIconSize(QSize(16, 16));

  PersMemo1->setMaxLength(380);
  PersMemo2->setMaxLength(140);
  WeaponMemo1->setMaxLength(224);
  WeaponEdit1->setTypingLimit(74);
  WeaponEdit2->setTypingLimit(74);

  // The tree is first in the tab order and has the focus when the window opens.
  PersList->setFocus(Qt::OtherFocusReason);

  StiScrollBox->setWidget(StiImage);
  StiImage->resize(640, 480);
  SlfListBox->setStyleSheet(QStringLiteral("QListWidget::item { height: 14px; }"));
}

void TForm1::FillTrees() {
  // Both trees come from the tables, in the tables' order, which is what the pages index.
  PersList->clear();
  QTreeWidgetItem* group = nullptr;
  for (const tables::MercRow& row : tables::MercRoster()) {
    const QString caption = QString::fromUtf8(row.captionUtf8.data(), static_cast<qsizetype>(row.captionUtf8.size()));
    if (row.group) {
      group = new QTreeWidgetItem(PersList, QStringList{caption});
    } else {
      new QTreeWidgetItem(group, QStringList{caption});
    }
  }
  WeaponList->clear();
  for (const tables::WeaponRow& row : tables::WeaponCatalogue()) {
    const QString caption = QString::fromUtf8(row.captionUtf8.data(), static_cast<qsizetype>(row.captionUtf8.size()));
    new QTreeWidgetItem(WeaponList, QStringList{caption});
  }
}

// ---- Dialogs and messages ---------------------------------------------------------------

app::CanCloseCheck TForm1::Check(void (TForm1::*check)(app::DialogSetup*, bool&)) {
  return [this, check](app::DialogSetup* sender, bool& canClose) { (this->*check)(sender, canClose); };
}

void TForm1::OpenDialogCanClose(app::DialogSetup* Sender, bool& CanClose) {
  if (!HasExtension(Sender->FileName, ".slf")) CanClose = false;
}

void TForm1::OpenDialogCanClose1(app::DialogSetup* Sender, bool& CanClose) {
  if (!HasExtension(Sender->FileName, ".sti")) CanClose = false;
}

void TForm1::ShowMessage(const QString& text) { messages.Show(text); }

void TForm1::ShowFailure(std::string_view sentence, const base::Status& status) {
  messages.Show(app::Say(sentence), status.kind() == base::ErrorKind::Busy ? app::Say(say::kFileBusy) : QString());
}

bool TForm1::OfferForeignJournal(const std::filesystem::path& archive, const std::filesystem::path& journal) {
  if (std::find(toldJournals.begin(), toldJournals.end(), journal) != toldJournals.end()) return false;
  toldJournals.push_back(journal);
  const QString where = app::Say(say::kForeignJournal) + QStringLiteral(": ") +
                        QString::fromStdString(base::PathToUtf8(journal));
  if (!messages.Ask(where, app::Say(say::kApplyJournal))) return false;
  const base::Status applied = slf::ApplyJournal(archive, journal);
  if (applied.ok()) return true;
  messages.Show(app::Say(say::kCannotModify), applied.kind() == base::ErrorKind::JournalInvalid
                                                  ? app::Say(say::kJournalNotThisArchive)
                                                  : (applied.kind() == base::ErrorKind::Busy ? app::Say(say::kFileBusy)
                                                                                              : QString()));
  return false;
}

std::optional<std::string> TForm1::TextForCore(const QString& text) {
  std::optional<std::string> cp1251 = app::ToCp1251(text);
  if (!cp1251) ShowMessage(app::Say(say::kUnrepresentableText));
  return cp1251;
}

// ---- What several pages share -------------------------------------------------------------

std::optional<QString> TForm1::ChooseStiFile() {
  OpenDialog.DefaultExt = QStringLiteral("sti");
  OpenDialog.Filter = app::Say(say::kStiFilesFilter);
  OpenDialog.OnCanClose = Check(&TForm1::OpenDialogCanClose1);
  return dialogRunner.RunOpen(OpenDialog);
}

void TForm1::ReplacePicture(const QString& member, const QString& archive, app::ImageControl* image) {
  const std::optional<QString> chosen = ChooseStiFile();
  if (!chosen) return;
  ReplaceInSlf(member, *chosen, archive);
  // Drawn again whatever came of the replacement: what the archive holds now is shown.
  LoadStiImage(member, archive, image, 1);
}

void TForm1::OnSelection(QTreeWidget* tree, void (TForm1::*handler)(QTreeWidgetItem*)) {
  connect(tree, &QTreeWidget::itemSelectionChanged, this, app::Guarded([this, tree, handler] {
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    if (!selected.isEmpty()) (this->*handler)(selected.first());
  }));
}

// ---- Menu and About box ------------------------------------------------------------------

void TForm1::N2Click() { close(); }

void TForm1::N4Click() {
  aboutBoxes.push_back(std::make_unique<TAboutBox>());
  AboutBox = aboutBoxes.back().get();
  AboutBox->show();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The About windows are windows of their own: they must not keep the program alive.
  for (const auto& box : aboutBoxes) box->hide();
  event->accept();
}
