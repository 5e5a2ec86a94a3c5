#include "app/application.h"

#include <QMessageBox>

#include <exception>

#include "app/seams.h"

K2Application::K2Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(app::Say(say::kProgramTitle));
  setApplicationDisplayName(app::Say(say::kProgramTitle));
}

bool K2Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    Report(QString::fromUtf8(e.what()));
  } catch (...) {
    Report(app::Say(say::kUnexpectedError));
  }
  return false;
}

void K2Application::Report(const QString& text) {
  if (messages_) {
    messages_->Show(text);
  } else {
    QMessageBox::critical(activeWindow(), applicationName(), text);
  }
}
