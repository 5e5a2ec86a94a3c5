/*
 * Runs k2tool as a separate program and checks its command line from the outside, by exit status,
 * stdout and stderr. Wrong calls are rows of one table, and a single parameterised test runs once
 * for each row and compares the complaint word for word. The help tests then walk from the top
 * usage page down through the commands it lists, checking wording and layout on the way. The rest
 * covers the version line and output that cannot be written. A change to a message, a command list
 * or the column layout therefore has to be made here too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/tool_runner.h"
#include "k2_version.h"

namespace {

using clitest::ToolTest;

// The text in what also becomes part of the test's name, so it must differ from row to row and
// hold only letters, digits and spaces.
struct UsageCase {
  const char* what;
  std::vector<std::string> args;
  std::string said;  // the first line on stderr, after "k2tool: "
};

class Usage : public ToolTest, public ::testing::TestWithParam<UsageCase> {};

// Every parse error is bad usage: status 2, one Russian line that names what is wrong, then
// a blank line and the usage text on stderr, nothing on stdout.
TEST_P(Usage, IsRefusedWithStatusTwoAndTheUsageText) {
  const auto o = Tool(GetParam().args);
  EXPECT_EQ(o.code, 2) << o.err;
  EXPECT_NE(o.err.find("Вызов: k2tool"), std::string::npos) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.substr(0, o.err.find('\n')), "k2tool: " + GetParam().said);
  // The first line end must also be the first double one, which means that the message is exactly
  // one line and a blank line follows it at once.
  EXPECT_EQ(o.err.find('\n'), o.err.find("\n\n")) << o.err;
}

// Messages are compared whole, so a command added, removed or moved in the tool needs the same
// change in these lists, in the same place.
const std::string kCommands = "slf, sti, edt, text, merc, weapon, backup, mod, demo";
const std::string kSlfCommands = "info, list, extract, add, create, delete, repack, replace, recover";
const std::string kNotDecimal = "это не десятичное целое число";

// Several rows fix which rule wins. In "slf list --wide" the unknown option is told before the
// missing argument. The word -x is an option before "--" and an extra argument after it, while -5
// counts as an argument even without the separator. 2147483648 is one above the largest signed
// 32-bit number. " 2" shows that spaces are not trimmed, and 155 is refused for being odd, since
// text units take two bytes. A short option is reported by its long name, -C as --directory, and
// an escape code is echoed as a visible ␛.
INSTANTIATE_TEST_SUITE_P(
    K2tool, Usage,
    ::testing::Values(
        UsageCase{"no command", {}, "Не указана команда; возможные: " + kCommands},
        UsageCase{"no command under a command", {"slf"}, "Не указана команда; возможные: " + kSlfCommands},
        UsageCase{"unknown command", {"frobnicate"}, "Неизвестная команда «frobnicate»; возможные: " + kCommands},
        UsageCase{"unknown subcommand",
                  {"slf", "shrink", "a.slf"},
                  "Неизвестная команда «shrink»; возможные: " + kSlfCommands},
        UsageCase{"unknown option alone", {"--bogus"}, "Неизвестный параметр --bogus"},
        UsageCase{
            "unknown option before the command", {"--bogus", "slf", "list", "a.slf"}, "Неизвестный параметр --bogus"},
        UsageCase{"unknown option", {"slf", "list", "a.slf", "--wide"}, "Неизвестный параметр --wide"},
        UsageCase{"unknown option with a value", {"slf", "list", "a.slf", "--wide=3"}, "Неизвестный параметр --wide"},
        UsageCase{"unknown short option", {"slf", "list", "a.slf", "-x"}, "Неизвестный параметр -x"},
        UsageCase{"unknown option and argument missing", {"slf", "list", "--wide"}, "Неизвестный параметр --wide"},
        UsageCase{"unknown option with a control code",
                  {"slf", "list", "a.slf", "--wi\x1b[2Jde"},
                  "Неизвестный параметр --wi␛[2Jde"},
        UsageCase{"missing argument", {"slf", "replace", "a.slf", "x"}, "Не указан аргумент FILE"},
        UsageCase{"extra argument", {"slf", "info", "a.slf", "b.slf"}, "Лишний аргумент «b.slf»"},
        UsageCase{"dashed argument after separator", {"slf", "list", "a.slf", "--", "-x"}, "Лишний аргумент «-x»"},
        UsageCase{"negative number as argument", {"slf", "info", "a.slf", "-5"}, "Лишний аргумент «-5»"},
        UsageCase{"table with argument", {"merc", "list", "extra"}, "Лишний аргумент «extra»"},
        UsageCase{"add without a file", {"slf", "add", "a.slf"}, "Не указан аргумент FILE"},
        UsageCase{"add as with two files",
                  {"slf", "add", "a.slf", "x", "y", "--as", "z"},
                  "Параметр --as годится только для одного аргумента FILE"},
        UsageCase{"add as with a list",
                  {"slf", "add", "a.slf", "x", "--from-list", "l", "--as", "z"},
                  "Параметры --as и --from-list нельзя указывать вместе"},
        UsageCase{"create without a path", {"slf", "create", "n.slf"}, "Не указан аргумент PATH"},
        UsageCase{"offset not a number",
                  {"edt", "read", "a.slf", "m", "12x", "2"},
                  "Недопустимое значение OFFSET «12x»: " + kNotDecimal},
        UsageCase{"negative offset",
                  {"edt", "read", "a.slf", "m", "-4", "2"},
                  "Недопустимое значение OFFSET «-4»: число не может быть отрицательным"},
        UsageCase{"hexadecimal offset",
                  {"edt", "read", "a.slf", "m", "0x10", "2"},
                  "Недопустимое значение OFFSET «0x10»: " + kNotDecimal},
        UsageCase{"offset beyond 32 bits",
                  {"edt", "read", "a.slf", "m", "2147483648", "2"},
                  "Недопустимое значение OFFSET «2147483648»: число должно быть от 0 до 2147483647"},
        UsageCase{"spaced length",
                  {"edt", "read", "a.slf", "m", "0", " 2"},
                  "Недопустимое значение LENGTH « 2»: " + kNotDecimal},
        UsageCase{"odd length",
                  {"edt", "write", "a.slf", "m", "0", "155", "text"},
                  "Недопустимое значение LENGTH «155»: длина поля должна быть чётной"},
        UsageCase{"frame not a number",
                  {"sti", "export", "a.sti", "a.png", "--frame", "one"},
                  "Недопустимое значение --frame «one»: " + kNotDecimal},
        UsageCase{"flag with a value",
                  {"slf", "list", "--long=maybe", "a.slf"},
                  "Недопустимое значение --long «maybe»: флаг принимает только значения true и false"},
        UsageCase{"fit not a size",
                  {"sti", "import", "a.png", "out.sti", "--quantise", "--fit", "8"},
                  "Недопустимое значение --fit «8»: размер пишется как ШxВ, например 106x98, от 1 до 32767"},
        UsageCase{"option without its value",
                  {"sti", "export", "a.sti", "a.png", "--frame"},
                  "Не указано значение параметра --frame"},
        UsageCase{"short option without its value",
                  {"slf", "extract", "a.slf", "-C"},
                  "Не указано значение параметра --directory"},
        UsageCase{"option given twice",
                  {"sti", "info", "a.sti", "--from", "x.slf", "--from", "y.slf"},
                  "Параметр --from можно указать только один раз"},
        UsageCase{"import without output",
                  {"sti", "import", "only.bmp"},
                  "Аргументу FILE нужно не меньше 2 значений, указано 1"},
        UsageCase{"options that exclude each other",
                  {"sti", "export", "a.sti", "a.png", "--all", "--frame", "2"},
                  "Параметры --frame и --all нельзя указывать вместе"},
        UsageCase{"option that needs another",
                  {"sti", "import", "a.png", "out.sti", "--dither"},
                  "Параметр --dither действует только вместе с --palette-from или --quantise"}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a test name, so "no command"
      // becomes "no_command". The name is a copy, since the parameter itself is const.
      std::string name = info.param.what;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

class Help : public ToolTest, public ::testing::Test {};

// Help wins over missing arguments: extract and write are called here without theirs and still end
// with status 0.
TEST_F(Help, GoesToStdoutWithStatusZero) {
  // The first list spells out its type, and the type of the whole braced list is deduced from it;
  // the others can then stay bare.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"slf", "extract", "--help"}, {"edt", "write", "--help"}}) {
    const auto o = Tool(args);
    EXPECT_EQ(o.code, 0) << args.back();
    EXPECT_NE(o.out.find("Вызов: k2tool"), std::string::npos) << o.out;
    EXPECT_EQ(o.err, "");
  }
  // The page of a subcommand must show that subcommand's own options, not just the general ones.
  EXPECT_NE(Tool({"slf", "extract", "--help"}).out.find("--keep-folders"), std::string::npos);
}

// CLI11's own words (its headings, type names, cross references) reach no one, in the usage
// of any command, found through the "Команды:" sections; and its columns line up, counted in
// characters rather than the bytes of the Russian labels.
TEST_F(Help, EveryCommandsUsageIsRussianAndLinedUp) {
  // Compared with whole words and with letter case, so "Options" as a heading is caught while a
  // longer word containing it is not.
  const std::set<std::string> english = {"Usage",       "OPTIONS",     "Options",     "SUBCOMMAND", "SUBCOMMANDS",
                                         "Subcommands", "Positionals", "POSITIONALS", "REQUIRED",   "INT",
                                         "UINT",        "FLOAT",       "NONNEGATIVE", "POSITIVE",   "Excludes",
                                         "Needs",       "Env",         "Option",      "Group"};
  // Counts the bytes that start a UTF-8 character by passing over those of the form 10xxxxxx. Two
  // Cyrillic letters are four bytes and count as 2.
  const auto characters = [](std::string_view text) {
    return std::count_if(text.begin(), text.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  };
  // The commands still to be visited, each as its list of words. The single empty list is the tool
  // itself, and every page read may add its subcommands.
  std::vector<std::vector<std::string>> pending{{}};
  std::set<std::string> seen;
  while (!pending.empty()) {
    // Has to be a copy: the element is removed on the next line, and the command is still needed
    // when its subcommands are added.
    const std::vector<std::string> command = pending.back();
    pending.pop_back();
    std::vector<std::string> args = command;
    args.push_back("--help");
    const auto o = Tool(args);
    ASSERT_EQ(o.code, 0) << o.err;
    std::string shown;
    // Each word is followed by a space, so the top page is recorded as an empty string and a
    // subcommand as "sti import ", the form looked up after the loop.
    for (const std::string& word : command) shown += word + ' ';
    seen.insert(shown);
    std::istringstream lines(o.out);
    bool commands = false;
    for (std::string line; std::getline(lines, line);) {
      std::string token;
      // The added space ends the last word of the line, which would otherwise go unchecked.
      for (const char c : line + ' ') {
        // The cast matters because isalnum is undefined for negative values, and the bytes of
        // Russian letters are negative where char is signed.
        if (std::isalnum(static_cast<unsigned char>(c))) {
          token += c;
        } else {
          EXPECT_EQ(english.count(token), 0u) << token << " in «" << line << "» of k2tool " << shown << "--help";
          token.clear();
        }
      }
      // TEXT is an argument's name too, so the type name is looked for where it stands.
      std::istringstream words(line);
      std::string name, type;
      words >> name >> type;
      // In an indented row a type name would stand second, after the option or argument it belongs
      // to. An argument that is itself called TEXT stands first and passes.
      if (line.starts_with("  ")) {
        EXPECT_NE(type, "TEXT") << line;
      }
      // The order of these three steps matters. A blank line ends the section before it could be
      // taken for a command, and the heading switches the section on only after the line has been
      // looked at, so the heading is not taken for one either.
      if (line.empty()) commands = false;
      // The command is the word after the two-space indent: in a row that starts with "  slf  "
      // the next space is at 5, so 5 - 2 = 3 letters are taken.
      if (commands) pending.push_back(command), pending.back().push_back(line.substr(2, line.find(' ', 2) - 2));
      if (line == "Команды:") commands = true;
      // The first double space after the indent separates a label from its description. A row
      // without one has no second column to check.
      const std::size_t gap = line.find("  ", 2);
      if (line.starts_with("  ") && gap != std::string::npos) {
        const std::size_t column = line.find_first_not_of(' ', gap);
        EXPECT_EQ(characters(std::string_view(line).substr(0, column)), 40) << line;
      }
    }
  }
  // Proof that the walk really went two levels down. Had no command section been recognised, the
  // loop would have ended after the top page with nothing failed.
  EXPECT_EQ(seen.count("sti import "), 1u);
  EXPECT_EQ(seen.count("edt write "), 1u);
}

// One line with the build's version, the same before or without a command.
TEST_F(Help, VersionIsOneLineOnStdout) {
  // The second call leaves out the archive that "slf list" needs, so the version must be answered
  // before arguments are checked.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"}, {"--version", "slf", "list"}}) {
    const auto o = Tool(args);
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, "k2tool " K2_VERSION_TEXT "\n");
    EXPECT_EQ(o.err, "");
  }
  // The full version text may add something after the plain number but has to begin with it.
  EXPECT_EQ(std::string(K2_VERSION_TEXT).rfind(K2_VERSION, 0), 0u);
  EXPECT_NE(Tool({"--help"}).out.find("--version"), std::string::npos);
}

// Data that cannot be written out is no success: a script would take the empty result.
TEST_F(Help, DataThatCannotBeWrittenIsAFailure) {
  // On Linux this device accepts being opened and fails each write as if the disk were full.
  // Systems without it skip the test.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"merc", "list"}, {"weapon", "list"}, {"--help"}}) {
    const std::string err = P("err");
    // Starts the process directly, so that stdout can be pointed at the device while stderr goes
    // to a file that is read afterwards.
    auto tool = testsupport::Process::Start(clitest::ToolPath(), command, {dir.path(), "/dev/full", err});
    EXPECT_EQ(tool.Wait(), 1) << command[0];
    const std::string said = clitest::Text(err);
    EXPECT_EQ(said.rfind("Невозможно вывести данные: ", 0), 0u) << said;
    // The first line end is the last character, so exactly one line was said. The prefix check
    // above has already ruled out an empty text, for which both sides would be npos.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  }
}

}  // namespace
