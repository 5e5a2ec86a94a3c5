#include "app/tform1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTreeWidget>

#include <stdexcept>

#include "app/aboutbox.h"
#include "app/glyphs.h"
#include "app/layout.h"
#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "slf/archive.h"
#include "sti/decoder.h"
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
    : QMainWindow(parent), messages(messages), dialogs(dialogs) {
  setupUi(this);
  BuildFrame();
  FillTrees();

  OpenDialog.DefaultExt = QStringLiteral("slf");
  OpenDialog.Filter = app::Say(say::kSlfFilesFilter);
  OpenDialog.OnCanClose = Check(&TForm1::OpenDialogCanClose);
  SaveDialog.Filter = app::Say(say::kAllFilesFilter);

  connect(N2, &QAction::triggered, this, &TForm1::N2Click);
  connect(N4, &QAction::triggered, this, &TForm1::N4Click);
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

std::optional<QString> TForm1::RunOpenDialog() { return Confirmed(OpenDialog, dialogs.RunOpen(OpenDialog, confirmedFolder)); }

std::optional<QString> TForm1::RunSaveDialog() { return Confirmed(SaveDialog, dialogs.RunSave(SaveDialog, confirmedFolder)); }

std::optional<QString> TForm1::Confirmed(app::DialogSetup& dialog, std::optional<QString> chosen) {
  if (chosen) {
    dialog.FileName = *chosen;
    confirmedFolder = QFileInfo(*chosen).absolutePath();
  }
  return chosen;
}

void TForm1::OpenDialogCanClose(app::DialogSetup* Sender, bool& CanClose) {
  if (!HasExtension(Sender->FileName, ".slf")) CanClose = false;
}

void TForm1::OpenDialogCanClose1(app::DialogSetup* Sender, bool& CanClose) {
  if (!HasExtension(Sender->FileName, ".sti")) CanClose = false;
}

void TForm1::ShowMessage(const QString& text) { messages.Show(text); }

std::optional<std::string> TForm1::TextForCore(const QString& text) {
  std::optional<std::string> cp1251 = app::ToCp1251(text);
  if (!cp1251) ShowMessage(app::Say(say::kUnrepresentableText));
  return cp1251;
}

std::optional<QString> TForm1::ChooseStiFile() {
  OpenDialog.DefaultExt = QStringLiteral("sti");
  OpenDialog.Filter = app::Say(say::kStiFilesFilter);
  OpenDialog.OnCanClose = Check(&TForm1::OpenDialogCanClose1);
  return RunOpenDialog();
}

void TForm1::ReplacePicture(const QString& member, const QString& archive, app::ImageControl* image) {
  const std::optional<QString> chosen = ChooseStiFile();
  if (!chosen) return;
  ReplaceInSlf(member, *chosen, archive);
  // Drawn again whatever came of the replacement: what the archive holds now is shown.
  LoadStiImage(member, archive, image, 1);
}

std::filesystem::path TForm1::RealPath(const QString& text) const {
  // The pages spell their archives GamePath + "\Data\..."; the rest of that text is
  // matched inside the game folder without regard to case, as the game's files are named.
  if (text.startsWith(GamePath) && text.mid(GamePath.size()).startsWith('\\')) {
    return base::ResolveGamePath(base::PathFromUtf8(GamePath.toStdString()), text.mid(GamePath.size()).toStdString());
  }
  return base::PathFromUtf8(text.toStdString());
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

// ---- Operations ----------------------------------------------------------------------------

base::Status TForm1::WithProgress(const QString& label, const std::function<base::Status(const slf::Progress&)>& run) {
  std::unique_ptr<QProgressDialog> dialog;
  QElapsedTimer clock;
  clock.start();
  const slf::Progress progress = [&](std::int64_t done, std::int64_t total) {
    // Shown only once the rebuild has taken half a second; modal and without Cancel, so
    // that no other handler runs until it is done.
    if (!dialog) {
      if (clock.elapsed() < 500 || done >= total) return;
      dialog = std::make_unique<QProgressDialog>(label, QString(), 0, 1000, this);
      dialog->setWindowModality(Qt::ApplicationModal);
      dialog->setCancelButton(nullptr);
      dialog->setMinimumDuration(0);
      dialog->setAutoClose(false);
      dialog->show();
    }
    dialog->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 1000);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  return run(progress);
}

void TForm1::LoadSlfDirectory(const QString& path) {
  SlfLabel1->setText(app::FileNamePart(path));
  base::Result<slf::Archive> archive = slf::Archive::Open(RealPath(path));
  if (!archive.ok()) {
    switch (archive.status().kind()) {
      case base::ErrorKind::OpenFailed:
      case base::ErrorKind::JournalInvalid:
        ShowMessage(app::Say(say::kCannotList));
        break;
      default:
        ShowMessage(app::Say(say::kNotAnArchive));
        break;
    }
    return;
  }
  SlfLabel2->setText(app::FromCp1251(archive->Catalog()));
  SlfDirSize = static_cast<std::int32_t>(archive->dirSize());
  SlfDirOffset = static_cast<std::int32_t>(archive->dirOffset());
  SlfListBox->clear();
  for (std::size_t i = 0; i < archive->EntryCount(); ++i) SlfListBox->addItem(app::FromCp1251(archive->Entry(i).name()));
}

void TForm1::AddFileToSlf(const QString& archive, const QString& storedName) {
  const std::optional<std::string> name = TextForCore(storedName);
  if (!name) return;
  // The file is the stored name's bare name (after its last "\" or ":"), looked up in the
  // folder of the dialog; a prefix typed without its "\" stays glued to the file's name.
  const std::filesystem::path source = base::PathFromUtf8(confirmedFolder.toStdString()) /
                                       base::PathFromUtf8(base::Cp1251ToUtf8(base::BareName(*name)));
  const std::filesystem::path real = RealPath(archive);
  const base::Status status = WithProgress(app::Say(say::kAddingProgress), [&](const slf::Progress& progress) {
    return slf::AddFileToSlf(real, *name, source, progress);
  });
  if (!status.ok()) {
    ShowMessage(app::Say(status.kind() == base::ErrorKind::SourceUnreadable ? say::kSourceUnreadable : say::kCannotAdd));
    return;
  }
  RecordDirectory(real);
}

void TForm1::OnSelection(QTreeWidget* tree, void (TForm1::*handler)(QTreeWidgetItem*)) {
  connect(tree, &QTreeWidget::itemSelectionChanged, this, [this, tree, handler] {
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    if (!selected.isEmpty()) (this->*handler)(selected.first());
  });
}

void TForm1::RecordDirectory(const std::filesystem::path& archive) {
  if (base::Result<slf::Archive> opened = slf::Archive::Open(archive); opened.ok()) {
    SlfDirOffset = static_cast<std::int32_t>(opened->dirOffset());
    SlfDirSize = static_cast<std::int32_t>(opened->dirSize());
  }
}

void TForm1::DeleteFromSlf(const QString& archive, const QStringList& names) {
  std::vector<std::string> list;
  for (const QString& n : names) {
    // A listed name came from the archive, so it always converts back.
    list.push_back(app::ToCp1251(n).value_or(std::string()));
  }
  const std::filesystem::path real = RealPath(archive);
  const base::Status status = WithProgress(app::Say(say::kDeletingProgress), [&](const slf::Progress& progress) {
    return slf::DeleteFromSlf(real, list, progress);
  });
  if (!status.ok()) {
    ShowMessage(app::Say(say::kCannotModify));
    return;
  }
  RecordDirectory(real);
}

void TForm1::ReplaceInSlf(const QString& member, const QString& file, const QString& archive) {
  const std::optional<std::string> name = TextForCore(member);
  if (!name) return;
  const std::filesystem::path real = RealPath(archive);
  const std::filesystem::path source = base::PathFromUtf8(file.toStdString());
  const base::Status status = WithProgress(app::Say(say::kReplacingProgress), [&](const slf::Progress& progress) {
    return slf::ReplaceInSlf(*name, source, real, progress);
  });
  if (!status.ok()) ShowMessage(app::Say(say::kCannotModify));
}

int TForm1::LoadStiImage(const QString& name, const QString& archive, app::ImageControl* image, int frame) {
  sti::ImageSource source;
  if (archive == QStringLiteral("0")) {
    source.file = RealPath(name);
  } else {
    source.file = RealPath(archive);
    const std::optional<std::string> member = app::ToCp1251(name);
    // A name the code page cannot hold is in no archive.
    source.member = member.value_or(std::string("\x01"));
  }
  base::Result<sti::LoadedImage> loaded = sti::LoadImage(source, frame);
  if (!loaded.ok()) {
    switch (loaded.status().kind()) {
      case base::ErrorKind::OpenFailed:
        ShowMessage(app::Say(say::kCannotOpenPicture));
        break;
      case base::ErrorKind::NotFound:
        // No such picture: never leave another one's picture standing under this name.
        image->Clear();
        break;
      default:
        image->Clear();
        ShowMessage(app::Say(say::kPictureDamaged));
        break;
    }
    return 1;
  }
  if (loaded->outcome != sti::Outcome::NotShown) image->ShowFrame(loaded->frame);
  return loaded->frameCount;
}

QString TForm1::ReadEdtText(std::int32_t& offset, std::size_t length, const QString& member, const QString& archive,
                            app::TextField& field) {
  field = app::TextField();
  const std::optional<std::string> name = app::ToCp1251(member);
  base::Result<edt::ReadOutcome> read =
      edt::ReadEdtText(offset, length, name.value_or(std::string("\x01")), RealPath(archive));
  if (!read.ok()) {
    // A member the archive lacks is not reported; the field just stays unresolved.
    if (read.status().kind() != base::ErrorKind::NotFound) ShowMessage(app::Say(say::kCannotGetTexts));
    return QString();
  }
  field.resolved = true;
  field.position = read->position;
  field.memberCp1251 = *name;
  offset = static_cast<std::int32_t>(read->position.absolute);
  return app::FromCp1251(read->text);
}

void TForm1::WriteEdtText(const QString& text, std::int32_t& offset, std::size_t length, const QString& archive,
                          app::TextField& field) {
  const QString refused = app::Say(say::kCannotChangeTexts);
  const std::optional<std::string> bytes = TextForCore(text);
  if (!bytes) return;
  if (!field.resolved) {
    ShowMessage(refused);
    return;
  }
  const std::filesystem::path real = RealPath(archive);
  // The archive may have been rebuilt since the read (a delete on the manager page).
  base::Result<edt::FieldPosition> now = edt::Reresolve(field.position, field.memberCp1251, real);
  if (!now.ok()) {
    if (now.status().kind() == base::ErrorKind::NotFound) field.resolved = false;
    ShowMessage(refused);
    return;
  }
  field.position = *now;
  offset = static_cast<std::int32_t>(now->absolute);
  if (!edt::WriteEdtText(*bytes, field.position, length, real).ok()) ShowMessage(refused);
}
