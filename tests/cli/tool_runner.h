#pragma once
// Runs the built k2tool as a user would, capturing its exit status, stdout and stderr.

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/archive_builder.h"

namespace clitest {

using testsupport::Bytes;

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

inline std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

inline std::string Text(const std::filesystem::path& p) {
  const Bytes b = testsupport::ReadFile(p);
  return std::string(b.begin(), b.end());
}

// k2tool (the built one unless another is named) with args, run in folder cwd (its own
// files go to a folder beside it).
inline Outcome Run(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                   const std::string& tool = K2TOOL_PATH) {
  const std::filesystem::path capture = cwd.parent_path() / (cwd.filename().string() + "-capture");
  std::filesystem::create_directories(capture);
  // A k2tool that hangs is killed and fails its test rather than stall the whole run.
  std::string command = "cd " + Quote(cwd.string()) + " && timeout -s KILL 60 " + Quote(tool);
  for (const std::string& a : args) command += " " + Quote(a);
  command += " >" + Quote((capture / "out").string()) + " 2>" + Quote((capture / "err").string());
  const int status = std::system(command.c_str());
  Outcome o;
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.out = Text(capture / "out");
  o.err = Text(capture / "err");
  std::filesystem::remove_all(capture);
  return o;
}

// The umask k2tool inherits while one lives.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : saved_(::umask(mask)) {}
  ~UmaskScope() { ::umask(saved_); }
  UmaskScope(const UmaskScope&) = delete;
  UmaskScope& operator=(const UmaskScope&) = delete;

 private:
  mode_t saved_;
};

inline mode_t ModeOf(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A fresh folder per test with k2tool run inside it.
class ToolTest {
 public:
  Outcome Tool(const std::vector<std::string>& args) { return clitest::Run(args, dir.path()); }
  std::string P(const std::string& name) const { return (dir.path() / name).string(); }
  testsupport::TempDir dir;
};

}  // namespace clitest
