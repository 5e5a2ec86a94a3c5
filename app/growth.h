#pragma once
// The window's controls sit where the layouts put them, at fixed places. When the window
// is made larger than its default size, a few of them take the difference: they grow, or
// move right with a control that grows to their left. At the default size nothing moves.

#include <QObject>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace app {

class Growth : public QObject {
 public:
  enum Way { kWider = 1, kTaller = 2, kFollowRight = 4 };

  // area is the widget whose size beyond defaultSize the controls take.
  Growth(QWidget* area, QSize defaultSize);

  // control takes the growth in ways, counted from its place and size now.
  void Add(QWidget* control, int ways);
  // Every control placed for the area's size now.
  void Apply();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Item {
    QWidget* control;
    QRect base;
    int ways;
  };
  QWidget* area_;
  QSize defaultSize_;
  std::vector<Item> items_;
};

}  // namespace app
