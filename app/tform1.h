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
class QTemporaryDir;
class QTreeWidget;
class QTreeWidgetItem;
class TAboutBox;

namespace app {
class SlfDetails;
}

namespace base {
struct Backup;
class BackupStore;
}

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
  // The file is the stored name's bare name in the folder last confirmed.
  // Each of the three returns whether it was done; a failure has been told.
  bool AddFileToSlf(const QString& archive, const QString& storedName);
  // The same with the file named outright.
  bool AddFileToSlf(const QString& archive, const QString& storedName, const std::filesystem::path& source);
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
  void ReplacePictureWithAny(const QString& member, const QString& archive, app::ImageControl* image);
  void ConnectPictureIn();
  void ReplaceWithPictureClick();
  // The content pages whose edits a question covers.
  enum EditedPages { kMercPage = 1, kWeaponPage = 2, kBothPages = 3 };
  // Runs handler for each entry the user (or a page) selects in tree. The selection, not
  // the current entry: Qt makes an entry current when a tree gets the focus, and that
  // must not count as a choice. Edits of page not yet written are settled first; when the
  // user stays, the selection goes back to the entry shown, which is not read again.
  void OnSelection(QTreeWidget* tree, void (TForm1::*handler)(QTreeWidgetItem*), EditedPages page);

  // ---- Edits not yet written --------------------------------------------------------
  bool MercEditsPending() const;
  bool WeaponEditsPending() const;
  // Asks "Сохранить изменения?" when pages hold edits not yet written, and saves or drops
  // them as answered. False when the user stays (or a save failed): nothing may go on.
  bool SettleEdits(EditedPages pages);
  void ForgetEdits(EditedPages pages);
  bool SaveMercEdits();
  bool SaveWeaponEdits();
  // One text control's edit, to be written into its field.
  struct TextToWrite {
    QString text;
    std::int32_t* offset;
    std::size_t length;
    const QString* archive;
    app::TextField* field;
    std::function<void()> markUnchanged;
  };
  // Writes the texts, all or (when one cannot be held, or the user goes back from the
  // question about a letter that would be lost) none; says "Сохранено", or that nothing
  // changed when texts is empty. False when something was not written.
  bool WriteTexts(const std::vector<TextToWrite>& texts);
  // The weapon page's texts that the user changed, of those named.
  enum WeaponTexts { kShortNameText = 1, kLongNameText = 2, kDescText = 4 };
  std::vector<TextToWrite> ChangedWeaponTexts(int which);
  // Whether text survives its field (stored and read back it stays itself); when not, the
  // user is asked, naming the first character lost, and true means "write anyway".
  bool ConfirmTextSurvives(const QString& text, std::size_t length);

  // ---- The game folder --------------------------------------------------------------
  // Sets GamePath and empties both content pages: their state, controls and selection.
  void SetGameFolder(const QString& folder);
  void ResetContentPages();
  // The content pages enabled only with a game folder; the status bar says when not.
  void UpdateGameFolderState();

  // ---- Originals of archives (app/originals.cpp) -------------------------------------
  // Keeps the archive's original before the window's first change to it, while the switch
  // is on; when that fails, asks whether to go on without one. False: nothing may change.
  bool KeepOriginalBeforeChange(const std::filesystem::path& archive);
  // Both content pages read their shown entry again, and the manager its list.
  void ReadPagesAgain();
  // Reads the backup store and, when it holds any, asks question (the store's listing as
  // its detail); act runs only on a yes. A store that cannot be read, or an empty one, is
  // said instead.
  void WithAgreedStore(std::string_view question,
                       const std::function<void(const base::BackupStore&, const std::vector<base::Backup>&)>& act);

  // ---- The status bar ---------------------------------------------------------------
  void ShowStatus(const QString& text);
  void UpdateStatusDetail();

  // The members of picks' rows extracted into folder, with a progress dialog that can be
  // cancelled. Returns how many were put in place; status tells a failure; cancelled when
  // the user stopped it (the rest is then not written).
  struct ExtractPick {
    std::size_t row;
    std::filesystem::path target;
  };
  std::size_t ExtractPicks(slf::Archive& archive, const std::vector<ExtractPick>& picks, bool& cancelled,
                           base::Status& status);
  // Runs an add or a rebuild with its progress dialog (labelled label), which can cancel it.
  base::Status WithProgress(std::string_view label, const std::function<base::Status(const slf::Progress&)>& run);
  // The sentence of a refusal's reason, for the box's informative text.
  static QString FailureReason(const base::Status& status);
  // Sets SlfDirOffset and SlfDirSize from the archive as it now is on disk.
  void RecordDirectory(const std::filesystem::path& archive);
  // The SLF manager's actions enabled for what the page shows.
  void UpdateSlfActions();
  // Where the members last dragged out of the list were extracted to.
  std::shared_ptr<QTemporaryDir> slfDragFolder;

  app::Messages& messages;
  std::vector<std::filesystem::path> toldJournals;  // foreign recovery files already told of
  app::DialogRunner dialogRunner;
  // Where each text offset of the state fields was read (see app::TextField).
  app::TextField mercBioField, mercExtraField;
  app::TextField weaponShortNameField, weaponLongNameField, weaponDescField;
  // The About windows opened so far (hidden ones included).
  std::vector<std::unique_ptr<TAboutBox>> aboutBoxes;
  // The tree entries whose texts the content pages show (none before the first).
  QTreeWidgetItem* shownMerc = nullptr;
  QTreeWidgetItem* shownWeapon = nullptr;
  bool restoringSelection = false;  // a selection put back, or cleared, by the window itself
  bool slfListed = false;           // SlfListBox lists SlfArchivePath (emptied or not)
  // How the long operations (extraction, add, rebuilds) tell their progress and learn of
  // a cancel; empty for the progress dialog. The tests put a scripted one here.
  std::function<bool(std::int64_t done, std::int64_t total)> scriptedProgress;
  bool keepOriginals = true;  // N7, as remembered
};

// The program's main window.
extern TForm1* Form1;
