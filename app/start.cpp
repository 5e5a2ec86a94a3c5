#include "app/start.h"

#include <QMessageBox>

#include <exception>

#include "app/gamefolder.h"
#include "app/glyphs.h"
#include "app/settings.h"
#include "app/seams.h"
#include "app/tform1.h"

namespace app {

int RunEditor(K2Application& application, const std::function<void()>& beforeLoop) {
  application.setWindowIcon(ProgramIcon());
  try {
    const GameFolder game = LookUpGameFolder(QApplication::arguments());
    // The message of a missing game comes before the window, so it has no parent yet.
    BoxMessages messages;
    QtFileDialogs dialogs(nullptr);
    application.SetMessages(&messages);
    TForm1 window(game, messages, dialogs);
    Form1 = &window;
    messages.SetParent(&window);
    dialogs.SetParent(&window);
    RestoreWindowGeometry(window);
    window.show();
    if (const QString file = FileFromArguments(QApplication::arguments()); !file.isEmpty()) {
      window.OpenFromOutside(file);
    }
    if (beforeLoop) beforeLoop();
    application.exec();
    RememberWindowGeometry(window);
    application.SetMessages(nullptr);
  } catch (const std::exception& e) {
    application.SetMessages(nullptr);  // the window's message seam is gone with it
    QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromUtf8(e.what()));
  }
  return 0;
}

}  // namespace app
