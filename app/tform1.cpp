#include "app/tform1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QShortcut>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

#include "app/aboutbox.h"
#include "app/find_window.h"
#include "app/application.h"
#include "app/glyphs.h"
#include "app/growth.h"
#include "app/layout.h"
#include "app/mod_actions.h"
#include "app/originals.h"
#include "app/picture_in.h"
#include "app/real_path.h"
#include "app/settings.h"
#include "app/translation_actions.h"
#include "base/path.h"
#include "base/text.h"
#include "edt/edt.h"
#include "pages/merc_page.h"
#include "pages/slf_page.h"
#include "pages/sti_page.h"
#include "pages/weapon_page.h"
#include "say/detail.h"
#include "slf/journal.h"
#include "tables/tables.h"

TForm1* Form1 = nullptr;

namespace {

// The menu bar opens on Alt alone, as it does on Windows, whatever the style at hand.
class AltOpensMenuStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// A drag of files over a text field is a file for the window to open, never text to put in
// the field: ignored there, the drag goes on to the window.
class FileDragsToTheWindow : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
      return QObject::eventFilter(watched, event);
    }
    auto* drag = static_cast<QDropEvent*>(event);
    const QMimeData* data = drag->mimeData();
    if (!data || !data->hasUrls()) return false;
    const QList<QUrl> urls = data->urls();
    if (!std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); })) return false;
    drag->ignore();
    return true;
  }
};

}  // namespace

