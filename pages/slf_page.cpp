// The SLF manager page: list any archive, extract, add and delete its members.
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>
#include <numeric>
#include <vector>

#include "app/application.h"
#include "app/member_list.h"
#include "app/progress.h"
#include "app/real_path.h"
#include "app/slf_details.h"
#include "app/tform1.h"
#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "slf/archive.h"
#include "slf/extract.h"

namespace fs = std::filesystem;

namespace {

// The rows of the selected entries, top to bottom (selectedItems() gives them in the
// order the user picked them).
std::vector<int> SelectedRows(const QListWidget* list) {
  std::vector<int> rows;
  for (int row = 0; row < list->count(); ++row) {
    if (list->item(row)->isSelected()) rows.push_back(row);
  }
  return rows;
}

// Whether the list holds a member of the stored name (Windows-1251), ignoring case.
bool IsListed(const QListWidget* list, std::string_view stored) {
  for (int row = 0; row < list->count(); ++row) {
    const std::optional<std::string> listed = app::ToCp1251(app::StoredMemberName(list->item(row)));
    if (listed && base::EqualsIgnoreCaseCp1251(*listed, stored)) return true;
  }
  return false;
}

// The local files a drag carries, or nothing when it carries anything else as well.
QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    files << url.toLocalFile();
  }
  return files;
}

// Drags on the list: local files dropped in, the selected members dragged out. A drag
// that the list itself started is never taken back in.
class ListDragDrop : public QObject {
 public:
  ListDragDrop(QListWidget* list, std::function<bool()> canDrop, std::function<void(const QStringList&)> drop,
               std::function<QMimeData*()> drag)
      : QObject(list), list_(list), canDrop_(std::move(canDrop)), drop_(std::move(drop)), drag_(std::move(drag)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* d = static_cast<QDropEvent*>(event);
        if (d->source() != list_ && !LocalFiles(d->mimeData()).isEmpty() && canDrop_()) {
          d->setDropAction(Qt::CopyAction);
          d->accept();
        } else {
          d->ignore();
        }
        return true;
      }
      case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(event);
        const QStringList files = LocalFiles(d->mimeData());
        if (d->source() == list_ || files.isEmpty()) {
          d->ignore();
          return true;
        }
        d->setDropAction(Qt::CopyAction);
        d->accept();
        app::Guarded([&] { drop_(files); })();
        return true;
      }
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::LeftButton) pressedAt_ = m->position().toPoint();
        pressed_ = m->button() == Qt::LeftButton;
        return false;
      }
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (!pressed_ || !(m->buttons() & Qt::LeftButton) || list_->selectedItems().isEmpty() ||
            (m->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
          return false;
        }
        pressed_ = false;
        QMimeData* data = nullptr;
        app::Guarded([&] { data = drag_(); })();
        if (data) {
          auto* drag = new QDrag(list_);
          drag->setMimeData(data);
          drag->exec(Qt::CopyAction);
        }
        return true;
      }
      case QEvent::MouseButtonRelease:
        pressed_ = false;
        return false;
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  QListWidget* list_;
  std::function<bool()> canDrop_;
  std::function<void(const QStringList&)> drop_;
  std::function<QMimeData*()> drag_;
  QPoint pressedAt_;
  bool pressed_ = false;
};

}  // namespace

