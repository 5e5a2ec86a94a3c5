// The SLF manager page: list any archive, extract, add and delete its members.
#include "pages/slf_page.h"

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
#include "slf/journal.h"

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

// The question before members go: the member by its name, or the count and the first three.
QString DeleteQuestion(const QStringList& names) {
  const auto quoted = [](const QString& name) { return QStringLiteral("«%1»").arg(name); };
  if (names.size() == 1) return app::Say(say::kConfirmDeleteOne).arg(names.front());
  QStringList first;
  for (qsizetype i = 0; i < names.size() && i < 3; ++i) first << quoted(names[i]);
  QString listed = first.join(QStringLiteral(", "));
  if (names.size() > 3) listed += QLatin1Char(' ') + app::Say(say::kAndMore).arg(names.size() - 3);
  return app::Say(say::kConfirmDeleteMany).arg(app::Count(names.size(), say::kFileForms), listed);
}

// The members that would replace one another, as the question about them lists them.
QString SameNamesList(const slf::Archive& archive, const std::vector<slf::SameFile>& pairs) {
  constexpr std::size_t kShown = 10;
  const auto name = [&](std::size_t index) {
    return QString::fromStdString(base::Cp1251ToShownUtf8(archive.Entry(index).name()));
  };
  QStringList lines;
  for (std::size_t i = 0; i < pairs.size() && i < kShown; ++i)
    lines << app::Say(say::kSameNameReplaces).arg(name(pairs[i].later), name(pairs[i].earlier));
  if (pairs.size() > kShown) lines << app::Say(say::kAndMore).arg(pairs.size() - kShown);
  return lines.join(QLatin1Char('\n'));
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

namespace pages {

void SlfPage::Connect() {
  QObject::connect(form.SlfOpenButton, &QPushButton::clicked, &form, app::Guarded(&form, &TForm1::SlfOpenButtonClick));
  QObject::connect(form.SlfExtractButton, &QPushButton::clicked, &form,
                   app::Guarded(&form, &TForm1::SlfExtractButtonClick));
  QObject::connect(form.SlfAddButton, &QPushButton::clicked, &form, app::Guarded(&form, &TForm1::SlfAddButtonClick));
  QObject::connect(form.SlfDeleteButton, &QPushButton::clicked, &form,
                   app::Guarded(&form, &TForm1::SlfDeleteButtonClick));

  // The details pane: beside the page, and only while the page is shown. The central
  // widget keeps its size; the window grows by the pane.
  form.SlfDetailsPane = new app::SlfDetails;
  form.SlfDetailsPane->setFixedWidth(210);
  form.SlfDetailsPane->setMinimumHeight(form.centralWidget()->minimumHeight());
  form.SlfDetailsDock = new QDockWidget(app::Say(say::kSlfDetailsTitle), &form);
  form.SlfDetailsDock->setObjectName(QStringLiteral("SlfDetailsDock"));
  form.SlfDetailsDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
  form.SlfDetailsDock->setAllowedAreas(Qt::RightDockWidgetArea);
  form.SlfDetailsDock->setTitleBarWidget(new QWidget(form.SlfDetailsDock));
  form.SlfDetailsDock->setWidget(form.SlfDetailsPane);
  form.addDockWidget(Qt::RightDockWidgetArea, form.SlfDetailsDock);
  form.SlfDetailsDock->setVisible(form.PageControl->currentWidget() == form.SlfPage);
  QObject::connect(form.PageControl, &QTabWidget::currentChanged, &form, app::Guarded([this] {
                     ShowDetailsPane(form.PageControl->currentWidget() == form.SlfPage);
                     UpdateSlfActions();
                   }));
  QObject::connect(form.SlfListBox, &QListWidget::itemSelectionChanged, &form,
                   app::Guarded(&form, &TForm1::SlfListBoxSelectionChange));

  // The actions beyond the buttons, in the game menu and the list's context menu.
  form.SlfExtractAllAction = new QAction(app::Say(say::kExtractAll), &form);
  form.SlfExtractAllAction->setObjectName(QStringLiteral("SlfExtractAllAction"));
  form.SlfExtractAllFoldersAction = new QAction(app::Say(say::kExtractAllFolders), &form);
  form.SlfExtractAllFoldersAction->setObjectName(QStringLiteral("SlfExtractAllFoldersAction"));
  form.SlfReplaceAction = new QAction(app::Say(say::kReplaceMember), &form);
  form.SlfReplaceAction->setObjectName(QStringLiteral("SlfReplaceAction"));
  QObject::connect(form.SlfExtractAllAction, &QAction::triggered, &form,
                   app::Guarded([this] { form.SlfExtractAllClick(false); }));
  QObject::connect(form.SlfExtractAllFoldersAction, &QAction::triggered, &form,
                   app::Guarded([this] { form.SlfExtractAllClick(true); }));
  QObject::connect(form.SlfReplaceAction, &QAction::triggered, &form, app::Guarded(&form, &TForm1::SlfReplaceClick));
  form.N5->addSeparator();
  for (QAction* action : {form.SlfExtractAllAction, form.SlfExtractAllFoldersAction, form.SlfReplaceAction}) {
    form.N5->addAction(action);
    form.SlfListBox->addAction(action);
  }
  form.SlfListBox->setContextMenuPolicy(Qt::ActionsContextMenu);

  form.SlfListBox->setAcceptDrops(true);
  form.SlfListBox->viewport()->setAcceptDrops(true);
  form.SlfListBox->viewport()->installEventFilter(new ListDragDrop(
      form.SlfListBox, [this] { return slfListed; }, [this](const QStringList& files) { form.SlfDropFiles(files); },
      [this] { return form.SlfDragData(); }));
  UpdateSlfActions();
}

void SlfPage::ShowDetailsPane(bool show) {
  if (form.SlfDetailsDock->isHidden() != show) return;
  // The window grows and shrinks by the pane, so that the pages keep their size; a window
  // that fills the screen cannot, and the pages give the pane its room.
  const int before = form.centralWidget()->width();
  form.SlfDetailsDock->setVisible(show);
  if (form.isMaximized() || form.isFullScreen() || !form.isVisible()) return;
  form.layout()->activate();
  const int after = form.centralWidget()->width();
  form.resize(form.width() + before - after, form.height());
}

void SlfPage::UpdateSlfActions() {
  const bool shown = form.PageControl->currentWidget() == form.SlfPage && slfListed;
  form.SlfExtractAllAction->setEnabled(shown && form.SlfListBox->count() > 0);
  form.SlfExtractAllFoldersAction->setEnabled(shown && form.SlfListBox->count() > 0);
  form.SlfReplaceAction->setEnabled(shown && SelectedRows(form.SlfListBox).size() == 1);
}

void SlfPage::SlfListBoxSelectionChange() {
  UpdateSlfActions();
  const std::vector<int> rows = SelectedRows(form.SlfListBox);
  // The member under the cursor when several are selected; none when nothing is.
  int row = rows.empty() ? -1 : rows.front();
  if (rows.size() > 1 && form.SlfListBox->currentItem() && form.SlfListBox->currentItem()->isSelected())
    row = form.SlfListBox->currentRow();
  if (row < 0 || !slfListed) {
    form.SlfDetailsPane->ShowNothing();
    return;
  }
  // The pane reads the archive as it is now, and shows nothing of a member the listing no
  // longer matches.
  base::Result<slf::Archive> archive = slf::Archive::Open(app::RealPath(form.GamePath, form.SlfArchivePath));
  if (!archive.ok() ||
      !app::StillListed(*archive, static_cast<std::size_t>(row), app::StoredMemberName(form.SlfListBox->item(row)))) {
    form.SlfDetailsPane->ShowNothing();
    return;
  }
  form.SlfDetailsPane->ShowMember(*archive, static_cast<std::size_t>(row));
}

void SlfPage::SlfOpenButtonClick() {
  form.OpenDialog.DefaultExt.clear();
  form.OpenDialog.Filter = app::Say(say::kAllFilesFilter);
  form.OpenDialog.OnCanClose = form.Check(&TForm1::OpenDialogCanClose);
  const std::optional<QString> chosen = form.dialogRunner.RunOpen(form.OpenDialog);
  if (!chosen) return;
  OpenArchive(*chosen);
}

void SlfPage::OpenArchive(const QString& path) {
  // Kept even when the listing then fails: the page shows that file's name.
  form.SlfArchivePath = path;
  form.LoadSlfDirectory(form.SlfArchivePath);
  if (slfListed) {
    form.ShowStatus(app::Say(say::kOpenedArchive)
                        .arg(app::FileNamePart(path), app::Count(form.SlfListBox->count(), say::kFileForms)));
  }
}

void SlfPage::SlfExtractButtonClick() {
  struct Pick {
    int row;
    QString listed;
  };
  std::vector<Pick> picks;
  QString preset;
  for (int row : SelectedRows(form.SlfListBox)) {
    picks.push_back({row, app::StoredMemberName(form.SlfListBox->item(row))});
    // The dialog shows the names as the list does.
    preset += app::FileNamePart(form.SlfListBox->item(row)->text()) + QStringLiteral("  ");
  }
  if (picks.empty()) return;

  form.SaveDialog.Filter = app::Say(say::kAllFilesFilter);
  form.SaveDialog.FileName = preset;
  // The dialog only chooses the folder; the name typed in it is not used.
  if (!form.dialogRunner.RunSave(form.SaveDialog)) return;
  const fs::path folder = app::PathOf(form.dialogRunner.ConfirmedFolder());

  // The directory as the file holds it now: a replacement made on another page since the
  // listing has moved every member.
  base::Result<slf::Archive> archive = slf::Archive::Open(app::RealPath(form.GamePath, form.SlfArchivePath));
  if (!archive.ok()) {
    form.ShowFailure(say::kCannotReadArchive, archive.status());
    return;
  }
  for (const Pick& pick : picks) {
    if (!app::StillListed(*archive, static_cast<std::size_t>(pick.row), pick.listed)) return TellListStale(*archive);
  }
  // The button's rule: a member whose name no file may take stops the extraction there, as
  // a failure to write it would, and the files before it stay.
  slf::ExtractionPlan plan{{}, folder, false, slf::UnsafeNameRule::StopThere, slf::SameFileRule::LaterWins};
  for (const Pick& pick : picks) plan.members.push_back(static_cast<std::size_t>(pick.row));
  const slf::ExtractionResult done = RunExtraction(*archive, plan);
  if (!done.status.ok() && !done.cancelled) return;
  form.ShowStatus(app::Say(done.cancelled ? say::kExtractCancelled : say::kExtracted)
                      .arg(app::Count(static_cast<std::int64_t>(done.written.size()), say::kFileForms)));
}

slf::ExtractionResult SlfPage::RunExtraction(slf::Archive& archive, const slf::ExtractionPlan& plan) {
  slf::ExtractionResult done;
  {
    app::ProgressShown shown(&form, true);
    const auto progress = [&](std::size_t step, std::size_t total) {
      if (form.scriptedProgress)
        return form.scriptedProgress(static_cast<std::int64_t>(step), static_cast<std::int64_t>(total));
      return shown.Step(static_cast<std::int64_t>(step), static_cast<std::int64_t>(total),
                        app::Say(say::kExtractingProgress).arg(step).arg(total));
    };
    done = slf::Extract(archive, plan, progress);
  }
  if (done.status.ok() || done.cancelled || done.refusal == slf::ExtractionResult::Refusal::SameFile) return done;
  if (done.refusal == slf::ExtractionResult::Refusal::UnsafeName) {
    const std::string_view name = archive.Entry(done.unsafe).name();
    form.messages.Show(app::Say(say::kCannotSave),
                       app::Say(say::kUnsafeMemberName).arg(QString::fromStdString(base::Cp1251ToShownUtf8(name))));
  } else {
    // A range outside the file is the archive's fault; anything else is the output's.
    form.ShowFailure(done.status.kind() == base::ErrorKind::OutOfRange ? say::kCannotReadArchive : say::kCannotSave,
                     done.status);
  }
  return done;
}

void SlfPage::SlfAddButtonClick() {
  // An archive listed with no entries takes a member too; with none listed there is
  // nothing to add to.
  if (!slfListed) return;
  form.OpenDialog.DefaultExt.clear();
  form.OpenDialog.Filter = app::Say(say::kAllFilesFilter);
  form.OpenDialog.OnCanClose = nullptr;
  const std::optional<QStringList> chosen = form.dialogRunner.RunOpenMany(form.OpenDialog);
  if (!chosen) return;

  // No separator is put in: a subfolder is typed with its trailing "\". The file is the
  // stored name's bare name in the dialog's folder, so a prefix typed without its "\"
  // stays glued to the file's name.
  std::vector<app::FileToAdd> files;
  for (const QString& path : *chosen) {
    const QString storedName = form.SlfEdit->text() + app::FileNamePart(path);
    const std::optional<std::string> stored = form.TextForCore(storedName);
    if (!stored) return;
    const fs::path source = app::PathOf(form.dialogRunner.ConfirmedFolder()) /
                            base::PathFromUtf8(base::Cp1251ToUtf8(base::BareName(*stored)));
    files.push_back({storedName, source});
  }
  AddAll(files);
}


void SlfPage::AddAll(const std::vector<app::FileToAdd>& files) {
  // The list is checked first, as the user sees it; the add checks the archive itself
  // (and the files among themselves) again under its lock.
  QStringList names;
  for (const app::FileToAdd& file : files) {
    names << file.storedName;
    if (IsListed(form.SlfListBox, form.TextForCore(file.storedName).value_or(std::string()))) {
      form.ShowMessage(app::Say(say::kAlreadyThere));
      return;
    }
  }
  const bool added = form.AddFilesToSlf(form.SlfArchivePath, files);
  form.LoadSlfDirectory(form.SlfArchivePath);
  if (added) form.ShowStatus(app::Say(say::kAdded) + names.join(QStringLiteral(", ")));
}

void SlfPage::SlfDeleteButtonClick() {
  if (form.SlfListBox->count() == 0) return;
  QStringList names;
  for (int row : SelectedRows(form.SlfListBox)) names << app::StoredMemberName(form.SlfListBox->item(row));
  // Members go only when the user says so; with nothing selected the archive is rebuilt
  // with all its members, and nothing is asked.
  if (!names.isEmpty() && !form.messages.Ask(DeleteQuestion(names), QString())) return;
  std::size_t dropped = 0;
  const bool deleted = form.DeleteFromSlf(form.SlfArchivePath, names, &dropped);
  form.LoadSlfDirectory(form.SlfArchivePath);
  if (deleted) {
    form.ShowStatus(app::Say(say::kDeleted).arg(app::Count(static_cast<std::int64_t>(dropped), say::kFileForms)));
  }
}

void SlfPage::SlfExtractAllClick(bool keepFolders) {
  if (!slfListed || form.SlfListBox->count() == 0) return;
  const std::optional<QString> chosen =
      form.dialogRunner.RunFolderFor(QStringLiteral("extract-all"), app::Say(say::kExtractAllCaption), form.GamePath);
  if (!chosen) return;
  const fs::path root = app::PathOf(*chosen);
  // Every member, each name checked before the first file is written, as k2tool does.
  // Without folders, members of one bare name are told of before anything is written, and
  // the user may take the folders instead; the archive is not held open while asked.
  QString question, sameNames;
  const auto extract = [&](bool folders) -> std::optional<slf::ExtractionResult> {
    base::Result<slf::Archive> archive = slf::Archive::Open(app::RealPath(form.GamePath, form.SlfArchivePath));
    if (!archive.ok()) {
      form.ShowFailure(say::kCannotReadArchive, archive.status());
      return std::nullopt;
    }
    slf::ExtractionPlan plan{std::vector<std::size_t>(archive->EntryCount()), root, folders};
    std::iota(plan.members.begin(), plan.members.end(), std::size_t{0});
    plan.sameFile = folders ? slf::SameFileRule::LaterWins : slf::SameFileRule::RefuseRun;
    slf::ExtractionResult done = RunExtraction(*archive, plan);
    if (done.refusal == slf::ExtractionResult::Refusal::SameFile) {
      question = app::Say(say::kSameNamesAsk).arg(plan.members.size()).arg(plan.members.size() - done.sameFile.size());
      sameNames = SameNamesList(*archive, done.sameFile);
    }
    return done;
  };
  std::optional<slf::ExtractionResult> done = extract(keepFolders);
  if (done && done->refusal == slf::ExtractionResult::Refusal::SameFile) {
    if (!form.messages.Ask(question, sameNames)) return;
    done = extract(true);
  }
  if (!done || (!done->status.ok() && !done->cancelled)) return;
  form.ShowStatus(app::Say(done->cancelled ? say::kExtractCancelled : say::kExtracted)
                      .arg(app::Count(static_cast<std::int64_t>(done->written.size()), say::kFileForms)));
}

void SlfPage::SlfReplaceClick() {
  const std::vector<int> rows = SelectedRows(form.SlfListBox);
  if (!slfListed || rows.size() != 1) return;
  const int row = rows.front();
  const QString member = app::StoredMemberName(form.SlfListBox->item(row));
  form.OpenDialog.DefaultExt.clear();
  form.OpenDialog.Filter = app::Say(say::kAllFilesFilter);
  form.OpenDialog.OnCanClose = nullptr;
  const std::optional<QString> chosen =
      form.dialogRunner.RunOpenFor(QStringLiteral("replace-member"), form.OpenDialog, form.GamePath);
  if (!chosen) return;
  {
    // The member the user picked, not another that took its row since the listing.
    base::Result<slf::Archive> archive = slf::Archive::Open(app::RealPath(form.GamePath, form.SlfArchivePath));
    if (!archive.ok()) {
      form.ShowFailure(say::kCannotModify, archive.status());
      return;
    }
    if (!app::StillListed(*archive, static_cast<std::size_t>(row), member)) return TellListStale(*archive);
  }
  const bool replaced = form.ReplaceInSlf(member, *chosen, form.SlfArchivePath);
  form.LoadSlfDirectory(form.SlfArchivePath);
  if (row < form.SlfListBox->count()) form.SlfListBox->item(row)->setSelected(true);
  if (replaced) form.ShowStatus(app::Say(say::kReplaced) + app::FileNamePart(member));
}

void SlfPage::SlfDropFiles(const QStringList& files) {
  if (!slfListed) return;
  // All are checked before the first is added: a folder, a name the code page cannot
  // hold, or one the archive (or another file of the drop) already has adds nothing.
  std::vector<app::FileToAdd> adds;
  for (const QString& file : files) {
    const QFileInfo info(file);
    if (info.isDir()) {
      form.ShowMessage(app::Say(say::kDropFilesOnly).arg(info.fileName()));
      return;
    }
    const QString storedName = form.SlfEdit->text() + info.fileName();
    if (!form.TextForCore(storedName)) return;
    adds.push_back({storedName, app::PathOf(QDir::toNativeSeparators(file))});
  }
  AddAll(adds);
}

QMimeData* SlfPage::SlfDragData() {
  const std::vector<int> rows = SelectedRows(form.SlfListBox);
  if (!slfListed || rows.empty()) return nullptr;
  // A folder of the window's own, kept until the next drag or the window's end, so that
  // the drop target can still copy from it after the drag.
  slfDragFolder = std::make_shared<QTemporaryDir>();
  if (!slfDragFolder->isValid()) {
    form.ShowFailure(say::kCannotSave,
                     base::Status::Fail(base::ErrorKind::OpenFailed, base::Reason::NoTemporaryFolder));
    return nullptr;
  }
  const fs::path folder = app::PathOf(slfDragFolder->path());
  base::Result<slf::Archive> archive = slf::Archive::Open(app::RealPath(form.GamePath, form.SlfArchivePath));
  if (!archive.ok()) {
    form.ShowFailure(say::kCannotReadArchive, archive.status());
    return nullptr;
  }
  for (int row : rows) {
    if (!app::StillListed(*archive, static_cast<std::size_t>(row), app::StoredMemberName(form.SlfListBox->item(row)))) {
      TellListStale(*archive);
      return nullptr;
    }
  }
  // A name that no file may take refuses the drag whole; two members of one bare name give
  // one file, the later one's.
  const slf::ExtractionResult done =
      RunExtraction(*archive, {std::vector<std::size_t>(rows.begin(), rows.end()), folder, false,
                               slf::UnsafeNameRule::RefuseRun, slf::SameFileRule::LaterWins});
  if (!done.status.ok()) return nullptr;
  QList<QUrl> urls;
  for (const fs::path& file : done.written) urls << QUrl::fromLocalFile(QString::fromStdString(base::PathToUtf8(file)));
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}

void SlfPage::TellListStale(slf::Archive& archive) {
  (void)archive.Close();
  form.LoadSlfDirectory(form.SlfArchivePath);
  form.ShowMessage(app::Say(say::kListStale));
}

bool SlfPage::OfferForeignJournal(const std::filesystem::path& archive, const std::filesystem::path& journal) {
  if (std::find(toldJournals.begin(), toldJournals.end(), journal) != toldJournals.end()) return false;
  toldJournals.push_back(journal);
  const QString where = app::Say(say::kForeignJournal) + QStringLiteral(": ") +
                        QString::fromStdString(base::PathToUtf8(journal));
  if (!form.messages.Ask(where, app::Say(say::kApplyJournal))) return false;
  const base::Status applied = slf::ApplyJournal(archive, journal);
  if (applied.ok()) return true;
  form.ShowFailure(say::kCannotModify, applied);
  return false;
}

}  // namespace pages
