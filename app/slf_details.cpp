/*
 * Shows what a chosen archive member holds. ShowMember resets the pane, fills the labels from the
 * entry and asks PreviewMember for the content, which checks the entry's range, picks the decoding
 * by extension and leaves Kind::None when nothing can be shown. Texts pass through MemberStart,
 * which stops reading early, and then ShownText, which makes them displayable. The picture, the
 * text and the sentence share the space below the labels, one visible at a time.
 */
#include "app/slf_details.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

#include "app/seams.h"
#include "app/widgets.h"
#include "base/text.h"
#include "edt/edt.h"
#include "say/sentences.h"
#include "sti/decoder.h"

namespace app {

namespace {

// The first bytes of the member, at most limit of them.
std::optional<std::vector<std::uint8_t>> MemberStart(slf::Archive& archive, const slf::EntryView& entry,
                                                     std::size_t limit) {
  std::vector<std::uint8_t> bytes;
  // A negative length counts as 0; cast directly to an unsigned size it would turn huge.
  const std::size_t wanted = std::min<std::size_t>(limit, static_cast<std::size_t>(std::max(0, entry.dataLength())));
  bytes.reserve(wanted);
  const base::Status st = archive.ReadMember(entry, [&](std::int64_t, std::span<const std::uint8_t> chunk) {
    // Takes only what is still lacking: with 1500 of 2048 bytes held, a chunk of 1000 gives 548.
    const std::size_t take = std::min(chunk.size(), wanted - bytes.size());
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
    // Once enough is read the rest of the member is not wanted.
    return bytes.size() < wanted ? base::Status::Ok() : base::Status::Fail(base::ErrorKind::Cancelled);
  });
  // Cancelled with all wanted bytes in hand is the callback's own stop, so it counts as success.
  // Other failures discard what was read.
  if (!st.ok() && !(st.kind() == base::ErrorKind::Cancelled && bytes.size() == wanted)) return std::nullopt;
  return bytes;
}

// Text as the pane shows it: line by line, every other control code as its picture.
QString ShownText(std::string_view cp1251) {
  QString shown;
  std::size_t start = 0;
  // The "<=" gives a text ending in a line break its last, empty line: for "a\n" the second pass
  // starts at 2, equal to the size, and adds the break. An empty text makes one pass and stays
  // empty.
  while (start <= cp1251.size()) {
    std::size_t end = cp1251.find('\n', start);
    if (end == std::string_view::npos) end = cp1251.size();
    std::string_view line = cp1251.substr(start, end - start);
    // The "\r" of a "\r\n" ending is removed before the conversion, which would otherwise show it
    // as a control picture.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (start > 0) shown += QLatin1Char('\n');
    shown += QString::fromStdString(base::Cp1251ToShownUtf8(line));
    start = end + 1;
  }
  return shown;
}

}  // namespace

MemberPreview PreviewMember(slf::Archive& archive, const slf::EntryView& entry) {
  MemberPreview preview;
  if (!archive.CheckRange(entry).ok()) return preview;
  // Folding the case lets "FACE.STI" match ".sti" below.
  const std::string ext = base::FoldCp1251(base::Extension(entry.name()));
  if (ext == ".sti") {
    base::Result<sti::LoadedImage> loaded = sti::DecodeFrame(archive.file(), entry.dataOffset(), 1);
    if (loaded.ok() && loaded->outcome != sti::Outcome::NotShown) {
      preview.picture = FrameToImage(loaded->frame);
      // The kind is set last, so a frame that gives no image stays Kind::None and the pane shows
      // its sentence.
      if (!preview.picture.isNull()) preview.kind = MemberPreview::Kind::Picture;
    }
    return preview;
  }
  const bool edt = ext == ".edt";
  if (!edt && ext != ".txt" && ext != ".ini" && ext != ".csv" && ext != ".xml") return preview;
  const std::optional<std::vector<std::uint8_t>> bytes = MemberStart(archive, entry, kPreviewTextBytes);
  if (!bytes) return preview;
  // The mask clears the lowest bit, giving DecodeField an even count: a member of 301 bytes is
  // decoded from 300.
  const std::string text = edt ? edt::DecodeField(bytes->data(), bytes->size() & ~std::size_t{1})
                               : std::string(bytes->begin(), bytes->end());
  preview.kind = MemberPreview::Kind::Text;
  preview.text = ShownText(text);
  return preview;
}

SlfDetails::SlfDetails(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SlfDetails"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  name_ = new QLabel(this);
  name_->setWordWrap(true);
  QFont bold = name_->font();
  bold.setBold(true);
  name_->setFont(bold);
  size_ = new QLabel(this);
  offset_ = new QLabel(this);
  picture_ = new QLabel(this);
  picture_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  noPreview_ = new QLabel(this);
  noPreview_->setAlignment(Qt::AlignCenter);
  noPreview_->setWordWrap(true);
  for (QWidget* w : std::initializer_list<QWidget*>{name_, size_, offset_}) layout->addWidget(w);
  // These three have the same stretch, and hidden widgets take no room in a layout, so the visible
  // one gets all the space left.
  layout->addWidget(picture_, 1);
  layout->addWidget(text_, 1);
  layout->addWidget(noPreview_, 1);
  // Needs every widget above to exist, as it touches them all.
  ShowNothing();
}

void SlfDetails::ShowNothing() {
  name_->clear();
  size_->clear();
  offset_->clear();
  picture_->clear();
  picture_->hide();
  text_->clear();
  text_->hide();
  // Never an empty grey block: the pane says what it is for.
  noPreview_->setText(Say(say::kChooseMember));
  noPreview_->show();
}

void SlfDetails::ShowMember(slf::Archive& archive, std::size_t index) {
  // Clears the previous member's picture and text first, since the switch below fills and shows
  // just one of them.
  ShowNothing();
  const slf::EntryView entry = archive.Entry(index);
  noPreview_->hide();
  noPreview_->setText(Say(say::kNoPreview));
  // The full name: several members of an archive share a bare name in different folders.
  name_->setText(QString::fromStdString(base::Cp1251ToShownUtf8(entry.name())));
  size_->setText(Say(say::kMemberSize).arg(Count(entry.dataLength(), say::kByteForms)));
  offset_->setText(Say(say::kMemberOffset).arg(entry.dataOffset()));
  const MemberPreview preview = PreviewMember(archive, entry);
  switch (preview.kind) {
    case MemberPreview::Kind::Picture: {
      // A larger picture is shrunk to the pane's width; a small one is shown as it is.
      const int room = std::max(1, width() - 12);
      // room is the pane's width less the two side margins of 6: a pane 300 wide leaves 288, and a
      // picture 640 wide is scaled to that, keeping its proportions. The lower bound of 1 matters
      // for a very narrow pane, as scaling to width 0 gives a null image. The size is fixed here;
      // widening the pane later does not rescale the picture.
      QImage shown = preview.picture.width() > room ? preview.picture.scaledToWidth(room, Qt::SmoothTransformation)
                                                    : preview.picture;
      picture_->setPixmap(QPixmap::fromImage(shown));
      picture_->show();
      break;
    }
    case MemberPreview::Kind::Text:
      text_->setPlainText(preview.text);
      text_->show();
      break;
    case MemberPreview::Kind::None:
      noPreview_->show();
      break;
  }
}

}  // namespace app
