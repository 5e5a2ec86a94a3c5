#pragma once
// The main window: its frame, the state fields its pages share, the operations they call
// and the pages' handlers, each of which forwards to its page. Where the code is:
//   pages/merc_page.h       pages::MercPage, the mercenary page: PersListChange,
//                           PersApplyButton3Click..7Click, its edits and their fields
//   pages/weapon_page.h     pages::WeaponPage, the weapon page: WeaponListChange,
//                           WeaponApplyButton1Click..4Click, its edits and their fields
//   pages/sti_page.h        pages::StiPage, the STI converter page: StiOpen/Next/Prev/
//                           SaveButtonClick, StiSavePngClick, StiSaveAllFramesClick
//   pages/slf_page.h        pages::SlfPage, the SLF manager page: SlfOpen/Extract/Add/
//                           DeleteButtonClick, the other actions, drags in and out, what
//                           it has listed and the recovery files it has told of
//   app/originals.h         app::Originals, the originals of archives (N7Click..N9Click)
//   app/picture_in.h        app::PictureIn, a picture of any colours in place of a page's
//   app/translation_actions.h  app::TranslationActions (N5ExportTextsClick,
//                           N5ImportTextsClick)
//   app/mod_actions.h        app::ModActions (N5SaveModClick, N5InstallModClick,
//                           N5RemoveModClick)
//   app/tform1.cpp          construction, the frame and its trees, the menu (N2Click,
//                           N4Click, N6Click), the can-close checks, the handlers'
//                           forwarding, and what several pages share
//   app/operations.cpp      LoadSlfDirectory, AddFileToSlf, DeleteFromSlf, ReplaceInSlf,
//                           LoadStiImage, ReadEdtText, WriteEdtText
// The window's helpers: app/dialog_runner.h (running a dialog; the folder it was
// confirmed in), app/progress.h (a rebuild with its progress dialog), app/text_fields.h
// (where a text field was read), app/real_path.h (a page's path text to a file),
// app/layout.h (the layouts' font and positions), app/growth.h (the controls that take a
// larger window's room), app/widgets.h (memos, edits, the tree,
// the image control), app/seams.h (dialogs, messages, text conversions), app/settings.h
// (what the window remembers between runs), app/member_list.h (the manager's list).
//
// How a page plugs in: its class holds a TForm1& and whatever state only it uses; the
// constructor makes it and calls its Connect() once the layout is built and the trees are
// filled, and each of its handlers named on TForm1 forwards to it. The state fields stay
// here, read and written through the form. A page sets OpenDialog or SaveDialog right
// before it runs one; the operations show their own failure sentences, and a page shows
// only what is its own, through ShowMessage(), never through QMessageBox. Text goes to the
// core through TextForCore() or app::ToCp1251 and comes back through app::FromCp1251.

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dialog_runner.h"
#include "app/gamefolder.h"
#include "app/seams.h"
#include "app/text_fields.h"
#include "app/widgets.h"
#include "slf/archive.h"
#include "slf/rewrite.h"
#include "ui_Unit1.h"

class QDockWidget;
class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;
class TAboutBox;

namespace app {
class Growth;
class Originals;
class PictureIn;
class SlfDetails;
class TranslationActions;
class ModActions;
class FindWindow;

// One file of a batch add: the member's name as typed, the file its bytes come from.
struct FileToAdd {
  QString storedName;
  std::filesystem::path source;
};
}

namespace pages {
class MercPage;
class SlfPage;
class StiPage;
class WeaponPage;
}

namespace windowtest {
class FormInternals;
}

class TForm1 : public QMainWindow, public Ui_TForm1 {
  Q_OBJECT

 public:
  // The game-folder lookup has been made by the caller (app::LookUpGameFolder); the
  // construction shows its message, if any, before the window is shown.
  TForm1(const app::GameFolder& game, app::Messages& messages, app::FileDialogs& dialogs, QWidget* parent = nullptr);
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
  // The menu after N1, "Игра", with the choice of the game folder (N6). The modders'
  // commands go into it as well.
  QMenu* N5 = nullptr;
  QAction* N6 = nullptr;
  // In it, the converter page's frame saved as PNG, and every frame of its image at once.
  QAction* StiSavePngAction = nullptr;
  QAction* StiSaveAllFramesAction = nullptr;
  // A picture of any colours in place of the page's picture: in the game menu (the big
  // portrait, or the weapon's picture) and in each portrait's and picture's context menu.
  QAction* ReplaceWithPictureAction = nullptr;
  std::array<QAction*, 5> ReplaceWithPictureItems{};  // PersImage1 to 4, WeaponImage1
  // Every text of the game out to a translation file, and a translation written back.
  QAction* N5ExportTexts = nullptr;
  QAction* N5ImportTexts = nullptr;
  QAction* N5SaveMod = nullptr;
  QAction* N5InstallMod = nullptr;
  QAction* N5RemoveMod = nullptr;
  QAction* N5Find = nullptr;
  // The originals of archives: the switch that keeps them (N7, checkable), putting them
  // back (N8), deleting them (N9); see app/originals.cpp.
  QAction* N7 = nullptr;
  QAction* N8 = nullptr;
  QAction* N9 = nullptr;
  // The status bar below the pages: what the last action did (its message), and on the
  // right the characters left in the focused text, or the frame on show on the STI page;
  // while no game folder is known, a button that chooses one.
  QLabel* StatusDetail = nullptr;
  QPushButton* StatusChooseFolder = nullptr;
  // The SLF manager's details pane, docked on the right while that page is shown, and the
  // page's actions beyond its buttons, in N5 and in the list's context menu.
  QDockWidget* SlfDetailsDock = nullptr;
  app::SlfDetails* SlfDetailsPane = nullptr;
  QAction* SlfExtractAllAction = nullptr;
  QAction* SlfExtractAllFoldersAction = nullptr;
  QAction* SlfReplaceAction = nullptr;

