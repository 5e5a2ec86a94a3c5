#pragma once
// The SLF manager page: list any archive, extract, add and delete its members, replace
// one, drag files in and members out. TForm1's handlers of the page forward here; the
// listed archive's state fields (SlfArchivePath, SlfDirOffset, SlfDirSize) stay TForm1's,
// and its operations (LoadSlfDirectory, AddFileToSlf, ...) are TForm1's too.

#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <vector>

#include "slf/extract.h"

class QMimeData;
class QTemporaryDir;
class TForm1;

namespace app {
struct FileToAdd;
}

namespace pages {

class SlfPage {
 public:
  explicit SlfPage(TForm1& form) : form(form) {}

  // The handlers connected to the page's buttons and list, the details pane docked
  // beside the page, and the page's actions in the game menu and the list's context menu.
  void Connect();

  void SlfOpenButtonClick();
  void SlfExtractButtonClick();
  void SlfAddButtonClick();
  void SlfDeleteButtonClick();
  void SlfExtractAllClick(bool keepFolders);
  void SlfReplaceClick();
  void SlfListBoxSelectionChange();
  void SlfDropFiles(const QStringList& files);
  QMimeData* SlfDragData();

  // The archive listed as its Open lists a chosen one (also a file opened from outside),
  // and the status bar tells how many files it holds.
  void OpenArchive(const QString& path);

  // Whether SlfListBox lists SlfArchivePath (emptied or not); set by LoadSlfDirectory.
  bool Listed() const { return slfListed; }
  void SetListed(bool listed) { slfListed = listed; }
  // The details pane beside the page, or not.
  void ShowDetailsPane(bool show);
  // The page's actions enabled for what the page shows.
  void UpdateSlfActions();
  // Tells of a recovery file beside an archive that is not the archive's, once per file,
  // and applies it if the user says so (for an archive moved after an add was cut short).
  // True when it was applied.
  bool OfferForeignJournal(const std::filesystem::path& archive, const std::filesystem::path& journal);

 private:
  // The core's extraction with a progress dialog that can cancel it. A failure is shown,
  // save a cancel and a refusal for members that go to one file, which the caller asks about.
  slf::ExtractionResult RunExtraction(slf::Archive& archive, const slf::ExtractionPlan& plan);
  // Adds the files in one go unless a name is listed already, lists the archive again and
  // tells what was added.
  void AddAll(const std::vector<app::FileToAdd>& files);
  // The list no longer matches the archive: it is listed again, and the user told.
  void TellListStale(slf::Archive& archive);

  TForm1& form;
  bool slfListed = false;
  // Where the members last dragged out of the list were extracted to.
  std::shared_ptr<QTemporaryDir> slfDragFolder;
  std::vector<std::filesystem::path> toldJournals;  // foreign recovery files already told of
};

}  // namespace pages