void TForm1::ConnectSlfPage() {
  connect(SlfOpenButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::SlfOpenButtonClick));
  connect(SlfExtractButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::SlfExtractButtonClick));
  connect(SlfAddButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::SlfAddButtonClick));
  connect(SlfDeleteButton, &QPushButton::clicked, this, app::Guarded(this, &TForm1::SlfDeleteButtonClick));

  // The details pane: beside the page, and only while the page is shown. The central
  // widget keeps its size; the window grows by the pane.
  SlfDetailsPane = new app::SlfDetails;
  SlfDetailsPane->setFixedSize(210, centralWidget()->height());
  SlfDetailsDock = new QDockWidget(app::Say(say::kSlfDetailsTitle), this);
  SlfDetailsDock->setObjectName(QStringLiteral("SlfDetailsDock"));
  SlfDetailsDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
  SlfDetailsDock->setAllowedAreas(Qt::RightDockWidgetArea);
  SlfDetailsDock->setTitleBarWidget(new QWidget(SlfDetailsDock));
  SlfDetailsDock->setWidget(SlfDetailsPane);
  addDockWidget(Qt::RightDockWidgetArea, SlfDetailsDock);
  SlfDetailsDock->setVisible(PageControl->currentWidget() == SlfPage);
  connect(PageControl, &QTabWidget::currentChanged, this, app::Guarded([this] {
            SlfDetailsDock->setVisible(PageControl->currentWidget() == SlfPage);
            UpdateSlfActions();
          }));
  connect(SlfListBox, &QListWidget::itemSelectionChanged, this,
          app::Guarded(this, &TForm1::SlfListBoxSelectionChange));

  // The actions beyond the buttons, in the game menu and the list's context menu.
  SlfExtractAllAction = new QAction(app::Say(say::kExtractAll), this);
  SlfExtractAllAction->setObjectName(QStringLiteral("SlfExtractAllAction"));
  SlfExtractAllFoldersAction = new QAction(app::Say(say::kExtractAllFolders), this);
  SlfExtractAllFoldersAction->setObjectName(QStringLiteral("SlfExtractAllFoldersAction"));
  SlfReplaceAction = new QAction(app::Say(say::kReplaceMember), this);
  SlfReplaceAction->setObjectName(QStringLiteral("SlfReplaceAction"));
  connect(SlfExtractAllAction, &QAction::triggered, this, app::Guarded([this] { SlfExtractAllClick(false); }));
  connect(SlfExtractAllFoldersAction, &QAction::triggered, this, app::Guarded([this] { SlfExtractAllClick(true); }));
  connect(SlfReplaceAction, &QAction::triggered, this, app::Guarded(this, &TForm1::SlfReplaceClick));
  N5->addSeparator();
  for (QAction* action : {SlfExtractAllAction, SlfExtractAllFoldersAction, SlfReplaceAction}) {
    N5->addAction(action);
    SlfListBox->addAction(action);
  }
  SlfListBox->setContextMenuPolicy(Qt::ActionsContextMenu);

  SlfListBox->setAcceptDrops(true);
  SlfListBox->viewport()->setAcceptDrops(true);
  SlfListBox->viewport()->installEventFilter(new ListDragDrop(
      SlfListBox, [this] { return slfListed; }, [this](const QStringList& files) { SlfDropFiles(files); },
      [this] { return SlfDragData(); }));
  UpdateSlfActions();
}

void TForm1::UpdateSlfActions() {
  const bool shown = PageControl->currentWidget() == SlfPage && slfListed;
  SlfExtractAllAction->setEnabled(shown && SlfListBox->count() > 0);
  SlfExtractAllFoldersAction->setEnabled(shown && SlfListBox->count() > 0);
  SlfReplaceAction->setEnabled(shown && SelectedRows(SlfListBox).size() == 1);
}

void TForm1::SlfListBoxSelectionChange() {
  UpdateSlfActions();
  const std::vector<int> rows = SelectedRows(SlfListBox);
  // The member under the cursor when several are selected; none when nothing is.
  int row = rows.empty() ? -1 : rows.front();
  if (rows.size() > 1 && SlfListBox->currentItem() && SlfListBox->currentItem()->isSelected())
    row = SlfListBox->currentRow();
  if (row < 0 || !slfListed) {
    SlfDetailsPane->ShowNothing();
    return;
  }
  // The pane reads the archive as it is now, and shows nothing of a member the listing no
  // longer matches.
  base::Result<slf::Archive> archive = slf::Archive::Open(app::RealPath(GamePath, SlfArchivePath));
  const std::optional<std::string> listed = app::ToCp1251(app::StoredMemberName(SlfListBox->item(row)));
  if (!archive.ok() || static_cast<std::size_t>(row) >= archive->EntryCount() || !listed ||
      archive->Entry(static_cast<std::size_t>(row)).name() != *listed) {
    SlfDetailsPane->ShowNothing();
    return;
  }
  SlfDetailsPane->ShowMember(*archive, static_cast<std::size_t>(row));
}

bool TForm1::OpenGivenFile(const QString& path) {
  const QString suffix = QFileInfo(path).suffix();
  if (suffix.compare(QStringLiteral("slf"), Qt::CaseInsensitive) == 0) {
    PageControl->setCurrentWidget(SlfPage);
    SlfArchivePath = path;
    LoadSlfDirectory(SlfArchivePath);
    return true;
  }
  if (suffix.compare(QStringLiteral("sti"), Qt::CaseInsensitive) == 0) {
    PageControl->setCurrentWidget(StiPage);
    ShowStiFile(path);
    return true;
  }
  return false;
}

