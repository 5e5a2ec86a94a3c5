#pragma once
// Long work on the GUI thread with a progress dialog that appears only when it takes a
// while: the window stays painted meanwhile, and no other handler runs.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "base/status.h"
#include "slf/rewrite.h"

class QProgressDialog;
class QWidget;

namespace app {

// The dialog of one piece of work. After half a second a modal progress dialog appears
// over parent, and from then on each step handles the window's events: without the user's
// input when the dialog has no Cancel; with it when it has one, which input then reaches
// alone (the dialog is modal), so that Cancel can be pressed.
class ProgressShown {
 public:
  ProgressShown(QWidget* parent, bool cancellable);
  ~ProgressShown();
  // Tells how far the work is (label, when given, replaces the text). False once the
  // user has cancelled.
  bool Step(std::int64_t done, std::int64_t total, const QString& label);

 private:
  QWidget* parent_;
  bool cancellable_;
  std::int64_t started_;
  std::unique_ptr<QProgressDialog> dialog_;
};

// Runs run, handing it a progress callback that shows label. The dialog's Cancel stops
// the work (run then returns Cancelled) until all is written; it goes once done reaches
// total, as the result is put in place.
base::Status RunWithProgress(QWidget* parent, const QString& label,
                             const std::function<base::Status(const slf::Progress&)>& run);

}  // namespace app