TForm1::TForm1(const app::GameFolder& game, app::Messages& messages, app::FileDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      messages(messages),
      dialogRunner(dialogs),
      mercPage(std::make_unique<pages::MercPage>(*this)),
      weaponPage(std::make_unique<pages::WeaponPage>(*this)),
      stiPage(std::make_unique<pages::StiPage>(*this)),
      slfPage(std::make_unique<pages::SlfPage>(*this)),
      originals(std::make_unique<app::Originals>(*this)),
      pictureIn(std::make_unique<app::PictureIn>(*this)),
      translationActions(std::make_unique<app::TranslationActions>(*this)),
      modActions(std::make_unique<app::ModActions>(*this)) {
  setupUi(this);
  setAcceptDrops(true);
  BuildFrame();
  FillTrees();

  OpenDialog.DefaultExt = QStringLiteral("slf");
  OpenDialog.Filter = app::Say(say::kSlfFilesFilter);
  OpenDialog.OnCanClose = Check(&TForm1::OpenDialogCanClose);
  SaveDialog.Filter = app::Say(say::kAllFilesFilter);

  connect(N2, &QAction::triggered, this, app::Guarded(this, &TForm1::N2Click));
  connect(N4, &QAction::triggered, this, app::Guarded(this, &TForm1::N4Click));
  connect(N6, &QAction::triggered, this, app::Guarded(this, &TForm1::N6Click));
  connect(N5ExportTexts, &QAction::triggered, this, app::Guarded(this, &TForm1::N5ExportTextsClick));
  connect(N5ImportTexts, &QAction::triggered, this, app::Guarded(this, &TForm1::N5ImportTextsClick));
  connect(N5SaveMod, &QAction::triggered, this, app::Guarded(this, &TForm1::N5SaveModClick));
  connect(N5InstallMod, &QAction::triggered, this, app::Guarded(this, &TForm1::N5InstallModClick));
  connect(N5RemoveMod, &QAction::triggered, this, app::Guarded(this, &TForm1::N5RemoveModClick));
  connect(N5Find, &QAction::triggered, this, app::Guarded(this, &TForm1::N5FindClick));
  N7->setChecked(originals->Keeping());
  connect(N7, &QAction::triggered, this, app::Guarded(this, &TForm1::N7Click));
  connect(N8, &QAction::triggered, this, app::Guarded(this, &TForm1::N8Click));
  connect(N9, &QAction::triggered, this, app::Guarded(this, &TForm1::N9Click));
  connect(StatusChooseFolder, &QPushButton::clicked, this, app::Guarded(this, &TForm1::N6Click));
  mercPage->Connect();
  weaponPage->Connect();
  stiPage->Connect();
  slfPage->Connect();
  pictureIn->Connect();
  auto* fileDrags = new FileDragsToTheWindow(this);
  for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->installEventFilter(fileDrags);
  for (QPlainTextEdit* memo : findChildren<QPlainTextEdit*>()) {
    memo->installEventFilter(fileDrags);
    memo->viewport()->installEventFilter(fileDrags);
  }

  // The game folder: found once, here, before the window is shown.
  GamePath.clear();
  switch (game.state) {
    case app::GameFolder::State::Given:
    case app::GameFolder::State::Remembered:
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
  // A folder without the game's archives is kept as it was given, and the pages wait for
  // another: one box now rather than one per read on every click.
  if (game.lacksArchives) {
    gameFolderUsable = false;
    ShowMessage(app::Say(say::kNoGameArchives).arg(app::DataFolderShown(game.path)));
  }
  UpdateGameFolderState();
  // The default size: the layout's client area with the menu and status bars. A size the
  // user chose before is the program's start to restore, never the window's.
  resize(minimumSizeHint());
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
  // The controls go after this part of the window: what they (and the focus moving off
  // them) signal from then on must not reach the status bar's handlers.
  disconnect(qApp, nullptr, this, nullptr);
  for (QObject* sender : std::initializer_list<QObject*>{PageControl, PersMemo1, PersMemo2, WeaponMemo1, WeaponEdit1,
                                                         WeaponEdit2, PersList, WeaponList}) {
    disconnect(sender, nullptr, this, nullptr);
  }
}

void TForm1::BuildFrame() {
  // setupUi() has sized the window as the layout gives it: that is the client area.
  const QSize clientArea = size();
  setFont(app::LayoutFont());
  setWindowTitle(app::Say(say::kProgramTitle));
  setWindowIcon(app::ProgramIcon());
  PageControl->setCurrentWidget(PersPage);

  // The layout's client area below the menu bar is the least the window gives the pages;
  // a larger window gives the difference to the lists, the trees and the picture's box.
  centralWidget()->setMinimumSize(clientArea);
  move(app::kMainWindowPosition);

  // Labels that size themselves to their captions.
  for (QLabel* label : {PersLabel1, PersLabel2, PersLabel3, PersLabel4, PersLabel5, WeaponLabel1, WeaponLabel2,
                        WeaponLabel3, WeaponLabel4, WeaponLabel5, SlfLabel3, SlfLabel4, SlfLabel5}) {
    label->adjustSize();
  }

  const QIcon check(app::CheckMarkGlyph());
  for (QPushButton* button :
       {PersApplyButton1, PersApplyButton2, PersApplyButton3, PersApplyButton4, PersApplyButton5, PersApplyButton6,
        PersApplyButton7, WeaponApplyButton1, WeaponApplyButton2, WeaponApplyButton3, WeaponApplyButton4}) {
    button->setIcon(check);
    button->setIconSize(QSize(13, 13));
  }
  StiPrevButton->setIcon(QIcon(app::ArrowGlyph(true)));
  StiNextButton->setIcon(QIcon(app::ArrowGlyph(false)));
  StiPrevButton->setIconSize(QSize(16, 16));
  StiNextButton->setIconSize(QSize(16, 16));

  PersMemo1->setMaxLength(tables::kBioTypingLimit);
  PersMemo2->setMaxLength(tables::kExtraTypingLimit);
  WeaponMemo1->setMaxLength(tables::kDescTypingLimit);
  WeaponEdit1->setTypingLimit(tables::kNameTypingLimit);
  WeaponEdit2->setTypingLimit(tables::kNameTypingLimit);

  // The tree is first in the tab order and has the focus when the window opens.
  PersList->setFocus(Qt::OtherFocusReason);

  StiScrollBox->setWidget(StiImage);
  StiImage->resize(640, 480);
  SlfListBox->setStyleSheet(QStringLiteral("QListWidget::item { height: 14px; }"));

  // Counted from the places the layout gives, once the labels have sized themselves.
  growth = new app::Growth(centralWidget(), clientArea);
  growth->Add(PersList, app::Growth::kTaller);
  growth->Add(WeaponList, app::Growth::kTaller);
  growth->Add(StiScrollBox, app::Growth::kWider | app::Growth::kTaller);
  growth->Add(SlfListBox, app::Growth::kWider | app::Growth::kTaller);
  for (QWidget* right :
       std::initializer_list<QWidget*>{SlfLabel1, SlfLabel2, SlfLabel3, SlfLabel4, SlfLabel5, SlfOpenButton,
                                       SlfExtractButton, SlfDeleteButton, SlfAddButton, SlfEdit}) {
    growth->Add(right, app::Growth::kFollowRight);
  }

  // Each apply button says what it applies.
  const std::pair<QPushButton*, std::string_view> tips[] = {
      {PersApplyButton1, say::kTipNameNotSaved},          {PersApplyButton2, say::kTipNickNotSaved},
      {PersApplyButton3, say::kTipSaveMercTexts},         {PersApplyButton4, say::kTipReplaceBigPortrait},
      {PersApplyButton5, say::kTipReplacePortrait},       {PersApplyButton6, say::kTipReplaceSmallPortrait},
      {PersApplyButton7, say::kTipReplaceMediumPortrait}, {WeaponApplyButton1, say::kTipSaveShortName},
      {WeaponApplyButton2, say::kTipSaveLongName},        {WeaponApplyButton3, say::kTipSaveDescription},
      {WeaponApplyButton4, say::kTipReplacePicture}};
  for (const auto& [button, tip] : tips) button->setToolTip(app::Say(tip));

  // The game menu after "Файл"; F10 and Alt open the menu bar.
  N5 = new QMenu(app::Say(say::kGameMenu), MainMenu);
  N5->setObjectName(QStringLiteral("N5"));
  N6 = N5->addAction(app::Say(say::kChooseGameFolder));
  N6->setObjectName(QStringLiteral("N6"));
  N5ExportTexts = N5->addAction(app::Say(say::kExportTranslation));
  N5ExportTexts->setObjectName(QStringLiteral("N5ExportTexts"));
  N5ImportTexts = N5->addAction(app::Say(say::kImportTranslation));
  N5ImportTexts->setObjectName(QStringLiteral("N5ImportTexts"));
  N5->addSeparator();
  N5SaveMod = N5->addAction(app::Say(say::kSaveAsMod));
  N5SaveMod->setObjectName(QStringLiteral("N5SaveMod"));
  N5InstallMod = N5->addAction(app::Say(say::kInstallMod));
  N5InstallMod->setObjectName(QStringLiteral("N5InstallMod"));
  N5RemoveMod = N5->addAction(app::Say(say::kRemoveMod));
  N5RemoveMod->setObjectName(QStringLiteral("N5RemoveMod"));
  N5->addSeparator();
  N5Find = N5->addAction(app::Say(say::kFind));
  N5Find->setObjectName(QStringLiteral("N5Find"));
  N5Find->setShortcut(QKeySequence(QKeySequence::Find));
  N5->addSeparator();
  N7 = N5->addAction(app::Say(say::kKeepOriginals));
  N7->setObjectName(QStringLiteral("N7"));
  N7->setCheckable(true);
  N8 = N5->addAction(app::Say(say::kRestoreOriginals));
  N8->setObjectName(QStringLiteral("N8"));
  N9 = N5->addAction(app::Say(say::kDeleteBackups));
  N9->setObjectName(QStringLiteral("N9"));
  MainMenu->addMenu(N5);
  auto* altStyle = new AltOpensMenuStyle;
  altStyle->setParent(this);  // outlives the menu bar, which only uses it
  MainMenu->setStyle(altStyle);
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(f10, &QShortcut::activated, this, app::Guarded([this] { MainMenu->setActiveAction(N1->menuAction()); }));

  // The status bar goes below the central widget, which keeps its size: the window grows.
  StatusDetail = new QLabel(statusBar());
  StatusChooseFolder = new QPushButton(app::Say(say::kChooseGameFolder), statusBar());
  StatusChooseFolder->setFlat(true);
  StatusChooseFolder->setCursor(Qt::PointingHandCursor);
  StatusChooseFolder->setStyleSheet(
      QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; "
                     "border: none; padding: 0 4px; }"));
  statusBar()->addPermanentWidget(StatusChooseFolder);
  statusBar()->addPermanentWidget(StatusDetail);
  statusBar()->setSizeGripEnabled(false);
  connect(qApp, &QApplication::focusChanged, this, app::Guarded(this, &TForm1::UpdateStatusDetail));
  connect(PageControl, &QTabWidget::currentChanged, this, app::Guarded(this, &TForm1::UpdateStatusDetail));
  for (app::LimitedMemo* memo : {PersMemo1, PersMemo2, WeaponMemo1}) {
    connect(memo, &QPlainTextEdit::textChanged, this, app::Guarded(this, &TForm1::UpdateStatusDetail));
    // Typed, not filled in by a page: only the user's own edit starts another change.
    connect(memo, &QPlainTextEdit::textChanged, this, app::Guarded([this, memo] {
              if (memo->hasFocus()) ClearSuccess();
            }));
  }
  for (app::LimitedEdit* edit : {WeaponEdit1, WeaponEdit2}) {
    connect(edit, &QLineEdit::textChanged, this, app::Guarded(this, &TForm1::UpdateStatusDetail));
  }
  for (QLineEdit* edit : std::initializer_list<QLineEdit*>{WeaponEdit1, WeaponEdit2, PersEdit1, PersEdit2, SlfEdit}) {
    connect(edit, &QLineEdit::textEdited, this, app::Guarded(this, &TForm1::ClearSuccess));
  }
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
  if (!app::HasExtension(Sender->FileName, ".slf")) CanClose = false;
}

void TForm1::OpenDialogCanClose1(app::DialogSetup* Sender, bool& CanClose) {
  if (!app::HasExtension(Sender->FileName, ".sti")) CanClose = false;
}

void TForm1::ShowMessage(const QString& text) { messages.Show(text); }

void TForm1::ShowFailure(std::string_view sentence, const base::Status& status) {
  messages.Show(app::Say(sentence), app::Say(say::Detail(status)));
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
  const QSize before = image->HasPicture() ? image->Picture().size() : QSize();
  const bool replaced = ReplaceInSlf(member, *chosen, archive);
  // Drawn again whatever came of the replacement: what the archive holds now is shown.
  LoadStiImage(member, archive, image, 1);
  if (!replaced) return;
  TellPictureReplaced(member, before, image->HasPicture() ? image->Picture().size() : QSize());
}

void TForm1::TellPictureReplaced(const QString& member, QSize before, QSize after) {
  // A picture of another size goes in as it is; the status bar names both sizes.
  if (before.isValid() && after.isValid() && before != after) {
    ShowStatus(app::Say(say::kPictureResized)
                   .arg(member)
                   .arg(before.width())
                   .arg(before.height())
                   .arg(after.width())
                   .arg(after.height()));
  } else {
    ShowStatus(app::Say(say::kPictureReplaced).arg(member));
  }
}

void TForm1::OnSelection(QTreeWidget* tree, void (TForm1::*handler)(QTreeWidgetItem*), EditedPages page) {
  connect(tree, &QTreeWidget::itemSelectionChanged, this, app::Guarded([this, tree, handler, page] {
            if (restoringSelection) return;
            const QList<QTreeWidgetItem*> selected = tree->selectedItems();
            if (selected.isEmpty()) return;
            if (!SettleEdits(page)) {
              // The user stays: the entry shown is selected again, and nothing is read.
              QTreeWidgetItem* shown = page == kMercPage ? mercPage->Shown() : weaponPage->Shown();
              restoringSelection = true;
              if (shown != nullptr) {
                tree->setCurrentItem(shown);
              } else {
                tree->clearSelection();
                tree->setCurrentItem(nullptr);
              }
              restoringSelection = false;
              return;
            }
            (this->*handler)(selected.first());
          }));
}

// ---- Edits not yet written ------------------------------------------------------------------

bool TForm1::SettleEdits(EditedPages pages) {
  const bool merc = (pages & kMercPage) && mercPage->MercEditsPending();
  const bool weapon = (pages & kWeaponPage) && weaponPage->WeaponEditsPending();
  if (!merc && !weapon) return true;
  switch (messages.AskToSave(app::Say(say::kSaveChanges))) {
    case app::Messages::SaveAnswer::Save:
      return (!merc || mercPage->SaveMercEdits()) && (!weapon || weaponPage->SaveWeaponEdits());
    case app::Messages::SaveAnswer::Discard:
      ForgetEdits(pages);
      return true;
    case app::Messages::SaveAnswer::Cancel:
      break;
  }
  return false;
}

void TForm1::ForgetEdits(EditedPages pages) {
  if (pages & kMercPage) {
    PersMemo1->MarkUnchanged();
    PersMemo2->MarkUnchanged();
  }
  if (pages & kWeaponPage) {
    WeaponEdit1->MarkUnchanged();
    WeaponEdit2->MarkUnchanged();
    WeaponMemo1->MarkUnchanged();
  }
}

bool TForm1::ConfirmTextSurvives(const QString& text, std::size_t length) {
  const std::optional<std::string> cp1251 = app::ToCp1251(text);
  if (!cp1251) return true;  // refused on its own before anything is written
  const std::string stored = edt::EncodeField(*cp1251, length);
  const std::string back = edt::DecodeField(reinterpret_cast<const std::uint8_t*>(stored.data()), length);
  if (back == *cp1251) return true;
  std::size_t lost = 0;
  while (lost < back.size() && lost < cp1251->size() && back[lost] == (*cp1251)[lost]) ++lost;
  const QString character = app::FromCp1251(std::string_view(*cp1251).substr(lost, 1));
  const QString question = app::Say(say::kTextWouldLose).arg(character).arg(lost + 1);
  return messages.Ask(question, app::Say(say::kWriteAnyway));
}

bool TForm1::WriteTexts(const std::vector<TextToWrite>& texts, const QString& whose) {
  if (texts.empty()) {
    ShowStatus(app::Say(say::kNothingChanged));
    return true;
  }
  for (const TextToWrite& t : texts) {
    if (!TextForCore(t.text)) return false;
  }
  for (const TextToWrite& t : texts) {
    if (!ConfirmTextSurvives(t.text, t.length)) return false;
  }
  // Each archive's original is kept (or gone without, as the user says) once for all its texts.
  std::vector<QString> archives;
  for (const TextToWrite& t : texts) {
    if (std::find(archives.begin(), archives.end(), *t.archive) != archives.end()) continue;
    archives.push_back(*t.archive);
    if (!originals->KeepOriginalBeforeChange(app::RealPath(GamePath, *t.archive))) return false;
  }
  // Each text on its own: one that cannot be written says so and leaves the others be.
  bool all = true;
  for (const TextToWrite& t : texts) {
    if (WriteEdtText(t.text, *t.offset, t.length, *t.archive, *t.field)) {
      t.markUnchanged();
    } else {
      all = false;
    }
  }
  if (all) {
    QStringList what;
    for (const TextToWrite& t : texts) what << app::Say(t.what);
    QString saved = what.join(QStringLiteral(", "));
    if (!whose.isEmpty()) saved += QStringLiteral(" — ") + whose;
    ShowStatus(app::Say(say::kSavedWhat).arg(saved));
  }
  return all;
}

// ---- The game folder ------------------------------------------------------------------------

void TForm1::SetGameFolder(const QString& folder) {
  GamePath = folder;
  gameFolderUsable = true;
  ResetContentPages();
  UpdateGameFolderState();
}

void TForm1::ResetContentPages() {
  restoringSelection = true;
  for (QTreeWidget* tree : {static_cast<QTreeWidget*>(PersList), static_cast<QTreeWidget*>(WeaponList)}) {
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
  }
  restoringSelection = false;
  mercPage->Reset();
  weaponPage->Reset();
  pictureIn->UpdateActions();
}

void TForm1::UpdateGameFolderState() {
  const bool known = HasGameFolder();
  PersPage->setEnabled(known);
  WeaponPage->setEnabled(known);
  StatusChooseFolder->setVisible(!known);
  successShown = false;
  if (known) {
    statusBar()->clearMessage();
  } else {
    statusBar()->showMessage(app::Say(say::kNoGameFolder));
  }
}

void TForm1::N6Click() {
  // Both content pages start afresh on the new folder: their edits are settled first.
  if (!SettleEdits(kBothPages)) return;
  const std::optional<QString> chosen = dialogRunner.RunFolder(app::Say(say::kChooseGameFolder), GamePath);
  if (!chosen) return;
  QString folder = *chosen;
  bool aboveData = false;
  if (!app::HoldsGameArchives(folder)) {
    // The Data folder itself is a likely slip: the game is the folder above it.
    const QString parent = QFileInfo(folder).absolutePath();
    if (QDir(folder).dirName().compare(QStringLiteral("Data"), Qt::CaseInsensitive) != 0 ||
        !app::HoldsGameArchives(parent)) {
      ShowMessage(app::Say(say::kNoGameArchives).arg(app::DataFolderShown(folder)));
      return;
    }
    folder = parent;
    aboveData = true;
  }
  SetGameFolder(folder);
  app::RememberGameFolder(folder);
  const QString shown = QDir::toNativeSeparators(folder);
  ShowStatus(aboveData ? app::Say(say::kGameFolderAboveData).arg(shown) : app::Say(say::kGameFolderIs) + shown);
}

// ---- The status bar -------------------------------------------------------------------------

void TForm1::ShowStatus(const QString& text) {
  statusBar()->showMessage(text);
  successShown = true;
}

void TForm1::ClearSuccess() {
  // What the last action did, once the user is at the next: it no longer describes the page.
  if (!successShown) return;
  successShown = false;
  statusBar()->clearMessage();
}

void TForm1::UpdateStatusDetail() {
  QString detail;
  QWidget* focused = QApplication::focusWidget();
  if (PageControl->currentWidget() == StiPage) {
    if (StiFrameCount > 0) detail = app::Say(say::kFrameOf).arg(StiFrameIndex).arg(StiFrameCount);
  } else if (auto* memo = qobject_cast<app::LimitedMemo*>(focused); memo && memo->window() == this) {
    detail = app::Say(say::kCharactersLeft) + QString::number(memo->CharactersLeft());
  } else if (auto* edit = qobject_cast<app::LimitedEdit*>(focused);
             edit && edit->window() == this && (edit == WeaponEdit1 || edit == WeaponEdit2)) {
    detail = app::Say(say::kCharactersLeft) + QString::number(edit->CharactersLeft());
  }
  StatusDetail->setText(detail);
}

// ---- Menu and About box ------------------------------------------------------------------

void TForm1::N2Click() { close(); }

void TForm1::N4Click() {
  aboutBoxes.push_back(std::make_unique<TAboutBox>());
  AboutBox = aboutBoxes.back().get();
  AboutBox->show();
}

void TForm1::OpenFromOutside(const QString& file) {
  if (!OpenGivenFile(file)) ShowMessage(app::Say(say::kCannotOpenFromOutside).arg(QDir::toNativeSeparators(file)));
}

void TForm1::KeepGeometryForTheNextStart() {
  // Kept with the pane, the window would open wider by it on the first page, and wider again
  // each time it is closed on the SLF page.
  if (!SlfDetailsDock->isHidden() && !isMaximized() && !isFullScreen()) {
    const int pages = centralWidget()->width();
    SlfDetailsDock->hide();
    layout()->activate();
    resize(pages, height());
  }
  app::RememberWindowGeometry(*this);
}

namespace {

// The one local file a drag carries, or nothing.
QString DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile()) return QString();
  return data->urls().front().toLocalFile();
}