void TForm1::SlfOpenButtonClick() {
  OpenDialog.DefaultExt.clear();
  OpenDialog.Filter = app::Say(say::kAllFilesFilter);
  OpenDialog.OnCanClose = Check(&TForm1::OpenDialogCanClose);
  const std::optional<QString> chosen = dialogRunner.RunOpen(OpenDialog);
  if (!chosen) return;
  // Kept even when the listing then fails: the page shows that file's name.
  SlfArchivePath = *chosen;
  LoadSlfDirectory(SlfArchivePath);
}

void TForm1::SlfExtractButtonClick() {
  struct Pick {
    int row;
    QString listed;
  };
  std::vector<Pick> picks;
  QString preset;
  for (int row : SelectedRows(SlfListBox)) {
    picks.push_back({row, app::StoredMemberName(SlfListBox->item(row))});
    // The dialog shows the names as the list does.
    preset += app::FileNamePart(SlfListBox->item(row)->text()) + QStringLiteral("  ");
  }
  if (picks.empty()) return;

  SaveDialog.Filter = app::Say(say::kAllFilesFilter);
  SaveDialog.FileName = preset;
  // The dialog only chooses the folder; the name typed in it is not used.
  if (!dialogRunner.RunSave(SaveDialog)) return;
  const fs::path folder = base::PathFromUtf8(dialogRunner.ConfirmedFolder().toStdString());

  // The directory as the file holds it now: a replacement made on another page since the
  // listing has moved every member.
  base::Result<slf::Archive> archive = slf::Archive::Open(app::RealPath(GamePath, SlfArchivePath));
  if (!archive.ok()) {
    ShowFailure(say::kCannotReadArchive, archive.status());
    return;
  }
  for (const Pick& pick : picks) {
    const std::optional<std::string> listed = app::ToCp1251(pick.listed);
    if (static_cast<std::size_t>(pick.row) >= archive->EntryCount() || !listed ||
        archive->Entry(static_cast<std::size_t>(pick.row)).name() != *listed) {
      (void)archive->Close();
      LoadSlfDirectory(SlfArchivePath);
      ShowMessage(app::Say(say::kListStale));
      return;
    }
  }
  // The members up to the first that cannot be given a name on disk: that one stops the
  // extraction, as a failure to write it would.
  std::vector<ExtractPick> jobs;
  bool unnamed = false;
  for (const Pick& pick : picks) {
    const slf::EntryView entry = archive->Entry(static_cast<std::size_t>(pick.row));
    const std::optional<std::vector<std::string>> names = slf::OutputNames(entry.name(), false);
    if (!names) {
      unnamed = true;
      break;
    }
    jobs.push_back({static_cast<std::size_t>(pick.row), folder / base::PathFromUtf8(base::Cp1251ToUtf8(names->back()))});
  }
  bool cancelled = false;
  base::Status status;
  const std::size_t placed = ExtractPicks(*archive, jobs, cancelled, status);
  if (!status.ok()) {
    // A range outside the file is the archive's fault; anything else is the output's.
    ShowFailure(status.kind() == base::ErrorKind::OutOfRange ? say::kCannotReadArchive : say::kCannotSave, status);
    return;
  }
  if (unnamed && !cancelled) {
    ShowMessage(app::Say(say::kCannotSave));
    return;
  }
  ShowStatus(app::Say(cancelled ? say::kExtractCancelled : say::kExtracted) + QString::number(placed));
}

std::size_t TForm1::ExtractPicks(slf::Archive& archive, const std::vector<ExtractPick>& picks, bool& cancelled,
                                 base::Status& status) {
  // All written aside first, then put in place in list order: a failure or a cancel keeps
  // the files placed before it, each whole, and leaves nothing of the rest. Two members of
  // one bare name go to one file: the later one is what stays.
  std::vector<slf::ExtractJob> jobs;
  jobs.reserve(picks.size());
  for (const ExtractPick& pick : picks) jobs.push_back({archive.Entry(pick.row), pick.target});
  app::ProgressShown shown(this, true);
  const auto progress = [&](std::size_t done, std::size_t total) {
    if (scriptedProgress) return scriptedProgress(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
    return shown.Step(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total),
                      app::Say(say::kExtractingProgress).arg(done).arg(total));
  };
  slf::ExtractOutcome outcome = slf::ExtractMembers(archive, jobs, progress);
  cancelled = outcome.cancelled;
  status = cancelled ? base::Status::Ok() : outcome.status;
  return outcome.placed;
}

