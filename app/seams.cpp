/*
 * Carries the window's questions to Qt's dialogs and message boxes, and converts text between
 * QString and the core's byte strings. The three file choosers go through Run, which fills a
 * CheckedFileDialog from the caller's DialogSetup; confirming there calls the setup's check, which
 * may keep the dialog open. The setup is shared, not copied, so the check can read the candidate
 * path from its FileName. An empty optional stands for a cancelled dialog or a text that cannot be
 * converted.
 */
#include <algorithm>
#include "app/seams.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "base/text.h"

namespace app {

QString Say(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QString Count(std::int64_t count, const say::NounForms& forms) {
  return QString::fromStdString(say::CountOf(count, forms));
}

QString QtFilter(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList out;
  // "a|*.a|b|*.b" splits into four parts and becomes "a (*.a);;b (*.b)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + QStringLiteral(" (") + parts[i + 1] + ')';
  // An odd last part has no pattern and is added bare; the empty part left by a trailing "|" is
  // dropped.
  if (parts.size() % 2 == 1 && !parts.back().isEmpty()) out << parts.back();
  return out.join(QStringLiteral(";;"));
}

QString FileNamePart(const QString& path) {
  const QByteArray utf8 = path.toUtf8();
  return QString::fromUtf8(base::BareName(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                                          base::Separators::Path));
}

bool HasExtension(const QString& path, std::string_view extension) {
  const QByteArray utf8 = path.toUtf8();
  return base::HasExtension(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), extension);
}

std::optional<std::string> ToCp1251(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return base::Utf8ToCp1251(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString FromCp1251(std::string_view cp1251) {
  const std::string utf8 = base::Cp1251ToUtf8(cp1251);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString FromLatin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

// Qt's own dialog, whose accept step runs the window's can-close check. A typed folder
// name is not a choice: the dialog's own accept opens that folder.
class CheckedFileDialog : public QFileDialog {
 public:
  CheckedFileDialog(QWidget* parent, DialogSetup& setup) : QFileDialog(parent), setup_(setup) {
    // Both the accept override and the search for fileNameEdit rely on Qt's own widgets; a native
    // dialog would bypass them.
    setOption(QFileDialog::DontUseNativeDialog);
  }

  void accept() override {
    // The dialog adds the default extension to a typed folder name ("Games" becomes
    // "Games.sti") before it looks, so look first: a folder is opened, never chosen.
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      const QString typed = edit->text();
      if (!typed.isEmpty()) {
        // A relative name is looked up in the folder now shown, so typing ".." also counts as a
        // folder; an absolute path is taken as it is.
        const QFileInfo folder(directory().absoluteFilePath(typed));
        if (folder.isDir()) {
          setDirectory(folder.absoluteFilePath());
          // Left in place, the name would be looked up again inside the new folder at the next
          // confirmation.
          edit->clear();
          return;
        }
      }
    }
    const QStringList files = selectedFiles();
    // With no file to check, or no check set, Qt's own accept decides alone.
    if (files.isEmpty() || QFileInfo(files.front()).isDir() || !setup_.OnCanClose) {
      QFileDialog::accept();
      return;
    }
    const QString saved = setup_.FileName;
    // The check reads the path from FileName, so it is set first, and a refusal puts the earlier
    // value back. This comes before Qt's accept, hence before the save dialog's question about
    // overwriting. When several files are chosen, the check is given the first.
    setup_.FileName = files.front();
    bool canClose = true;
    setup_.OnCanClose(&setup_, canClose);
    if (!canClose) {
      setup_.FileName = saved;
      return;
    }
    QFileDialog::accept();
  }

 private:
  DialogSetup& setup_;
};

enum class Choice { Open, OpenMany, Save };

// Returns a list with at least one path, or nothing; First relies on that when it takes front().
std::optional<QStringList> Run(QWidget* parent, DialogSetup& setup, const QString& startFolder, Choice choice) {
  const bool save = choice == Choice::Save;
  CheckedFileDialog dialog(parent, setup);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // AnyFile lets a save name a file that does not exist yet; both open modes demand existing ones.
  dialog.setFileMode(save                         ? QFileDialog::AnyFile
                     : choice == Choice::OpenMany ? QFileDialog::ExistingFiles
                                                  : QFileDialog::ExistingFile);
  // The filters' captions are shown as given ("Файлы *.sti"), without Qt's pattern after them.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilter(QtFilter(setup.Filter));
  dialog.setDefaultSuffix(setup.DefaultExt);
  if (!startFolder.isEmpty()) dialog.setDirectory(startFolder);
  if (save) dialog.setOption(QFileDialog::ReadOnly, false);
  // FileName may still hold a full path from an earlier run. Passing it whole would move the
  // dialog to that file's folder, away from the startFolder set above, so only the name is
  // selected.
  if (!setup.FileName.isEmpty()) dialog.selectFile(QFileInfo(setup.FileName).fileName());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files;
}

std::optional<QString> First(const std::optional<QStringList>& files) {
  if (!files) return std::nullopt;
  return files->front();
}

}  // namespace

std::optional<QString> QtFileDialogs::RunOpen(DialogSetup& setup, const QString& startFolder) {
  return First(Run(parent_, setup, startFolder, Choice::Open));
}

std::optional<QStringList> QtFileDialogs::RunOpenMany(DialogSetup& setup, const QString& startFolder) {
  return Run(parent_, setup, startFolder, Choice::OpenMany);
}

std::optional<QString> QtFileDialogs::RunSave(DialogSetup& setup, const QString& startFolder) {
  return First(Run(parent_, setup, startFolder, Choice::Save));
}

std::optional<QString> QtFileDialogs::RunFolder(const QString& caption, const QString& startFolder) {
  // A plain QFileDialog is enough here: there is no DialogSetup, so no check to run on
  // confirmation.
  QFileDialog dialog(parent_, caption, startFolder);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList folders = dialog.selectedFiles();
  if (folders.isEmpty()) return std::nullopt;
  return folders.front();
}

void BoxMessages::Show(const QString& text, const QString& detail) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, parent_);
  if (!detail.isEmpty()) box.setInformativeText(detail);
  box.exec();
}

bool BoxMessages::Ask(const QString& text, const QString& detail) {
  QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text, QMessageBox::Yes | QMessageBox::No,
                  parent_);
  if (!detail.isEmpty()) box.setInformativeText(detail);
  // Enter then answers No, and closing the box by any way other than Yes gives false as well.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

Messages::SaveAnswer BoxMessages::AskToSave(const QString& text) {
  QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent_);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Save:
      return SaveAnswer::Save;
    case QMessageBox::Discard:
      return SaveAnswer::Discard;
    // Escape and closing the box arrive here too, so dismissing the question neither saves nor
    // drops the edits.
    default:
      return SaveAnswer::Cancel;
  }
}

std::optional<QString> BoxMessages::AskText(const QString& label, const QString& initial) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(parent_, QApplication::applicationName(), label, QLineEdit::Normal, initial, &ok);
  // ok separates cancelling from confirming an empty line, which is returned as an empty string.
  if (!ok) return std::nullopt;
  return text;
}

}  // namespace app
