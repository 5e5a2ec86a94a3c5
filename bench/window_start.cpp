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

#include "app/application.h"
#include "app/gamefolder.h"
#include "app/glyphs.h"
#include "app/seams.h"
#include "app/tform1.h"

namespace {

// Quits when the loop is about to block: everything the start posted has been handled.
void QuitWhenIdle() {
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, qApp,
                   &QCoreApplication::quit, Qt::QueuedConnection);
}

int Editor(int argc, char** argv) {
  K2Application application(argc, argv);
  application.setWindowIcon(app::ProgramIcon());
  const app::GameFolder game = app::LookUpGameFolder(QApplication::arguments());
  app::BoxMessages messages;
  app::QtFileDialogs dialogs(nullptr);
  application.SetMessages(&messages);
  TForm1 window(game, messages, dialogs);
  Form1 = &window;
  messages.SetParent(&window);
  dialogs.SetParent(&window);
  window.show();
  QuitWhenIdle();
  const int status = application.exec();
  application.SetMessages(nullptr);
  return status;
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
