#pragma once
// The main window: its frame, its state fields and the operations the pages call.
//
// How the pages plug in. Each page is one file in pages/ that defines, as members of
// TForm1, its handlers and a Connect...Page() function; the constructor calls the four
// Connect functions once the layout is built and the trees are filled, and wires nothing
// of the pages itself. The controls come from forms/Unit1.ui and are members of TForm1
// under their layout names (PersList, WeaponEdit1, StiImage, ...). A page:
//   - reads and writes the state fields below (named as the pages know them);
//   - sets OpenDialog/SaveDialog right before RunOpenDialog()/RunSaveDialog(), which
//     remember the folder of the confirmed file (ConfirmedFolder()); the process's
//     working folder is never changed;
//   - calls the operations (LoadSlfDirectory, LoadStiImage, ReadEdtText, ...), which show
//     their own failure sentences; a page shows only what is its own, through
//     ShowMessage(), never through QMessageBox;
//   - converts text for the core only with app::ToCp1251/FromCp1251 (seams.h).
// Text fields hold paths as the pages spell them (GamePath + "\Data\Faces.slf");
// RealPath() turns such a text into the file it names.

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/gamefolder.h"
#include "app/seams.h"
#include "app/widgets.h"
#include "edt/edt.h"
#include "slf/rewrite.h"
#include "ui_Unit1.h"

class QTreeWidget;
class QTreeWidgetItem;
class TAboutBox;

namespace app {

// Where a text field was found by its last read. Writing goes only through a resolved
// field, so an offset that still counts from the member's start is never written to.
struct TextField {
  bool resolved = false;
  edt::FieldPosition position;
  std::string memberCp1251;
};

}  // namespace app

class TForm1 : public QMainWindow, public Ui_TForm1 {
  Q_OBJECT

 public:
  // The game-folder lookup has been made by the caller (app::LookUpGameFolder); the
  // construction shows its message, if any, before the window is shown.
  TForm1(const app::GameFolder& game, app::Messages& messages, app::FileDialogs& dialogs,
         QWidget* parent = nullptr);
  ~TForm1() override;

  // ---- State fields -------------------------------------------------------------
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
  // Where each text offset above was resolved (see app::TextField).
  app::TextField MercBioField, MercExtraField;
  app::TextField WeaponShortNameField, WeaponLongNameField, WeaponDescField;

  // ---- The shared dialogs ----------------------------------------------------------
  app::DialogSetup OpenDialog;
  app::DialogSetup SaveDialog;
  // Run the dialog as it is set up; the chosen full path, or nothing when cancelled.
  std::optional<QString> RunOpenDialog();
  std::optional<QString> RunSaveDialog();
  // The folder in which a dialog was last confirmed (empty before the first).
  const QString& ConfirmedFolder() const { return confirmedFolder; }
  // A can-close check of this window, for DialogSetup::OnCanClose.
  app::CanCloseCheck Check(void (TForm1::*check)(app::DialogSetup*, bool&));

  void ShowMessage(const QString& text);
  // The file that a path text names (game-relative texts resolved inside GamePath).
  std::filesystem::path RealPath(const QString& text) const;

  // ---- Operations ------------------------------------------------------------------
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

  // ---- Handlers ----------------------------------------------------------------------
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
  void OpenDialogCanClose(app::DialogSetup* Sender, bool& CanClose);
  void OpenDialogCanClose1(app::DialogSetup* Sender, bool& CanClose);

  // The About windows opened so far (hidden ones included).
  const std::vector<std::unique_ptr<TAboutBox>>& AboutBoxes() const { return aboutBoxes; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Keeps what a dialog confirmed: its file name, and its folder for what follows.
  std::optional<QString> Confirmed(app::DialogSetup& dialog, std::optional<QString> chosen);
  // text in Windows-1251 for the core; nothing, once the user has been told, when the
  // code page cannot hold it.
  std::optional<std::string> TextForCore(const QString& text);
  // OpenDialog set up for an STI picture and run; the chosen file, or nothing.
  std::optional<QString> ChooseStiFile();
  // A picture the user chooses put into archive as member, and the member drawn again
  // from there whatever came of it.
  void ReplacePicture(const QString& member, const QString& archive, app::ImageControl* image);
  // Sets SlfDirOffset and SlfDirSize from the archive as it now is on disk.
  void RecordDirectory(const std::filesystem::path& archive);
  // Runs handler for each entry the user (or a page) selects in tree. The selection, not
  // the current entry: Qt makes an entry current when a tree gets the focus, and that
  // must not count as a choice.
  void OnSelection(QTreeWidget* tree, void (TForm1::*handler)(QTreeWidgetItem*));
  void BuildFrame();
  void FillTrees();
  void ConnectMercPage();
  void ConnectWeaponPage();
  void ConnectStiPage();
  void ConnectSlfPage();

  app::Messages& messages;
  app::FileDialogs& dialogs;
  QString confirmedFolder;
  std::vector<std::unique_ptr<TAboutBox>> aboutBoxes;
};

// The program's main window.
extern TForm1* Form1;
