#include "app/application.h"

#include <QMessageBox>
#include <QTranslator>

#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>

#include "app/seams.h"
#include "base/status.h"
#include "say/detail.h"
#include "say/sentences.h"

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

std::pair<QString, QString> K2Application::CurrentExceptionText() {
  const QString unexpected = app::Say(say::kUnexpectedError);
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return {unexpected, app::Say(say::kSysNoMemory)};
  } catch (const std::system_error& e) {
    // Before runtime_error, which it is: a file system's failure, with the system's code.
    return {unexpected, QString::fromStdString(say::SystemReason(base::ErrorOf(e.code())))};
  } catch (const std::runtime_error& e) {
    return {QString::fromUtf8(e.what()), QString()};
  } catch (...) {
    return {unexpected, QString()};
  }
}

void K2Application::ReportCurrentException() {
  const auto [text, detail] = CurrentExceptionText();
  if (auto* application = dynamic_cast<K2Application*>(QCoreApplication::instance())) {
    application->Report(text, detail);
  }
}

void K2Application::Report(const QString& text, const QString& detail) {
  if (messages_) {
    messages_->Show(text, detail);
  } else {
    QMessageBox::critical(activeWindow(), applicationName(),
                          detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail);
  }
}