  // ---- Operations -----------------------------------------------------------------
  void LoadSlfDirectory(const QString& path);
  // A file given on the command line (a file manager's "open with"): an archive (.slf) is listed
  // on the SLF manager page, a picture (.sti) shown on the converter page, as their open buttons
  // do; any other file is left alone. Returns whether it was one of the two.
  bool OpenGivenFile(const QString& path);
  // The file is the stored name's bare name in the folder last confirmed.
  // Each of the three returns whether it was done; a failure has been told.
  bool AddFileToSlf(const QString& archive, const QString& storedName);
  // The same with the file named outright.
  bool AddFileToSlf(const QString& archive, const QString& storedName, const std::filesystem::path& source);
  // Many files in one add, each under its stored name; none is added when a name is in
  // the archive already or twice among them (told as such).
  bool AddFilesToSlf(const QString& archive, const std::vector<app::FileToAdd>& files);
  // dropped, when given, is how many members went.
  bool DeleteFromSlf(const QString& archive, const QStringList& names, std::size_t* dropped = nullptr);
  bool ReplaceInSlf(const QString& member, const QString& file, const QString& archive);
  // The same with the member's new content in memory.
  bool ReplaceInSlf(const QString& member, const slf::MemberContent& content, const QString& archive);
  // archive "0": name is a loose file. Returns the image's frame count (1 on failure).
  int LoadStiImage(const QString& name, const QString& archive, app::ImageControl* image, int frame);
  // offset counts from the member's start on entry and from the archive's start after a
  // read that found the member; field records where (or that it was not resolved).
  QString ReadEdtText(std::int32_t& offset, std::size_t length, const QString& member, const QString& archive,
                      app::TextField& field);
  // Writes through field only: refused when it was never resolved, resolved again when
  // the member moved since (offset then follows), refused when the member is gone.
  // True when written; a failure has been told.
  bool WriteEdtText(const QString& text, std::int32_t& offset, std::size_t length, const QString& archive,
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
  void StiSavePngClick();
  void StiSaveAllFramesClick();
  void SlfOpenButtonClick();
  void SlfExtractButtonClick();
  void SlfAddButtonClick();
  void SlfDeleteButtonClick();
  void SlfExtractAllClick(bool keepFolders);
  void SlfReplaceClick();
  void SlfListBoxSelectionChange();
  void N2Click();
  void N4Click();
  void N6Click();
  void N5ExportTextsClick();
  void N5ImportTextsClick();
  void N5SaveModClick();
  void N5InstallModClick();
  void N5RemoveModClick();
  void N5FindClick();
  void N7Click();
  void N8Click();
  void N9Click();

 public:
  // The can-close checks of OpenDialog: archives, and STI pictures.
  void OpenDialogCanClose(app::DialogSetup* Sender, bool& CanClose);
  void OpenDialogCanClose1(app::DialogSetup* Sender, bool& CanClose);
  // Files dropped on the SLF manager's list, added as its add button adds one.
  void SlfDropFiles(const QStringList& files);
  // What a drag of the selected members out of the list carries: the members extracted
  // into a folder of the window's own, as local files. Nothing when none could be.
  QMimeData* SlfDragData();
  // A file from outside the window (the command line, a drop): OpenGivenFile, and any
  // other file refused with one box.
  void OpenFromOutside(const QString& file);
  // At the program's end: the window's size and place kept for the next start, as the first
  // page has them (without the SLF details pane, which that page does not show).
  void KeepGeometryForTheNextStart();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Drops on the window outside the member list: one file, opened as from outside.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The window tests look at the bookkeeping below through it (tests/app/form_internals.h).
  friend class windowtest::FormInternals;
  // The pages and the game menu's features work on the window's controls and state fields,
  // and use what they share below.
  friend class pages::MercPage;
  friend class pages::WeaponPage;
  friend class pages::StiPage;
  friend class pages::SlfPage;
  friend class app::Originals;
  friend class app::PictureIn;
  friend class app::TranslationActions;
  friend class app::ModActions;
  friend class app::FindWindow;

  // Construction.
  void BuildFrame();
  void FillTrees();

  // What several pages share.
  void ShowMessage(const QString& text);
  // A failure of the core told with its sentence; an archive that another program holds
  // says so below it.
  void ShowFailure(std::string_view sentence, const base::Status& status);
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
  // The status bar after a picture went in as member: its name, and both sizes when they differ.
  void TellPictureReplaced(const QString& member, QSize before, QSize after);
  // The content pages whose edits a question covers.
  enum EditedPages { kMercPage = 1, kWeaponPage = 2, kBothPages = 3 };
  // Runs handler for each entry the user (or a page) selects in tree. The selection, not
  // the current entry: Qt makes an entry current when a tree gets the focus, and that
  // must not count as a choice. Edits of page not yet written are settled first; when the
  // user stays, the selection goes back to the entry shown, which is not read again.
  void OnSelection(QTreeWidget* tree, void (TForm1::*handler)(QTreeWidgetItem*), EditedPages page);

  // ---- Edits not yet written --------------------------------------------------------
  // Asks "Сохранить изменения?" when pages hold edits not yet written, and saves or drops
  // them as answered. False when the user stays (or a save failed): nothing may go on.
  bool SettleEdits(EditedPages pages);
  void ForgetEdits(EditedPages pages);
  // One text control's edit, to be written into its field.
  struct TextToWrite {
    QString text;
    std::int32_t* offset;
    std::size_t length;
    const QString* archive;
    app::TextField* field;
    std::function<void()> markUnchanged;
    std::string_view what;  // the text's name in the status bar (say::kBiographyWord, ...)
  };
  // Writes the texts, all or (when one cannot be held, or the user goes back from the
  // question about a letter that would be lost) none; says what was saved and whose it
  // is (an entry's caption, or none), or that nothing changed when texts is empty. False
  // when something was not written.
  bool WriteTexts(const std::vector<TextToWrite>& texts, const QString& whose);
  // Whether text survives its field (stored and read back it stays itself); when not, the
  // user is asked, naming the first character lost, and true means "write anyway".
  bool ConfirmTextSurvives(const QString& text, std::size_t length);

  // ---- The game folder --------------------------------------------------------------
  // Sets GamePath and empties both content pages: their state, controls and selection.
  void SetGameFolder(const QString& folder);
  void ResetContentPages();
  // Whether GamePath is a folder that holds the game.
  bool HasGameFolder() const { return !GamePath.isEmpty() && gameFolderUsable; }
  // The content pages enabled only with a game folder; the status bar says when not.
  void UpdateGameFolderState();

  // ---- The status bar ---------------------------------------------------------------
  // What an action did; it stays until the user types the next change.
  void ShowStatus(const QString& text);
  void ClearSuccess();
  void UpdateStatusDetail();

  // Runs an add or a rebuild with its progress dialog (labelled label), which can cancel it.
  base::Status WithProgress(std::string_view label, const std::function<base::Status(const slf::Progress&)>& run);
  // Sets SlfDirOffset and SlfDirSize from the archive as it now is on disk.
  void RecordDirectory(const std::filesystem::path& archive);
  // What an add to real came to: a failure told, the directory recorded on success.
  bool Added(const std::filesystem::path& real, const base::Status& status);

  app::Messages& messages;
  app::DialogRunner dialogRunner;
  app::Growth* growth = nullptr;  // the controls that take a larger window's difference
  // The About windows opened so far (hidden ones included).
  std::vector<std::unique_ptr<TAboutBox>> aboutBoxes;
  // False while GamePath holds none of the game's archives: the pages wait for a folder.
  bool gameFolderUsable = true;
  bool restoringSelection = false;  // a selection put back, or cleared, by the window itself
  bool successShown = false;        // the status bar's message is what an action did
  // How the long operations (extraction, add, rebuilds) tell their progress and learn of
  // a cancel; empty for the progress dialog. The tests put a scripted one here.
  std::function<bool(std::int64_t done, std::int64_t total)> scriptedProgress;

  // The pages and the features of the game menu.
  std::unique_ptr<pages::MercPage> mercPage;
  std::unique_ptr<pages::WeaponPage> weaponPage;
  std::unique_ptr<pages::StiPage> stiPage;
  std::unique_ptr<pages::SlfPage> slfPage;
  std::unique_ptr<app::Originals> originals;
  std::unique_ptr<app::PictureIn> pictureIn;
  std::unique_ptr<app::TranslationActions> translationActions;
  std::unique_ptr<app::ModActions> modActions;
  app::FindWindow* findWindow = nullptr;  // made on first use, a child of the window
};

// The program's main window.
extern TForm1* Form1;