void TForm1::SlfAddButtonClick() {
  // An archive listed with no entries takes a member too; with none listed there is
  // nothing to add to.
  if (!slfListed) return;
  OpenDialog.DefaultExt.clear();
  OpenDialog.Filter = app::Say(say::kAllFilesFilter);
  OpenDialog.OnCanClose = nullptr;
  const std::optional<QString> chosen = dialogRunner.RunOpen(OpenDialog);
  if (!chosen) return;

  // No separator is put in: a subfolder is typed with its trailing "\".
  const QString storedName = SlfEdit->text() + app::FileNamePart(*chosen);
  const std::optional<std::string> stored = TextForCore(storedName);
  if (!stored) return;
  if (IsListed(SlfListBox, *stored)) {
    ShowMessage(app::Say(say::kAlreadyThere));
    return;
  }
  const bool added = AddFileToSlf(SlfArchivePath, storedName);
  LoadSlfDirectory(SlfArchivePath);
  if (added) ShowStatus(app::Say(say::kAdded) + storedName);
}

void TForm1::SlfDeleteButtonClick() {
  if (SlfListBox->count() == 0) return;
  QStringList names;
  for (int row : SelectedRows(SlfListBox)) names << app::StoredMemberName(SlfListBox->item(row));
  // Members go only when the user says so; with nothing selected the archive is rebuilt
  // with all its members, and nothing is asked.
  if (!names.isEmpty() && !messages.Ask(app::Say(say::kConfirmDelete).arg(names.size()), QString())) return;
  std::size_t dropped = 0;
  const bool deleted = DeleteFromSlf(SlfArchivePath, names, &dropped);
  LoadSlfDirectory(SlfArchivePath);
  if (deleted) ShowStatus(app::Say(say::kDeleted) + QString::number(dropped));
}

void TForm1::SlfExtractAllClick(bool keepFolders) {
  if (!slfListed || SlfListBox->count() == 0) return;
  const std::optional<QString> chosen = dialogRunner.RunFolder(app::Say(say::kExtractAllCaption), QString());
  if (!chosen) return;
  const fs::path root = base::PathFromUtf8(chosen->toStdString());
  base::Result<slf::Archive> archive = slf::Archive::Open(app::RealPath(GamePath, SlfArchivePath));
  if (!archive.ok()) {
    ShowFailure(say::kCannotReadArchive, archive.status());
    return;
  }
  // Every name is checked before the first file is written, as k2tool does: a name that no
  // file inside the folder may take refuses the whole extraction.
  std::vector<std::size_t> rows(archive->EntryCount());
  std::iota(rows.begin(), rows.end(), std::size_t{0});
  std::size_t unsafe = 0;
  const std::optional<std::vector<slf::PlannedExtraction>> plans =
      slf::PlanExtraction(*archive, rows, keepFolders, &unsafe);
  if (!plans) {
    const std::string_view name = archive->Entry(unsafe).name();
    messages.Show(app::Say(say::kCannotSave),
                  app::Say(say::kUnsafeMemberName).arg(QString::fromStdString(base::Cp1251ToShownUtf8(name))));
    return;
  }
  // The folders in list order; one that cannot be made stops there, and the members
  // before it are still written.
  base::Status folderFailure;
  std::vector<ExtractPick> jobs;
  for (const slf::ExtractJob& job : slf::PrepareFolders(*archive, *plans, root, folderFailure))
    jobs.push_back({(*plans)[jobs.size()].index, job.target});  // the jobs follow the plans
  bool cancelled = false;
  base::Status status;
  const std::size_t placed = ExtractPicks(*archive, jobs, cancelled, status);
  if (!status.ok()) {
    ShowFailure(status.kind() == base::ErrorKind::OutOfRange ? say::kCannotReadArchive : say::kCannotSave, status);
    return;
  }
  if (!folderFailure.ok() && !cancelled) {
    ShowFailure(say::kCannotSave, folderFailure);
    return;
  }
  ShowStatus(app::Say(cancelled ? say::kExtractCancelled : say::kExtracted) + QString::number(placed));
}

void TForm1::SlfReplaceClick() {
  const std::vector<int> rows = SelectedRows(SlfListBox);
  if (!slfListed || rows.size() != 1) return;
  const int row = rows.front();
  const QString member = app::StoredMemberName(SlfListBox->item(row));
  OpenDialog.DefaultExt.clear();
  OpenDialog.Filter = app::Say(say::kAllFilesFilter);
  OpenDialog.OnCanClose = nullptr;
  const std::optional<QString> chosen = dialogRunner.RunOpen(OpenDialog);
  if (!chosen) return;
  {
    // The member the user picked, not another that took its row since the listing.
    base::Result<slf::Archive> archive = slf::Archive::Open(app::RealPath(GamePath, SlfArchivePath));
    if (!archive.ok()) {
      ShowFailure(say::kCannotModify, archive.status());
      return;
    }
    const std::optional<std::string> listed = app::ToCp1251(member);
    if (static_cast<std::size_t>(row) >= archive->EntryCount() || !listed ||
        archive->Entry(static_cast<std::size_t>(row)).name() != *listed) {
      (void)archive->Close();
      LoadSlfDirectory(SlfArchivePath);
      ShowMessage(app::Say(say::kListStale));
      return;
    }
  }
  const bool replaced = ReplaceInSlf(member, *chosen, SlfArchivePath);
  LoadSlfDirectory(SlfArchivePath);
  if (row < SlfListBox->count()) SlfListBox->item(row)->setSelected(true);
  if (replaced) ShowStatus(app::Say(say::kReplaced) + app::FileNamePart(member));
}