// A drag that enters, and one that moves on: the same file, the same answer. Members dragged
// out of the list are no file from outside: let go over the window, they would open as the
// temporary copies the drag carries.
void AcceptOneFile(QDragMoveEvent* event) {
  if (event->source() != nullptr || DroppedFile(event->mimeData()).isEmpty()) return event->ignore();
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) { AcceptOneFile(event); }

void TForm1::dragMoveEvent(QDragMoveEvent* event) { AcceptOneFile(event); }

void TForm1::dropEvent(QDropEvent* event) {
  const QString file = DroppedFile(event->mimeData());
  if (event->source() != nullptr || file.isEmpty()) return event->ignore();
  event->setDropAction(Qt::CopyAction);
  event->accept();
  app::Guarded([this, file] { OpenFromOutside(file); })();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Edits not yet written are saved or dropped as the user says; staying keeps the window.
  if (!SettleEdits(kBothPages)) {
    event->ignore();
    return;
  }
  // The About windows are windows of their own: they must not keep the program alive.
  for (const auto& box : aboutBoxes) box->hide();
  event->accept();
}

// ---- The pages' handlers, each on its page ------------------------------------------------

void TForm1::PersListChange(QTreeWidgetItem* Node) {
  mercPage->PersListChange(Node);
  pictureIn->UpdateActions();
}
// The name and the nickname are not written.
void TForm1::PersApplyButton1Click() {}
void TForm1::PersApplyButton2Click() {}
void TForm1::PersApplyButton3Click() { mercPage->PersApplyButton3Click(); }
void TForm1::PersApplyButton4Click() { mercPage->PersApplyButton4Click(); }
void TForm1::PersApplyButton5Click() { mercPage->PersApplyButton5Click(); }
void TForm1::PersApplyButton6Click() { mercPage->PersApplyButton6Click(); }
void TForm1::PersApplyButton7Click() { mercPage->PersApplyButton7Click(); }

