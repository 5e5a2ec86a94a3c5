#pragma once
// The small controls the pages need beyond Qt's own: memos and edits with the limits
// the game's fields impose, and the image control that shows one decoded frame.

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <filesystem>

#include "base/status.h"
#include "sti/decoder.h"
#include "sti/picture.h"

namespace app {

// A multi-line memo that wraps at its width, moves the focus on Tab, and takes a line
// break only from Ctrl+Enter: plain Enter never starts a line. maxLength limits what is
// typed, pasted or dropped; a text the page puts in is shown whole, however long. Line
// breaks and other control codes in a paste or a drop become spaces, so that what the
// user sees is what a save stores.
class LimitedMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit LimitedMemo(QWidget* parent = nullptr);
  void setMaxLength(int maxLength) { maxLength_ = maxLength; }
  int maxLength() const { return maxLength_; }
  // Puts text in as the page does, whole; it counts as unchanged.
  void PutText(const QString& text);
  // The memo's lines joined with nothing between them: its text without line breaks.
  QString JoinedLines() const;
  // Whether JoinedLines() differs from the text put in (or last marked unchanged).
  bool Changed() const { return JoinedLines() != unchanged_; }
  void MarkUnchanged() { unchanged_ = JoinedLines(); }
  // Characters that may still be typed (0 when a longer text was put in).
  int CharactersLeft() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  int Room() const;  // characters that may still be inserted over the selection
  int maxLength_ = -1;
  QString unchanged_;
};

// Text from the clipboard or a drop as a one-line field can hold it: each run of line
// breaks becomes one space, and so does any other control code.
QString PastableText(QString text);

// A one-line edit whose limit restricts typing and pasting only: text put in with
// setText() is shown whole, however long, and can still be shortened.
class LimitedEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit LimitedEdit(QWidget* parent = nullptr);
  void setTypingLimit(int limit) { typingLimit_ = limit; }
  int typingLimit() const { return typingLimit_; }
  // Shows text whole, past the typing limit too.
  void setText(const QString& text);
  // Puts text in as the page does, whole; it counts as unchanged.
  void PutText(const QString& text) {
    setText(text);
    unchanged_ = QLineEdit::text();
  }
  bool Changed() const { return text() != unchanged_; }
  void MarkUnchanged() { unchanged_ = text(); }
  int CharactersLeft() const { return std::max(0, typingLimit_ - static_cast<int>(text().size())); }

 private:
  QString unchanged_;
  friend class TypingLimitValidator;
  int typingLimit_ = 32767;
  int lastLength_ = 0;
  bool puttingText_ = false;
};

// A tree whose entries are chosen only by the user: getting the focus leaves it without a
// current entry (Qt would make the first one current), so that the first key pressed
// (Home, Down, ...) selects the first entry, and focus alone selects nothing.
class EntryTree : public QTreeWidget {
  Q_OBJECT
 public:
  explicit EntryTree(QWidget* parent = nullptr) : QTreeWidget(parent) {}

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

// A top-down 8-bit indexed copy of a decoded (bottom-up) frame with all 256 colours.
QImage FrameToImage(const sti::DecodedFrame& frame);

// An 8-bit indexed picture (as FrameToImage makes it) written to path as the one encoder of
// both programs writes it; the failure, naming path, when it cannot be encoded or written.
base::Status SavePicture(const QImage& picture, const std::filesystem::path& path, sti::PictureFormat format);

// Shows one picture at its own size; taking a frame resizes the control to the frame and
// keeps its position.
class ImageControl : public QWidget {
  Q_OBJECT
 public:
  explicit ImageControl(QWidget* parent = nullptr);
  void ShowFrame(const sti::DecodedFrame& frame);
  // No picture any more (the control keeps its size).
  void Clear();
  bool HasPicture() const { return !picture_.isNull(); }
  const QImage& Picture() const { return picture_; }
  // An 8-bit palettized BMP (or indexed PNG) of the picture, as SavePicture writes it.
  base::Status SaveBmp(const QString& path) const;
  base::Status SavePng(const QString& path) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace app
