#pragma once
// Runs the built k2tool as a user would, capturing its exit status, stdout and stderr.

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/path.h"
#include "support/archive_builder.h"
#include "support/process.h"

namespace clitest {

using testsupport::Bytes;

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

inline std::string Text(const std::filesystem::path& p) {
  const Bytes b = testsupport::ReadFile(p);
  return std::string(b.begin(), b.end());
}

// The built k2tool, whatever folder a test runs it in.
inline std::filesystem::path ToolPath() { return std::filesystem::absolute(base::PathFromUtf8(K2TOOL_PATH)); }

// k2tool (the built one unless another is named) with args, run in folder cwd (its own
// files go to a folder beside it). A k2tool that hangs is killed and fails its test rather
// than stall the whole run.
inline Outcome Run(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                   const std::filesystem::path& tool = ToolPath()) {
  const testsupport::Ran ran = testsupport::RunCaptured(tool, args, cwd);
  return Outcome{ran.code, ran.out, ran.err};
}

#ifndef _WIN32
// arg as one word of a POSIX shell's command line.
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

#endif

// A fresh folder per test with k2tool run inside it.
class ToolTest {
 public:
  Outcome Tool(const std::vector<std::string>& args) { return clitest::Run(args, dir.path()); }
  std::string P(const std::string& name) const { return base::PathToUtf8(dir.path() / base::PathFromUtf8(name)); }
  testsupport::TempDir dir;
};

}  // namespace clitest
