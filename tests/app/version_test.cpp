// k2editor --version answers before the window system is touched: with no display at all it
// prints its one line and exits 0, whatever other arguments come with it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/path.h"
#include "k2_version.h"
#include "support/process.h"

namespace {

TEST(EditorVersion, PrintsOneLineWithoutADisplay) {
#ifndef _WIN32
  // A child inherits these; Qt would need one of them (or the offscreen platform) for a window.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
#endif
  const std::filesystem::path editor = std::filesystem::absolute(base::PathFromUtf8(K2EDITOR_PATH));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"}, {"--game-dir", "nowhere", "--version"}}) {
    const testsupport::Ran ran = testsupport::RunCaptured(editor, args, std::filesystem::current_path());
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(ran.out, "k2editor " K2_VERSION_TEXT "\n");
    EXPECT_EQ(ran.err, "");
  }
}

}  // namespace
