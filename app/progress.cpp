/*
 * Drives a progress dialog from inside work that blocks the GUI thread. RunWithProgress turns each
 * report of the work into a Step call, which creates the dialog once enough time has passed, moves
 * the bar, handles waiting events and answers whether to go on. The dialog goes when run returns
 * and the local ProgressShown is destroyed.
 */
#include "app/progress.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProgressDialog>

namespace app {

namespace {
constexpr std::int64_t kShowAfterMs = 500;
}

ProgressShown::ProgressShown(QWidget* parent, bool cancellable)
    : parent_(parent), cancellable_(cancellable), started_(QDateTime::currentMSecsSinceEpoch()) {}

ProgressShown::~ProgressShown() = default;

bool ProgressShown::Step(std::int64_t done, std::int64_t total, const QString& label) {
  if (done >= total && dialog_ && cancellable_) {
    // All is written: what follows (putting the result in place) is not to be stopped.
    dialog_->setCancelButton(nullptr);
    cancellable_ = false;
  }
  if (!dialog_) {
    if (QDateTime::currentMSecsSinceEpoch() - started_ < kShowAfterMs || done >= total) return true;
    dialog_ = std::make_unique<QProgressDialog>(label, QString(), 0, 1000, parent_);
    dialog_->setWindowModality(Qt::ApplicationModal);
    if (cancellable_) {
      dialog_->setCancelButtonText(QProgressDialog::tr("Cancel"));
    } else {
      dialog_->setCancelButton(nullptr);
    }
    dialog_->setMinimumDuration(0);
    // Without these two, reaching 1000 would reset and hide the dialog while the work is still
    // finishing.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->show();
  }
  if (!label.isEmpty()) dialog_->setLabelText(label);
  // Scaled to 0..1000, so 64-bit counts fit Qt's int: 3 of 8 gives 375. A total of 0 shows a full
  // bar instead of dividing by zero.
  dialog_->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 1000);
  QCoreApplication::processEvents(cancellable_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  return done >= total || !dialog_->wasCanceled();
}

base::Status RunWithProgress(QWidget* parent, const QString& label,
                             const std::function<base::Status(const slf::Progress&)>& run) {
  ProgressShown shown(parent, true);
  const slf::Progress progress = [&](std::int64_t done, std::int64_t total) { return shown.Step(done, total, label); };
  return run(progress);
}

}  // namespace app
