// Starts a window and ends as soon as its event loop first waits for something to do:
//   window_start editor --game-dir DIR   the editor's window, made as k2editor makes it
//   window_start minimal                 an empty Qt window, the reference
//   window_start text                    a Qt window with one line of text: what the
//                                        system's fonts cost any window that shows some
// window_bench times it from start to exit.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>
#include <vector>

#include "app/application.h"
#include "app/start.h"

namespace {

// Quits when the loop is about to block: everything the start posted has been handled.
void QuitWhenIdle() {
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, qApp,
                   &QCoreApplication::quit, Qt::QueuedConnection);
}

int Editor(int argc, char** argv) {
  // The editor's own command line, without the word that chose it: k2editor would take that
  // word for a file to open, and stop at the box that refuses it.
  std::vector<char*> args{argv[0]};
  args.insert(args.end(), argv + 2, argv + argc);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  K2Application application(count, args.data());
  return app::RunEditor(application, QuitWhenIdle);
}

int Minimal(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.show();
  QuitWhenIdle();
  return application.exec();
}

int Text(int argc, char** argv) {
  QApplication application(argc, argv);
  QLabel window(QStringLiteral("Korvath 2"));
  window.show();
  QuitWhenIdle();
  return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "editor") == 0) return Editor(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "minimal") == 0) return Minimal(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "text") == 0) return Text(argc, argv);
  return 2;
}
