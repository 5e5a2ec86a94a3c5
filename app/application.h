#pragma once
// The application object: an exception that escapes a handler is shown, and the
// program goes on.

#include <QApplication>

namespace app {
class Messages;
}

class K2Application : public QApplication {
 public:
  K2Application(int& argc, char** argv);
  // Where the text of an escaped exception goes (a plain message box when none is set).
  void SetMessages(app::Messages* messages) { messages_ = messages; }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void Report(const QString& text);
  app::Messages* messages_ = nullptr;
};
