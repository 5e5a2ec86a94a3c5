/*
 * Runs "demo game" twice and compares each written file with what the demo library builds in
 * memory, then checks the one-line failure when the folder cannot be made.
 */
#include <gtest/gtest.h>

#include "cli/tool_runner.h"
#include "demo/demo.h"

namespace {

using testsupport::ReadFile;

class DemoCommand : public clitest::ToolTest, public ::testing::Test {};

// k2tool writes the demo library's folder as it is, silently, over an existing one too.
TEST_F(DemoCommand, WritesTheDemoFolder) {
  const auto files = demo::BuildDemoGame();
  ASSERT_TRUE(files.ok()) << files.status().Describe();
  for (int run = 1; run <= 2; ++run) {
    const auto o = Tool({"demo", "game"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    for (const demo::DemoFile& f : *files) {
      EXPECT_EQ(ReadFile(dir / "game" / f.relativePath), f.bytes) << "run " << run << ": " << f.relativePath;
    }
  }
}

TEST_F(DemoCommand, AFolderItCannotMakeIsTold) {
  // A plain file named "game" takes the place of the folder, so "game/Data" cannot be created
  // under it, and the message has to name that path.
  testsupport::WriteFile(dir / "game", {1});
  const auto o = Tool({"demo", "game"});
  EXPECT_EQ(o.code, 1) << o.err;
  EXPECT_EQ(o.err.rfind("Невозможно сохранить файл!: ", 0), 0u) << o.err;
  EXPECT_NE(o.err.find(base::PathToUtf8(std::filesystem::path("game") / "Data")), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
  EXPECT_EQ(o.out, "");
}

}  // namespace
