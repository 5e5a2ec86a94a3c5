// The editor's window from start to idle (its event loop's first wait) beside a minimal
// Qt window, and beside one that shows a line of text, each in a process of its own
// (window_start). Without a display the windows go to Qt's offscreen platform.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "demo/demo.h"

int main() {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string on = std::string(" (") + (platform ? platform : "the desktop") + ")";
  const int runs = bench::Runs(31);

  bench::Scratch scratch("window-bench");
  // The editor reads and writes its settings (the window's size among them) below the home
  // folder: the windows run in a home of their own, never the user's.
  const std::filesystem::path home = scratch / "home";
  std::filesystem::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) ::unsetenv(name);
  const std::filesystem::path game = scratch / "game";
  if (base::Status st = demo::WriteDemoGame(game); !st) bench::Die("cannot write the demo game: " + st.Describe());

  auto start = [](std::vector<std::string> command) {
    return bench::Work{{}, [command] {
                         if (!bench::RunProcess(command)) bench::Die("the window did not start: " + command[1]);
                       }};
  };
  bench::Table table("window");
  table.Compare({"the editor's window, start to idle" + on, "a minimal Qt window", "<= 1.3"}, runs,
                start({K2_WINDOW_START, "editor", "--game-dir", game.string()}), start({K2_WINDOW_START, "minimal"}));
  // The empty window draws no text, so it never loads the system's font configuration.
  table.Compare({"the editor's window, start to idle" + on, "a Qt window with one line of text", ""}, runs,
                start({K2_WINDOW_START, "editor", "--game-dir", game.string()}), start({K2_WINDOW_START, "text"}));
  table.Print();
  return 0;
}
