/*
 * Searches the game's texts for what the user typed and leads to the hit chosen. Search() reads
 * the texts afresh from the game folder and stores three numbers in each row: field index,
 * position and length. Choose() reads them back and turns the field's context string into a page,
 * an entry and a control. Positions count CP1251 bytes, one to a character.
 */
#include "app/find_window.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/application.h"
#include "app/tform1.h"
#include "app/real_path.h"
#include "base/path.h"
#include "pages/merc_page.h"
#include "pages/weapon_page.h"
#include "po/translation.h"
#include "say/sentences.h"

namespace app {
namespace {

constexpr int kFieldRole = Qt::UserRole;
constexpr int kPositionRole = Qt::UserRole + 1;
constexpr int kLengthRole = Qt::UserRole + 2;
// Characters shown on each side of a hit.
constexpr std::size_t kAround = 24;

// Where a text field is shown. The defaults stand for a context that could not be split: a weapon
// at index -1, for which topLevelItem() gives null, so Choose() stops there.
struct Place {
  bool merc = false;
  int index = -1;
  std::string field;  // bio, extra, short, full, desc
};

// "merc/3/bio" -> {merc, 3, bio}.
Place PlaceOf(const std::string& context) {
  Place place;
  // With no slash at all, first + 1 wraps round to 0 and the second search also fails; the test
  // below catches both cases.
  const std::size_t first = context.find('/'), second = context.find('/', first + 1);
  if (first == std::string::npos || second == std::string::npos) return place;
  place.merc = context.substr(0, first) == "merc";
  // std::stoi throws unless the middle part starts with a number.
  place.index = std::stoi(context.substr(first + 1, second - first - 1));
  place.field = context.substr(second + 1);
  return place;
}

std::string_view FieldWords(const std::string& field) {
  if (field == "bio") return say::kFindBio;
  if (field == "extra") return say::kFindExtra;
  if (field == "short") return say::kFindShortName;
  if (field == "full") return say::kFindFullName;
  return say::kFindDescription;
}

}  // namespace

FindWindow::FindWindow(TForm1& form) : QDialog(&form), form(form) {
  setWindowTitle(app::Say(say::kFindTitle));
  setObjectName(QStringLiteral("FindWindow"));
  FindText = new QLineEdit(this);
  FindText->setObjectName(QStringLiteral("FindText"));
  FindHits = new QListWidget(this);
  FindHits->setObjectName(QStringLiteral("FindHits"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FindText);
  layout->addWidget(FindHits);
  resize(520, 360);
  connect(FindText, &QLineEdit::returnPressed, this, app::Guarded([this] { Search(); }));
  // Guarded() takes a handler without arguments, so hit is captured and the guarded handler is
  // called at once.
  connect(FindHits, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* hit) { app::Guarded([this, hit] { Choose(hit); })(); });
}

void FindWindow::Search() {
  FindHits->clear();
  if (!form.HasGameFolder()) {
    form.ShowStatus(app::Say(say::kNoGameFolder));
    return;
  }
  const std::optional<std::string> what = app::ToCp1251(FindText->text());
  // Text without a CP1251 form, or empty, leaves the list cleared.
  if (!what || what->empty()) return;
  auto texts = po::ReadGameTexts(app::PathOf(form.GamePath));
  if (!texts) {
    form.ShowFailure(say::kCannotGetTexts, texts.status());
    return;
  }
  for (const po::TextHit& hit : po::FindTexts(*texts, *what)) {
    // The same index serves TextFields() and the texts read, so the two must keep one order.
    const po::TextField& field = po::TextFields()[hit.field];
    const Place place = PlaceOf(field.context);
    QTreeWidgetItem* entry = place.merc ? pages::TreeEntry(form.PersList, place.index)
                                        : form.WeaponList->topLevelItem(place.index);
    const std::string& text = (*texts)[hit.field];
    // Positions are unsigned, so they are compared before subtracting. A hit at 100 of length 5
    // starts at 76 and takes 24 + 5 + 24 = 53 characters; one at 10 starts at 0 and takes 39. An
    // ellipsis marks each side that was cut.
    const std::size_t from = hit.position > kAround ? hit.position - kAround : 0;
    const std::string around = text.substr(from, hit.position - from + hit.length + kAround);
    auto* item = new QListWidgetItem((entry ? entry->text(0) : QString()) + QStringLiteral(" — ") +
                                         app::Say(FieldWords(place.field)) + QStringLiteral(": ") +
                                         (from > 0 ? QStringLiteral("…") : QString()) + app::FromCp1251(around) +
                                         (from + around.size() < text.size() ? QStringLiteral("…") : QString()),
                                     FindHits);
    item->setData(kFieldRole, static_cast<int>(hit.field));
    item->setData(kPositionRole, static_cast<int>(hit.position));
    item->setData(kLengthRole, static_cast<int>(hit.length));
  }
}

void FindWindow::Choose(QListWidgetItem* hit) {
  if (hit == nullptr) return;
  const auto index = static_cast<std::size_t>(hit->data(kFieldRole).toInt());
  // A negative number becomes a huge one in the cast, so this test covers both ends.
  if (index >= po::TextFields().size()) return;
  const Place place = PlaceOf(po::TextFields()[index].context);
  QTreeWidget* tree = place.merc ? form.PersList : form.WeaponList;
  QTreeWidgetItem* entry = place.merc ? pages::TreeEntry(tree, place.index) : tree->topLevelItem(place.index);
  if (entry == nullptr) return;
  form.PageControl->setCurrentWidget(place.merc ? form.PersPage : form.WeaponPage);
  // The page's own handler asks about edits not yet written; kept, they keep the page where it was.
  tree->setCurrentItem(entry);
  const QTreeWidgetItem* shown = place.merc ? form.mercPage->Shown() : form.weaponPage->Shown();
  // The user may have stayed with the old entry; selecting now would mark a place in the wrong
  // text.
  if (shown != entry) return;
  const int position = hit->data(kPositionRole).toInt(), length = hit->data(kLengthRole).toInt();
  QWidget* control = nullptr;
  if (place.field == "bio" || place.field == "extra" || place.field == "desc") {
    QPlainTextEdit* memo = place.field == "bio"     ? static_cast<QPlainTextEdit*>(form.PersMemo1)
                           : place.field == "extra" ? static_cast<QPlainTextEdit*>(form.PersMemo2)
                                                    : static_cast<QPlainTextEdit*>(form.WeaponMemo1);
    QTextCursor cursor(memo->document());
    // The first call sets cursor and anchor together, the second moves only the cursor: position
    // 100 and length 5 select from 100 up to 105.
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    control = memo;
  } else {
    QLineEdit* edit = place.field == "short" ? static_cast<QLineEdit*>(form.WeaponEdit1)
                                             : static_cast<QLineEdit*>(form.WeaponEdit2);
    edit->setSelection(position, length);
    control = edit;
  }
  control->setFocus();
}

}  // namespace app
