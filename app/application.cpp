#include "app/application.h"

#include <QMessageBox>

#include <exception>

K2Application::K2Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Korvath 2 Editor"));
  setApplicationDisplayName(QStringLiteral("Korvath 2 Editor"));
}

bool K2Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    QMessageBox::critical(activeWindow(), applicationName(), QString::fromUtf8(e.what()));
  } catch (...) {
    QMessageBox::critical(activeWindow(), applicationName(), QStringLiteral("Неизвестная ошибка."));
  }
  return false;
}
