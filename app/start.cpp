#include "app/start.h"

#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "app/gamefolder.h"
#include "app/glyphs.h"
#include "app/settings.h"
#include "app/seams.h"
#include "app/tform1.h"
#include "k2_version.h"
#include "say/sentences.h"

namespace app {

namespace {

#ifdef _WIN32
bool WriteLine(HANDLE out, const std::string& line) {
  DWORD written = 0;
  if (GetFileType(out) == FILE_TYPE_CHAR) {
    const std::wstring wide = QString::fromStdString(line).toStdWString();
    return WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) &&
           written == wide.size();
  }
  return WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) && written == line.size();
}
#endif

}  // namespace

std::optional<int> AnswerVersion(int argc, char** argv) {
  bool asked = false;
  for (int i = 1; i < argc; ++i) asked = asked || std::strcmp(argv[i], "--version") == 0;
  if (!asked) return std::nullopt;
  const std::string line = "k2editor " K2_VERSION_TEXT "\n";
#ifdef _WIN32
  // A redirected output is handed to a GUI program too; a console is only borrowed from the
  // program that started it.
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE && WriteLine(out, line)) return 0;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool written = out != INVALID_HANDLE_VALUE && WriteLine(out, line);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    FreeConsole();
    if (written) return 0;
  }
  const std::wstring text = QString::fromStdString(line).trimmed().toStdWString();
  const std::wstring title = QString::fromUtf8(say::kProgramTitle.data(), say::kProgramTitle.size()).toStdWString();
  return MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION) != 0 ? 0 : 1;
#else
  const bool written = std::fputs(line.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  return written ? 0 : 1;
#endif
}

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
    // Made absolute as a page's own Open gives it, so a title or a later dialog never depends
    // on the folder the editor was started in.
    if (const QString file = GivenFile(QApplication::arguments()); !file.isEmpty())
      window.OpenFromOutside(QFileInfo(file).absoluteFilePath());
    if (beforeLoop) beforeLoop();
    application.exec();
    window.KeepGeometryForTheNextStart();
    application.SetMessages(nullptr);
  } catch (...) {
    application.SetMessages(nullptr);  // the window's message seam is gone with it
    K2Application::ReportCurrentException();
  }
  return 0;
}

}  // namespace app
