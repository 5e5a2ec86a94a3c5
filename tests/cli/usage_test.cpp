#include <gtest/gtest.h>

#include "cli/tool_runner.h"

namespace {

using clitest::ToolTest;

struct UsageCase {
  const char* what;
  std::vector<std::string> args;
};

class Usage : public ToolTest, public ::testing::TestWithParam<UsageCase> {};

// Every parse error is bad usage: status 2, the usage text on stderr, nothing on stdout.
TEST_P(Usage, IsRefusedWithStatusTwoAndTheUsageText) {
  const auto o = Tool(GetParam().args);
  EXPECT_EQ(o.code, 2) << o.err;
  EXPECT_NE(o.err.find("Вызов: k2tool"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
}

INSTANTIATE_TEST_SUITE_P(K2tool, Usage,
                         ::testing::Values(UsageCase{"no command", {}}, UsageCase{"unknown command", {"frobnicate"}},
                                           UsageCase{"unknown subcommand", {"slf", "shrink", "a.slf"}},
                                           UsageCase{"unknown option", {"slf", "list", "a.slf", "--wide"}},
                                           UsageCase{"missing argument", {"slf", "replace", "a.slf", "x"}},
                                           UsageCase{"extra argument", {"slf", "info", "a.slf", "b.slf"}},
                                           UsageCase{"offset not a number", {"edt", "read", "a.slf", "m", "12x", "2"}},
                                           UsageCase{"negative offset", {"edt", "read", "a.slf", "m", "-4", "2"}},
                                           UsageCase{"hexadecimal offset", {"edt", "read", "a.slf", "m", "0x10", "2"}},
                                           UsageCase{"spaced length", {"edt", "read", "a.slf", "m", "0", " 2"}},
                                           UsageCase{"odd length", {"edt", "write", "a.slf", "m", "0", "155", "text"}},
                                           UsageCase{"frame not a number",
                                                     {"sti", "export", "a.sti", "a.png", "--frame", "one"}},
                                           UsageCase{"import without output", {"sti", "import", "only.bmp"}},
                                           UsageCase{"table with argument", {"merc", "list", "extra"}},
                                           UsageCase{"add without a file", {"slf", "add", "a.slf"}},
                                           UsageCase{"add as with two files", {"slf", "add", "a.slf", "x", "y", "--as", "z"}},
                                           UsageCase{"add as with a list", {"slf", "add", "a.slf", "--from-list", "l", "--as", "z"}},
                                           UsageCase{"create without a path", {"slf", "create", "n.slf"}}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

class Help : public ToolTest, public ::testing::Test {};

TEST_F(Help, GoesToStdoutWithStatusZero) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"slf", "extract", "--help"}, {"edt", "write", "--help"}}) {
    const auto o = Tool(args);
    EXPECT_EQ(o.code, 0) << args.back();
    EXPECT_NE(o.out.find("Вызов: k2tool"), std::string::npos) << o.out;
    EXPECT_EQ(o.err, "");
  }
  EXPECT_NE(Tool({"slf", "extract", "--help"}).out.find("--keep-folders"), std::string::npos);
}

// Data that cannot be written out is no success: a script would take the empty result.
TEST_F(Help, DataThatCannotBeWrittenIsAFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"merc", "list"}, {"weapon", "list"}, {"--help"}}) {
    const std::string err = P("err");
    auto tool = testsupport::Process::Start(clitest::ToolPath(), command, {dir.path(), "/dev/full", err});
    EXPECT_EQ(tool.Wait(), 1) << command[0];
    const std::string said = clitest::Text(err);
    EXPECT_EQ(said.rfind("Невозможно вывести данные: ", 0), 0u) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  }
}

}  // namespace
