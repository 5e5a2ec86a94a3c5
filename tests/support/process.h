#pragma once
// Child processes for tests, alike on POSIX and Windows: a role of this same test program
// run in a child (in place of fork, which Windows lacks), and any program run with its
// output captured (in place of a shell command line).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A role: what a child of the test program does, given its arguments; returns its exit
// status. Registered once, at start-up, with K2_CHILD_ROLE.
using ChildRole = int (*)(const std::vector<std::string>& args);

struct ChildRoleRegistration {
  ChildRoleRegistration(const char* name, ChildRole role);
};

#define K2_CHILD_ROLE_CAT2(a, b) a##b
#define K2_CHILD_ROLE_CAT(a, b) K2_CHILD_ROLE_CAT2(a, b)
// K2_CHILD_ROLE(name) { ... return status; } with `args` in scope.
#define K2_CHILD_ROLE(name)                                                                          \
  static int K2_CHILD_ROLE_CAT(ChildRole_, name)(const std::vector<std::string>& args);              \
  static const ::testsupport::ChildRoleRegistration K2_CHILD_ROLE_CAT(childRoleRegistration_, name)( \
      #name, &K2_CHILD_ROLE_CAT(ChildRole_, name));                                                  \
  static int K2_CHILD_ROLE_CAT(ChildRole_, name)([[maybe_unused]] const std::vector<std::string>& args)

// A started process; it is waited for (or killed) by its owner.
class Process {
 public:
  Process() = default;
  ~Process();  // kills a process that still runs
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // This test program again, running role with args.
  static Process StartRole(const std::string& role, const std::vector<std::string>& args = {});

  struct Options {
    std::filesystem::path cwd;  // empty: this process's folder
    std::filesystem::path out;  // files for stdout and stderr; empty: inherited
    std::filesystem::path err;
  };
  static Process Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const Options& options);

  bool started() const;
  // True while it runs, without waiting.
  bool Running();
  // Its exit status; -1 when it was killed or did not finish within limit (then it is killed).
  int Wait(std::chrono::milliseconds limit = std::chrono::minutes(5));
  void Kill();

 private:
  void Reset();
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  long pid_ = -1;
#endif
  bool killed_ = false;
  int status_ = -1;
  bool done_ = false;
};

// Runs the role named by the command line, if it names one, and ends the process with its
// status; called by main before anything else.
void RunChildRoleIfAsked();

// A program's output, captured.
struct Ran {
  int code = -1;
  std::string out;
  std::string err;
};
// Runs program with args in folder cwd, stdout and stderr captured through files in a
// folder of its own beside cwd; a program that hangs is killed after limit (code -1).
Ran RunCaptured(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& cwd, std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace testsupport
