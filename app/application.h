#pragma once
// The application object: an exception that escapes a handler is shown, and the
// program goes on.

#include <QApplication>

#include <functional>
#include <utility>

namespace app {
class Messages;

// Puts Qt's own texts (dialog buttons, file dialogs, context menus) into Russian from the
// translation built into the program. False when it could not be loaded.
bool InstallQtTranslation(QCoreApplication& application);
}

class K2Application : public QApplication {
 public:
  K2Application(int& argc, char** argv);
  // Where the text of an escaped exception goes (a plain message box when none is set).
  void SetMessages(app::Messages* messages) { messages_ = messages; }
  bool notify(QObject* receiver, QEvent* event) override;
  // Shows the exception being handled; called from a catch block.
  static void ReportCurrentException();
  // The words for the exception being handled, and below them why (empty when nothing
  // more is known); called from a catch block. Our own throws carry a Russian sentence as
  // a std::runtime_error; what the standard library throws carries English, so only the
  // Russian words of its kind are shown.
  static std::pair<QString, QString> CurrentExceptionText();

 private:
  void Report(const QString& text, const QString& detail);
  app::Messages* messages_ = nullptr;
};

namespace app {

// A handler as Qt is to call it, from a signal: whatever it throws is shown right there.
// Qt's GUI libraries are built without exception support, so an exception that went on
// through their frames would skip their clean-up (leaking what those frames hold, and
// leaving their state half changed) before notify() could catch it.
template <class Handler>
auto Guarded(Handler handler) {
  return [handler = std::move(handler)] {
    try {
      std::invoke(handler);
    } catch (...) {
      K2Application::ReportCurrentException();
    }
  };
}

template <class Receiver>
auto Guarded(Receiver* receiver, void (Receiver::*handler)()) {
  return Guarded([receiver, handler] { (receiver->*handler)(); });
}

}  // namespace app
