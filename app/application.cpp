#include "app/application.h"

#include <QMessageBox>
#include <QTranslator>

#include <exception>

#include "app/seams.h"

bool app::InstallQtTranslation(QCoreApplication& application) {
  auto* translator = new QTranslator(&application);
  if (!translator->load(QStringLiteral(":/translations/qtbase_ru.qm")) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

K2Application::K2Application(int& argc, char** argv) : QApplication(argc, argv) {
  // Only the name: a display name would be added to every window's title ("О программе —
  // ..."). The main window sets the task-bar title itself.
  setApplicationName(app::Say(say::kProgramTitle));
  // Before the first widget, so that every dialog and button is Russian from the start.
  app::InstallQtTranslation(*this);
}

bool K2Application::notify(QObject* receiver, QEvent* event) {
  // The last resort, for what no guarded handler caught: by now the exception has gone
  // through Qt's frames, and what they held is lost.
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportCurrentException();
  }
  return false;
}

void K2Application::ReportCurrentException() {
  QString text;
  try {
    throw;
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
    text = app::Say(say::kUnexpectedError);
  }
  if (auto* application = dynamic_cast<K2Application*>(QCoreApplication::instance())) application->Report(text);
}

void K2Application::Report(const QString& text) {
  if (messages_) {
    messages_->Show(text);
  } else {
    QMessageBox::critical(activeWindow(), applicationName(), text);
  }
}
