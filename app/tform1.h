#pragma once
// The main window: its frame, the state fields its pages share, the operations they call
// and the pages' handlers. Where the code is:
//   pages/merc_page.cpp     mercenary page: PersListChange, PersApplyButton1Click..7Click
//   pages/weapon_page.cpp   weapon page: WeaponListChange, WeaponApplyButton1Click..4Click
//   pages/sti_page.cpp      STI converter page: StiOpen/Next/Prev/SaveButtonClick
//   pages/slf_page.cpp      SLF manager page: SlfOpen/Extract/Add/DeleteButtonClick
//   app/tform1.cpp          construction, the frame and its trees, the menu (N2Click,
//                           N4Click), the can-close checks, and what several pages share
//   app/operations.cpp      LoadSlfDirectory, AddFileToSlf, DeleteFromSlf, ReplaceInSlf,
//                           LoadStiImage, ReadEdtText, WriteEdtText
// The window's helpers: app/dialog_runner.h (running a dialog; the folder it was
// confirmed in), app/progress.h (a rebuild with its progress dialog), app/text_fields.h
// (where a text field was read), app/real_path.h (a page's path text to a file),
// app/layout.h (the layouts' font and positions), app/widgets.h (memos, edits, the tree,
// the image control), app/seams.h (dialogs, messages, text conversions).
//
// How a page plugs in: its file defines, as members of TForm1, its handlers and a
// Connect...Page() that the constructor calls once the layout is built and the trees are
// filled. A page sets OpenDialog or SaveDialog right before it runs one; the operations
// show their own failure sentences, and a page shows only what is its own, through
// ShowMessage(), never through QMessageBox. Text goes to the core through TextForCore()
// or app::ToCp1251 and comes back through app::FromCp1251.

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dialog_runner.h"
#include "app/gamefolder.h"
#include "app/seams.h"
#include "app/text_fields.h"
#include "app/widgets.h"
#include "ui_Unit1.h"

class QTreeWidget;
class QTreeWidgetItem;
class TAboutBox;

namespace windowtest {
class FormInternals;
}

class TForm1 : public QMainWindow, public Ui_TForm1 {
  Q_OBJECT

 public:
  // The game-folder lookup has been made by the caller (app::LookUpGameFolder); the
  // construction shows its message, if any, before the window is shown.
  TForm1(const app::GameFolder& game, app::Messages& messages, app::FileDialogs& dialogs,
         QWidget* parent = nullptr);
  ~TForm1() override;

  // ---- State fields ---------------------------------------------------------------
  // Paths are kept as the pages spell them (GamePath + "\Data\Faces.slf"); app::RealPath
  // turns such a text into the file it names.
  QString GamePath;
  QString SlfArchivePath;
  std::int32_t SlfDirOffset = 0;
  std::int32_t SlfDirSize = 0;
  QString StiFilePath;
  std::int32_t StiFrameCount = 0;
  std::int32_t StiFrameIndex = 0;
  QString WeaponImagesArchive;
  QString WeaponImageMember;
  QString WeaponTextArchive;
  QString WeaponTextMember;
  std::int32_t WeaponShortNameOffset = 0;
  std::int32_t WeaponLongNameOffset = 0;
  std::int32_t WeaponDescOffset = 0;
  QString MercTextArchive;
  QString MercFacesArchive;
  QString MercTextMember;
  std::array<QString, 4> MercFaceMembers;
  std::int32_t MercBioOffset = 0;
  std::int32_t MercExtraOffset = 0;

  // ---- Controls -------------------------------------------------------------------
  // Inherited from Ui_TForm1 (forms/Unit1.ui) under their layout names: PageControl with
  // PersPage, WeaponPage, StiPage and SlfPage; MainMenu with N1 to N4; and each page's
  // controls by its prefix (PersList, PersMemo1, WeaponEdit1, StiImage, SlfListBox, ...).
  // The two shared file dialogs:
  app::DialogSetup OpenDialog;
  app::DialogSetup SaveDialog;