void TForm1::SlfDropFiles(const QStringList& files) {
  if (!slfListed) return;
  // All are checked before the first is added: a folder, a name the code page cannot
  // hold, or one the archive (or an earlier file of the drop) already has adds nothing.
  std::vector<std::pair<QString, fs::path>> adds;
  std::vector<std::string> taken;
  for (const QString& file : files) {
    const QFileInfo info(file);
    if (info.isDir()) {
      ShowMessage(app::Say(say::kDropFilesOnly).arg(info.fileName()));
      return;
    }
    const QString storedName = SlfEdit->text() + info.fileName();
    const std::optional<std::string> stored = TextForCore(storedName);
    if (!stored) return;
    const bool again = std::any_of(taken.begin(), taken.end(),
                                   [&](const std::string& t) { return base::EqualsIgnoreCaseCp1251(t, *stored); });
    if (again || IsListed(SlfListBox, *stored)) {
      ShowMessage(app::Say(say::kAlreadyThere));
      return;
    }
    taken.push_back(*stored);
    adds.emplace_back(storedName, base::PathFromUtf8(QDir::toNativeSeparators(file).toStdString()));
  }
  QStringList added;
  for (const auto& [storedName, source] : adds) {
    if (!AddFileToSlf(SlfArchivePath, storedName, source)) break;
    added << storedName;
  }
  LoadSlfDirectory(SlfArchivePath);
  if (!added.isEmpty()) ShowStatus(app::Say(say::kAdded) + added.join(QStringLiteral(", ")));
}

QMimeData* TForm1::SlfDragData() {
  const std::vector<int> rows = SelectedRows(SlfListBox);
  if (!slfListed || rows.empty()) return nullptr;
  // A folder of the window's own, kept until the next drag or the window's end, so that
  // the drop target can still copy from it after the drag.
  slfDragFolder = std::make_shared<QTemporaryDir>();
  if (!slfDragFolder->isValid()) {
    ShowMessage(app::Say(say::kCannotSave));
    return nullptr;
  }
  const fs::path folder = base::PathFromUtf8(slfDragFolder->path().toStdString());
  base::Result<slf::Archive> archive = slf::Archive::Open(app::RealPath(GamePath, SlfArchivePath));
  if (!archive.ok()) {
    ShowFailure(say::kCannotReadArchive, archive.status());
    return nullptr;
  }
  std::vector<ExtractPick> jobs;
  QList<QUrl> urls;
  for (int row : rows) {
    const std::optional<std::string> listed = app::ToCp1251(app::StoredMemberName(SlfListBox->item(row)));
    if (static_cast<std::size_t>(row) >= archive->EntryCount() || !listed ||
        archive->Entry(static_cast<std::size_t>(row)).name() != *listed) {
      (void)archive->Close();
      LoadSlfDirectory(SlfArchivePath);
      ShowMessage(app::Say(say::kListStale));
      return nullptr;
    }
    const std::optional<std::vector<std::string>> names = slf::OutputNames(*listed, false);
    if (!names) {
      messages.Show(app::Say(say::kCannotSave),
                    app::Say(say::kUnsafeMemberName).arg(QString::fromStdString(base::Cp1251ToShownUtf8(*listed))));
      return nullptr;
    }
    const fs::path target = folder / base::PathFromUtf8(base::Cp1251ToUtf8(names->back()));
    jobs.push_back({static_cast<std::size_t>(row), target});
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(base::PathToUtf8(target)));
    if (!urls.contains(url)) urls << url;
  }
  bool cancelled = false;
  base::Status status;
  ExtractPicks(*archive, jobs, cancelled, status);
  if (!status.ok()) {
    ShowFailure(status.kind() == base::ErrorKind::OutOfRange ? say::kCannotReadArchive : say::kCannotSave, status);
    return nullptr;
  }
  if (cancelled) return nullptr;
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}
