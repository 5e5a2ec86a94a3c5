// The manual pages and the bash completion name every command and option of k2tool's parser, as
// k2tool itself tells them in its --help, walked through every command: a command or option added
// later without its manual or its completion fails here.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/tool_runner.h"

namespace {

namespace fs = std::filesystem;

struct Command {
  std::vector<std::string> path;  // {"slf", "extract"}; empty for k2tool itself
  std::vector<std::string> options;
  bool leaf = true;
};

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// The commands and options of one --help text: the first word of each line of the "Команды:"
// section, and each -x or --name at the start of a line of the "Параметры:" section.
void ReadHelp(const std::string& help, std::vector<std::string>& subcommands, std::vector<std::string>& options) {
  std::istringstream lines(help);
  std::string line, section;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != ' ') {
      section = line;
      continue;
    }
    if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
    const std::string first = line.substr(2, line.find(' ', 2) - 2);
    if (section == "Команды:") {
      subcommands.push_back(first);
    } else if (section == "Параметры:" && first[0] == '-') {
      std::istringstream names(first);
      std::string name;
      while (std::getline(names, name, ',')) options.push_back(name);
    }
  }
}

std::vector<Command> WalkParser(const fs::path& cwd) {
  std::vector<Command> found;
  std::vector<std::vector<std::string>> pending{{}};
  while (!pending.empty()) {
    Command command{pending.back(), {}, true};
    pending.pop_back();
    std::vector<std::string> args = command.path;
    args.push_back("--help");
    const clitest::Outcome o = clitest::Run(args, cwd);
    EXPECT_EQ(o.code, 0) << Joined(args) << ": " << o.err;
    std::vector<std::string> subcommands;
    ReadHelp(o.out, subcommands, command.options);
    for (const std::string& sub : subcommands) {
      std::vector<std::string> path = command.path;
      path.push_back(sub);
      pending.push_back(path);
    }
    command.leaf = subcommands.empty();
    found.push_back(command);
  }
  return found;
}

// A manual page's text as it reads: font changes dropped, roff's \- a plain hyphen.
std::string ManualText(const fs::path& page) {
  std::string text = clitest::Text(page);
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') {
      plain += '-';
      ++i;
    } else if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == 'f') {
      i += 2;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// What bash offers for the words typed so far (the last one being completed), from the
// completion as installed, through bash-completion's own start.
std::set<std::string> Offered(const std::vector<std::string>& typed) {
  std::string words = "k2tool";
  for (const std::string& w : typed) words += " " + clitest::Quote(w);
  const std::string script = "source /usr/share/bash-completion/bash_completion; source " +
                             clitest::Quote(K2TOOL_COMPLETION) + "; COMP_WORDS=(" + words +
                             "); COMP_CWORD=" + std::to_string(typed.size()) +
                             "; COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE}; _k2tool;"
                             " printf '%s\\n' \"${COMPREPLY[@]}\"";
  FILE* pipe = popen(("bash -c " + clitest::Quote(script) + " 2>&1").c_str(), "r");
  std::set<std::string> offered;
  if (!pipe) return offered;
  std::string out;
  char chunk[4096];
  while (const std::size_t n = fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
  pclose(pipe);
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) offered.insert(line);
  return offered;
}

class Manual : public clitest::ToolTest, public ::testing::Test {};

TEST_F(Manual, NamesEveryCommandAndOptionOfTheParser) {
  const std::vector<Command> commands = WalkParser(dir.path());
  ASSERT_GT(commands.size(), 1u);
  for (const char* page : {K2TOOL_MANUAL_EN, K2TOOL_MANUAL_RU}) {
    SCOPED_TRACE(page);
    const std::string text = ManualText(page);
    for (const Command& command : commands) {
      if (!command.path.empty() && command.leaf) {
        EXPECT_NE(text.find(Joined(command.path)), std::string::npos) << Joined(command.path);
      }
      for (const std::string& option : command.options) {
        EXPECT_NE(text.find(option), std::string::npos) << Joined(command.path) << " " << option;
      }
    }
  }
}

// Each page's title line says the version the programs report, filled in when configured.
TEST_F(Manual, TitleLinesNameTheProgramsVersion) {
  const clitest::Outcome o = clitest::Run({"--version"}, dir.path());
  ASSERT_EQ(o.code, 0) << o.err;
  std::istringstream said(o.out);
  std::string program, version;
  said >> program >> version;
  ASSERT_FALSE(version.empty()) << o.out;
  const struct {
    const char* page;
    const char* program;
  } pages[] = {{K2TOOL_MANUAL_EN, "k2tool"},
               {K2TOOL_MANUAL_RU, "k2tool"},
               {K2EDITOR_MANUAL_EN, "k2editor"},
               {K2EDITOR_MANUAL_RU, "k2editor"}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    const std::string text = clitest::Text(p.page);
    const std::string title = text.substr(0, text.find('\n'));
    EXPECT_EQ(title.rfind(".TH ", 0), 0u) << title;
    EXPECT_NE(title.find("\"" + std::string(p.program) + " " + version + "\""), std::string::npos) << title;
    EXPECT_EQ(title.find('@'), std::string::npos) << title;
  }
}

TEST_F(Manual, CompletionOffersEveryCommandAndOptionOfTheParser) {
  if (!fs::exists("/usr/share/bash-completion/bash_completion")) GTEST_SKIP() << "bash-completion is not installed";
  const std::vector<Command> commands = WalkParser(dir.path());
  for (const Command& command : commands) {
    SCOPED_TRACE(Joined(command.path));
    std::vector<std::string> typed = command.path;
    typed.push_back("");
    const std::set<std::string> words = Offered(typed);
    for (const Command& sub : commands) {
      if (sub.path.size() == command.path.size() + 1 &&
          std::equal(command.path.begin(), command.path.end(), sub.path.begin())) {
        EXPECT_TRUE(words.count(sub.path.back())) << sub.path.back();
      }
    }
    typed.back() = "-";
    const std::set<std::string> options = Offered(typed);
    for (const std::string& option : command.options) EXPECT_TRUE(options.count(option)) << option;
  }
}

}  // namespace
