#include "app/growth.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace app {

Growth::Growth(QWidget* area, QSize defaultSize) : QObject(area), area_(area), defaultSize_(defaultSize) {
  area->installEventFilter(this);
}

void Growth::Add(QWidget* control, int ways) { items_.push_back({control, control->geometry(), ways}); }

void Growth::Apply() {
  // Never less than the layout: a window held below its default size cuts off, not squeezes.
  const int dx = std::max(0, area_->width() - defaultSize_.width());
  const int dy = std::max(0, area_->height() - defaultSize_.height());
  for (const Item& item : items_) {
    QRect place = item.base;
    if (item.ways & kFollowRight) place.translate(dx, 0);
    if (item.ways & kWider) place.setWidth(place.width() + dx);
    if (item.ways & kTaller) place.setHeight(place.height() + dy);
    // What only moves keeps the size it has now: a label sizes itself to its caption.
    if (!(item.ways & (kWider | kTaller))) place.setSize(item.control->size());
    if (item.control->geometry() != place) item.control->setGeometry(place);
  }
}

bool Growth::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) Apply();
  return QObject::eventFilter(watched, event);
}

}  // namespace app
