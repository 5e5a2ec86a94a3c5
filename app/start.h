#pragma once
// The editor's start, as k2editor makes it: the game folder, the window and its seams,
// the event loop. main() and the start-up benchmark both run it.

#include <functional>
#include <optional>

#include "app/application.h"

namespace app {

// k2editor --version: when it is asked, prints "k2editor VERSION" and gives the exit status (1 when
// the line could not be written), before any application object exists, so that it needs no
// display. On Windows the GUI program writes to where its output was sent, else to the console
// it was started from, and shows a box when it has neither.
std::optional<int> AnswerVersion(int argc, char** argv);

// Runs the editor in application until its window closes. beforeLoop, when given, runs
// once the window is shown and just before the event loop starts. An exception that
// escapes the start is shown in a plain message box. Returns 0.
int RunEditor(K2Application& application, const std::function<void()>& beforeLoop = {});

}  // namespace app