void TForm1::WeaponListChange(QTreeWidgetItem* Node) {
  weaponPage->WeaponListChange(Node);
  pictureIn->UpdateActions();
}
void TForm1::WeaponApplyButton1Click() { weaponPage->WeaponApplyButton1Click(); }
void TForm1::WeaponApplyButton2Click() { weaponPage->WeaponApplyButton2Click(); }
void TForm1::WeaponApplyButton3Click() { weaponPage->WeaponApplyButton3Click(); }
void TForm1::WeaponApplyButton4Click() { weaponPage->WeaponApplyButton4Click(); }

bool TForm1::OpenGivenFile(const QString& path) {
  if (app::HasExtension(path, ".slf")) {
    PageControl->setCurrentWidget(SlfPage);
    slfPage->OpenArchive(path);
    return true;
  }
  if (app::HasExtension(path, ".sti")) {
    PageControl->setCurrentWidget(StiPage);
    stiPage->ShowStiFile(path);
    return true;
  }
  return false;
}

void TForm1::StiOpenButtonClick() { stiPage->StiOpenButtonClick(); }
void TForm1::StiNextButtonClick() { stiPage->StiNextButtonClick(); }
void TForm1::StiPrevButtonClick() { stiPage->StiPrevButtonClick(); }
void TForm1::StiSaveButtonClick() { stiPage->StiSaveButtonClick(); }
void TForm1::StiSavePngClick() { stiPage->StiSavePngClick(); }
void TForm1::StiSaveAllFramesClick() { stiPage->StiSaveAllFramesClick(); }

