#pragma once
// The SLF manager's details pane, beside the page in a dock on the right: the selected
// member's size and offset, and a look at its content (an STI picture's first frame, the
// start of a text).

#include <QImage>
#include <QString>
#include <QWidget>

#include "slf/archive.h"

class QLabel;
class QPlainTextEdit;

namespace app {

// What the pane shows of a member's content.
struct MemberPreview {
  enum class Kind { None, Picture, Text };
  Kind kind = Kind::None;
  QImage picture;  // an STI member's first frame
  QString text;    // a text member's start, one line per line of the text
};

// The preview of entry, read from the open archive. A picture by the ".sti" extension, a
// text by ".txt", ".ini", ".csv", ".xml" or ".edt" (the last through the text-field
// rules); nothing for other members and for a member whose content cannot be read or
// decoded. Reads at most the first frame or kPreviewTextBytes of a text.
MemberPreview PreviewMember(slf::Archive& archive, const slf::EntryView& entry);
inline constexpr std::size_t kPreviewTextBytes = 2048;

class SlfDetails : public QWidget {
 public:
  explicit SlfDetails(QWidget* parent = nullptr);

  // The pane for no member: everything empty.
  void ShowNothing();
  void ShowMember(slf::Archive& archive, std::size_t index);

  QLabel* name() const { return name_; }
  QLabel* size() const { return size_; }
  QLabel* offset() const { return offset_; }
  QLabel* picture() const { return picture_; }
  QPlainTextEdit* text() const { return text_; }
  QLabel* noPreview() const { return noPreview_; }

 private:
  QLabel* name_;
  QLabel* size_;
  QLabel* offset_;
  QLabel* picture_;
  QPlainTextEdit* text_;
  QLabel* noPreview_;
};

}  // namespace app
