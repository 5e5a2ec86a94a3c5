#pragma once
// The editor's start, as k2editor makes it: the game folder, the window and its seams,
// the event loop. main() and the start-up benchmark both run it.

#include <functional>

#include "app/application.h"

namespace app {

// Runs the editor in application until its window closes. beforeLoop, when given, runs
// once the window is shown and just before the event loop starts. An exception that
// escapes the start is shown in a plain message box. Returns 0.
int RunEditor(K2Application& application, const std::function<void()>& beforeLoop = {});

}  // namespace app
