#pragma once
// The small controls the pages need beyond Qt's own: memos and edits with the limits
// the game's fields impose, and the image control that shows one decoded frame.

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include "sti/decoder.h"

namespace app {

// A multi-line memo that wraps at its width, holds at most maxLength characters (typed,
// pasted or dropped), moves the focus on Tab, and takes a line break only from
// Ctrl+Enter: plain Enter never starts a line.
class LimitedMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit LimitedMemo(QWidget* parent = nullptr);
  void setMaxLength(int maxLength) { maxLength_ = maxLength; }
  int maxLength() const { return maxLength_; }
  // Puts text in as the page does: cut to the limit.
  void PutText(const QString& text);
  // The memo's lines joined with nothing between them: its text without line breaks.
  QString JoinedLines() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  int Room() const;  // characters that may still be inserted over the selection
  int maxLength_ = -1;
};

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

 private:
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
  // An 8-bit palettized BMP of the picture; false when it cannot be written.
  bool SaveBmp(const QString& path) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace app