  // ---- Operations -----------------------------------------------------------------
  void LoadSlfDirectory(const QString& path);
  // The file is the stored name's bare name in the folder last confirmed.
  void AddFileToSlf(const QString& archive, const QString& storedName);
  void DeleteFromSlf(const QString& archive, const QStringList& names);
  void ReplaceInSlf(const QString& member, const QString& file, const QString& archive);
  // archive "0": name is a loose file. Returns the image's frame count (1 on failure).
  int LoadStiImage(const QString& name, const QString& archive, app::ImageControl* image, int frame);
  // offset counts from the member's start on entry and from the archive's start after a
  // read that found the member; field records where (or that it was not resolved).
  QString ReadEdtText(std::int32_t& offset, std::size_t length, const QString& member, const QString& archive,
                      app::TextField& field);
  // Writes through field only: refused when it was never resolved, resolved again when
  // the member moved since (offset then follows), refused when the member is gone.
  void WriteEdtText(const QString& text, std::int32_t& offset, std::size_t length, const QString& archive,
                    app::TextField& field);

  // ---- Handlers -------------------------------------------------------------------
 public slots:
  void PersListChange(QTreeWidgetItem* Node);
  void PersApplyButton1Click();
  void PersApplyButton2Click();
  void PersApplyButton3Click();
  void PersApplyButton4Click();
  void PersApplyButton5Click();
  void PersApplyButton6Click();
  void PersApplyButton7Click();
  void WeaponListChange(QTreeWidgetItem* Node);
  void WeaponApplyButton1Click();
  void WeaponApplyButton2Click();
  void WeaponApplyButton3Click();
  void WeaponApplyButton4Click();
  void StiOpenButtonClick();
  void StiNextButtonClick();
  void StiPrevButtonClick();
  void StiSaveButtonClick();
  void SlfOpenButtonClick();
  void SlfExtractButtonClick();
  void SlfAddButtonClick();
  void SlfDeleteButtonClick();
  void N2Click();
  void N4Click();

 public:
  // The can-close checks of OpenDialog: archives, and STI pictures.
  void OpenDialogCanClose(app::DialogSetup* Sender, bool& CanClose);
  void OpenDialogCanClose1(app::DialogSetup* Sender, bool& CanClose);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The window tests look at the bookkeeping below through it (tests/app/form_internals.h).
  friend class windowtest::FormInternals;

  // Construction.
  void BuildFrame();
  void FillTrees();
  void ConnectMercPage();
  void ConnectWeaponPage();
  void ConnectStiPage();
  void ConnectSlfPage();

  // What several pages share.
  void ShowMessage(const QString& text);
  // A failure of the core told with its sentence; an archive that another program holds
  // says so below it.
  void ShowFailure(std::string_view sentence, const base::Status& status);
  // Tells of a recovery file beside an archive that is not the archive's, once per file,
  // and applies it if the user says so (for an archive moved after an add was cut short).
  // True when it was applied.
  bool OfferForeignJournal(const std::filesystem::path& archive, const std::filesystem::path& journal);
  // text in Windows-1251 for the core; nothing, once the user has been told, when the
  // code page cannot hold it.
  std::optional<std::string> TextForCore(const QString& text);
  // A can-close check of this window, for DialogSetup::OnCanClose.
  app::CanCloseCheck Check(void (TForm1::*check)(app::DialogSetup*, bool&));
  // OpenDialog set up for an STI picture and run; the chosen file, or nothing.
  std::optional<QString> ChooseStiFile();
  // A picture the user chooses put into archive as member, and the member drawn again
  // from there whatever came of it.
  void ReplacePicture(const QString& member, const QString& archive, app::ImageControl* image);
  // Runs handler for each entry the user (or a page) selects in tree. The selection, not
  // the current entry: Qt makes an entry current when a tree gets the focus, and that
  // must not count as a choice.
  void OnSelection(QTreeWidget* tree, void (TForm1::*handler)(QTreeWidgetItem*));
  // Sets SlfDirOffset and SlfDirSize from the archive as it now is on disk.
  void RecordDirectory(const std::filesystem::path& archive);

  app::Messages& messages;
  std::vector<std::filesystem::path> toldJournals;  // foreign recovery files already told of
  app::DialogRunner dialogRunner;
  // Where each text offset of the state fields was read (see app::TextField).
  app::TextField mercBioField, mercExtraField;
  app::TextField weaponShortNameField, weaponLongNameField, weaponDescField;
  // The About windows opened so far (hidden ones included).
  std::vector<std::unique_ptr<TAboutBox>> aboutBoxes;
};

// The program's main window.
extern TForm1* Form1;
