#include "app/progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

#include <memory>

namespace app {

base::Status RunWithProgress(QWidget* parent, const QString& label,
                             const std::function<base::Status(const slf::Progress&)>& run) {
  std::unique_ptr<QProgressDialog> dialog;
  QElapsedTimer clock;
  clock.start();
  const slf::Progress progress = [&](std::int64_t done, std::int64_t total) {
    if (!dialog) {
      if (clock.elapsed() < 500 || done >= total) return true;
      dialog = std::make_unique<QProgressDialog>(label, QString(), 0, 1000, parent);
      dialog->setWindowModality(Qt::ApplicationModal);
      dialog->setCancelButton(nullptr);
      dialog->setMinimumDuration(0);
      dialog->setAutoClose(false);
      dialog->show();
    }
    dialog->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 1000);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
  };
  return run(progress);
}

}  // namespace app