void TForm1::SlfOpenButtonClick() { slfPage->SlfOpenButtonClick(); }
void TForm1::SlfExtractButtonClick() { slfPage->SlfExtractButtonClick(); }
void TForm1::SlfAddButtonClick() { slfPage->SlfAddButtonClick(); }
void TForm1::SlfDeleteButtonClick() { slfPage->SlfDeleteButtonClick(); }
void TForm1::SlfExtractAllClick(bool keepFolders) { slfPage->SlfExtractAllClick(keepFolders); }
void TForm1::SlfReplaceClick() { slfPage->SlfReplaceClick(); }
void TForm1::SlfListBoxSelectionChange() { slfPage->SlfListBoxSelectionChange(); }
void TForm1::SlfDropFiles(const QStringList& files) { slfPage->SlfDropFiles(files); }
QMimeData* TForm1::SlfDragData() { return slfPage->SlfDragData(); }

void TForm1::N5ExportTextsClick() { translationActions->N5ExportTextsClick(); }
void TForm1::N5ImportTextsClick() { translationActions->N5ImportTextsClick(); }
void TForm1::N5SaveModClick() { modActions->N5SaveModClick(); }
void TForm1::N5InstallModClick() { modActions->N5InstallModClick(); }
void TForm1::N5RemoveModClick() { modActions->N5RemoveModClick(); }
void TForm1::N5FindClick() {
  if (findWindow == nullptr) findWindow = new app::FindWindow(*this);
  findWindow->show();
  findWindow->raise();
  findWindow->activateWindow();
}
void TForm1::N7Click() { originals->N7Click(); }
void TForm1::N8Click() { originals->N8Click(); }
void TForm1::N9Click() { originals->N9Click(); }
