#pragma once
// The application object: an exception that escapes a handler is shown, and the
// program goes on.

#include <QApplication>

class K2Application : public QApplication {
 public:
  K2Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
