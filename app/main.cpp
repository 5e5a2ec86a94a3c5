#include <QMessageBox>

#include <exception>

#include "app/application.h"
#include "app/gamefolder.h"
#include "app/glyphs.h"
#include "app/seams.h"
#include "app/tform1.h"

int main(int argc, char** argv) {
  K2Application application(argc, argv);
  application.setWindowIcon(app::ProgramIcon());
  try {
    const app::GameFolder game = app::LookUpGameFolder(QApplication::arguments());
    // The message of a missing game comes before the window, so it has no parent yet.
    app::BoxMessages messages;
    app::QtFileDialogs dialogs(nullptr);
    application.SetMessages(&messages);
    TForm1 window(game, messages, dialogs);
    Form1 = &window;
    messages.SetParent(&window);
    dialogs.SetParent(&window);
    window.show();
    application.exec();
    application.SetMessages(nullptr);
  } catch (const std::exception& e) {
    application.SetMessages(nullptr);  // the window's message seam is gone with it
    QMessageBox::critical(nullptr, QApplication::applicationName(), QString::fromUtf8(e.what()));
  }
  return 0;
}
