#pragma once
// The window's two ways out to the user that tests replace: the file dialogs and the
// message boxes. The real ones are QFileDialog (our own, non-native, so that the
// can-close check runs on confirmation) and QMessageBox.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "say/sentences.h"

class QWidget;

namespace app {

struct DialogSetup;

// Runs when the user confirms a file; clearing canClose keeps the dialog open.
using CanCloseCheck = std::function<void(DialogSetup* sender, bool& canClose)>;

// What a handler sets right before it runs a dialog. The window keeps one for the open
// dialog and one for the save dialog; nothing restores them after a run.
struct DialogSetup {
  QString DefaultExt;  // without the dot; empty for none
  QString Filter;      // "caption|pattern|caption|pattern..."
  QString FileName;    // preset name on entry; while a check runs and after a run, the chosen path
  CanCloseCheck OnCanClose;
};

// "Все файлы|*.*" -> "Все файлы (*.*)"; pairs are joined with ";;". Captions and
// patterns are kept as given.
QString QtFilter(const QString& filter);

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen file's full path, or nothing when cancelled. startFolder is where the
  // dialog opens (the folder last confirmed; empty for the dialog's own choice).
  virtual std::optional<QString> RunOpen(DialogSetup& setup, const QString& startFolder) = 0;
  // As RunOpen, with several files chosen at once in one folder: their full paths.
  virtual std::optional<QStringList> RunOpenMany(DialogSetup& setup, const QString& startFolder) = 0;
  // The save dialog asks before overwriting an existing file.
  virtual std::optional<QString> RunSave(DialogSetup& setup, const QString& startFolder) = 0;
  // A folder chosen under caption, or nothing when cancelled.
  virtual std::optional<QString> RunFolder(const QString& caption, const QString& startFolder) = 0;
};

class Messages {
 public:
  virtual ~Messages() = default;
  // A modal box with one sentence and, below it, the detail that says why (none when
  // empty); returns when the user has closed it.
  virtual void Show(const QString& text, const QString& detail) = 0;
  void Show(const QString& text) { Show(text, QString()); }
  // A modal question with Yes and No; true for Yes. No is the default answer.
  virtual bool Ask(const QString& text, const QString& detail) = 0;
  // The question about edits not yet written: save them, drop them, or stay where one was.
  enum class SaveAnswer { Save, Discard, Cancel };
  virtual SaveAnswer AskToSave(const QString& text) = 0;
  // A line of text asked for under label, initial filled in; nothing when cancelled.
  virtual std::optional<QString> AskText(const QString& label, const QString& initial) = 0;
};

class QtFileDialogs : public FileDialogs {
 public:
  explicit QtFileDialogs(QWidget* parent) : parent_(parent) {}
  std::optional<QString> RunOpen(DialogSetup& setup, const QString& startFolder) override;
  std::optional<QStringList> RunOpenMany(DialogSetup& setup, const QString& startFolder) override;
  std::optional<QString> RunSave(DialogSetup& setup, const QString& startFolder) override;
  std::optional<QString> RunFolder(const QString& caption, const QString& startFolder) override;
  void SetParent(QWidget* parent) { parent_ = parent; }

 private:
  QWidget* parent_;
};

class BoxMessages : public Messages {
 public:
  explicit BoxMessages(QWidget* parent = nullptr) : parent_(parent) {}
  using Messages::Show;
  void Show(const QString& text, const QString& detail) override;
  bool Ask(const QString& text, const QString& detail) override;
  SaveAnswer AskToSave(const QString& text) override;
  std::optional<QString> AskText(const QString& label, const QString& initial) override;
  void SetParent(QWidget* parent) { parent_ = parent; }

 private:
  QWidget* parent_;
};

// The file-name part of a path or member name: the text after its last "\", "/" or ":".
QString FileNamePart(const QString& path);
// Whether the path's file name has extension (with its dot), letter case aside.
bool HasExtension(const QString& path, std::string_view extension);

// Text that leaves the window for the core and comes back: Windows-1251 <-> QString.
// Nothing when the text holds a character that the code page cannot hold.
std::optional<std::string> ToCp1251(const QString& text);
QString FromCp1251(std::string_view cp1251);
// The tables' member names and archive paths (plain ASCII), as the pages keep them.
QString FromLatin1(std::string_view text);

// A sentence or caption of the shared table, as the window shows it.
QString Say(std::string_view utf8);
// A count with its noun in the right form: "5 файлов".
QString Count(std::int64_t count, const say::NounForms& forms);

}  // namespace app
