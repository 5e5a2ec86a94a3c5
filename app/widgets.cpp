/*
 * Text limits here bind what the user enters, while text put in by the page goes past them whole.
 * The memo enforces its limit before inserting, by measuring the room left on each key press and
 * paste; the one-line edit lets Qt build the new text and has its validator trim it afterwards.
 * Both compare their content with a remembered copy to tell whether it was edited. The tree undoes
 * the current entry Qt sets on focus, and the image control keeps one converted frame that it
 * paints and saves.
 */
#include "app/widgets.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QValidator>

#include "app/real_path.h"
#include "base/path.h"
#include "base/replace.h"
#include "qtpicture/picture.h"

namespace app {

// ---- LimitedMemo ---------------------------------------------------------------------------

LimitedMemo::LimitedMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void LimitedMemo::PutText(const QString& text) {
  setPlainText(text);
  // Read back from the control rather than taken from text, so that line breaks in text do not
  // make Changed() true at once.
  unchanged_ = JoinedLines();
}

int LimitedMemo::CharactersLeft() const {
  if (maxLength_ < 0) return INT_MAX;
  return std::max(0, maxLength_ - static_cast<int>(toPlainText().size()));
}

QString PastableText(QString text) {
  static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+"));
  text.replace(lineBreaks, QStringLiteral(" "));
  for (QChar& c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QChar(' ');
  }
  return text;
}

// "ab", a break and "cd" give "abcd", so adding or removing only a line break does not count as a
// change.
QString LimitedMemo::JoinedLines() const {
  QString text = toPlainText();
  text.remove('\n');
  text.remove('\r');
  text.remove(QChar::LineSeparator);
  text.remove(QChar::ParagraphSeparator);
  return text;
}

// The selection counts as free because an insertion replaces it: with limit 10, 10 characters and
// 3 selected, 3 fit. Line breaks use up room too, although JoinedLines() drops them.
int LimitedMemo::Room() const {
  if (maxLength_ < 0) return INT_MAX;
  const int length = static_cast<int>(toPlainText().size());
  const int selected = static_cast<int>(textCursor().selectedText().size());
  return std::max(0, maxLength_ - (length - selected));
}

void LimitedMemo::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
      event->ignore();  // Enter is the window's, never a new line
      return;
    }
    if (Room() < 1) return;
    textCursor().insertText(QStringLiteral("\n"));
    ensureCursorVisible();
    return;
  }
  // Ctrl with a key is a shortcut (select all, copy), but a letter typed with AltGr arrives
  // with Ctrl and Alt held and is typing like any other.
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool shortcut = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
  const QString typed = event->text();
  // Backspace and Delete carry no printable text, so they get through and a full memo can still be
  // shortened.
  if (!typed.isEmpty() && typed.front().isPrint() && !shortcut && Room() < typed.size()) return;
  QPlainTextEdit::keyPressEvent(event);
}

void LimitedMemo::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return;
  // Cut after the conversion, since a run of breaks shrinks to one space and leaves more room for
  // the rest.
  textCursor().insertText(PastableText(source->text()).left(Room()));
  ensureCursorVisible();
}

// ---- LimitedEdit ---------------------------------------------------------------------------

// Refuses growth past the limit and cuts a too long paste to what fits; text that is
// already longer may still shrink or be edited at its length.
class TypingLimitValidator : public QValidator {
 public:
  explicit TypingLimitValidator(LimitedEdit* edit) : QValidator(edit), edit_(edit) {}
  State validate(QString& input, int& pos) const override {
    if (edit_->puttingText_) return Acceptable;
    // With limit 10 and 8 characters shown, pasting 5 at position 4 gives 13 characters and the
    // cursor at 9. The excess of 3 is cut just before the cursor, from 6, so 2 pasted characters
    // stay.
    const int allowed = std::max(edit_->typingLimit_, edit_->lastLength_);
    const int excess = static_cast<int>(input.size()) - allowed;
    if (excess <= 0) return Acceptable;
    const int from = pos - excess;
    // Too few characters stand before the cursor to cut; Invalid makes the edit keep its former
    // text.
    if (from < 0) return Invalid;
    input.remove(from, excess);
    pos = from;
    return Acceptable;
  }

 private:
  LimitedEdit* edit_;
};

LimitedEdit::LimitedEdit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new TypingLimitValidator(this));
  // The validator sees only the new text; the length it may keep is the last one shown.
  connect(this, &QLineEdit::textChanged, this,
          [this](const QString& text) { lastLength_ = static_cast<int>(text.size()); });
}

void LimitedEdit::setText(const QString& text) {
  // QLineEdit runs the validator on setText() too, which would otherwise cut a long text.
  puttingText_ = true;
  QLineEdit::setText(text);
  puttingText_ = false;
}

// ---- EntryTree ----------------------------------------------------------------------------

void EntryTree::focusInEvent(QFocusEvent* event) {
  // Asked before the base class runs, because that call is what may make the first entry current.
  const bool hadCurrent = currentIndex().isValid();
  QTreeWidget::focusInEvent(event);
  if (!hadCurrent && selectionModel()->selectedIndexes().isEmpty()) selectionModel()->clearCurrentIndex();
}

// ---- ImageControl --------------------------------------------------------------------------

QImage FrameToImage(const sti::DecodedFrame& frame) { return qtpicture::ToImage(sti::PictureOf(frame)); }

base::Status SavePicture(const QImage& picture, const std::filesystem::path& path, sti::PictureFormat format) {
  const auto bytes = qtpicture::EncodeImage(picture, format);
  // Encoding finishes in memory first, so a picture that cannot be encoded leaves the file
  // untouched.
  if (!bytes.ok()) return base::Status(bytes.status()).In(path);
  return base::WriteFileWhole(path, *bytes);
}

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {}

void ImageControl::ShowFrame(const sti::DecodedFrame& frame) {
  picture_ = FrameToImage(frame);
  if (!picture_.isNull()) resize(picture_.size());
  // Needed even after resize(), which repaints nothing when the new frame has the same size.
  update();
}

void ImageControl::Clear() {
  picture_ = QImage();
  update();
}

base::Status ImageControl::SaveBmp(const QString& path) const {
  return SavePicture(picture_, app::PathOf(path), sti::PictureFormat::Bmp);
}

base::Status ImageControl::SavePng(const QString& path) const {
  return SavePicture(picture_, app::PathOf(path), sti::PictureFormat::Png);
}

void ImageControl::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

}  // namespace app
