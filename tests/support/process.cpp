/*
 * Starts child processes, either this program again in a named role or another program, and
 * collects their exit status. Roles enter a shared map during static initialisation; StartRole
 * passes a switch and the role's name, and RunChildRoleIfAsked in the child's main finds the role
 * there and exits with its result. A Process owns one child: once its end has been collected,
 * done_ and status_ hold the answer, and the system is not asked again. RunCaptured combines
 * start, wait and reading the output files.
 */
#include "support/process.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "base/path.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRoleSwitch = "--k2-child-role";

// The map is a local static so that it is built on first use: registrations run from static
// initialisers in other source files, whose order is not fixed.
std::map<std::string, ChildRole>& Roles() {
  static std::map<std::string, ChildRole> roles;
  return roles;
}

fs::path ThisProgram() {
#ifdef _WIN32
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return fs::path(buffer);
#else
  return fs::read_symlink("/proc/self/exe");
#endif
}

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

#ifdef _WIN32
// One argument quoted the way the C runtime's parser reads it back.
std::wstring QuoteArgument(const std::wstring& arg) {
  // An empty argument needs quotes too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring q = L"\"";
  for (auto it = arg.begin();; ++it) {
    // Backslashes are special only in front of a quote, so a run of them is counted before it is
    // written. The argument a"b becomes "a\"b", while the single backslash in x y\z stays single.
    std::size_t backslashes = 0;
    while (it != arg.end() && *it == L'\\') {
      ++it;
      ++backslashes;
    }
    if (it == arg.end()) {
      // Doubled because the closing quote follows: without this, a final backslash would escape
      // that quote and the argument would run on into the next.
      q.append(backslashes * 2, L'\\');
      break;
    }
    if (*it == L'"') {
      q.append(backslashes * 2 + 1, L'\\');
    } else {
      q.append(backslashes, L'\\');
    }
    q.push_back(*it);
  }
  q.push_back(L'"');
  return q;
}

HANDLE InheritableFile(const fs::path& p) {
  // TRUE makes the handle inheritable; without it the child could not write to the file.
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + base::PathToUtf8(p));
  return h;
}
#endif

}  // namespace

ChildRoleRegistration::ChildRoleRegistration(const char* name, ChildRole role) { Roles()[name] = role; }

void RunChildRoleIfAsked() {
  std::vector<std::string> args;
#ifdef _WIN32
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 0; argv && i < argc; ++i) args.push_back(base::PathToUtf8(fs::path(argv[i])));
  LocalFree(argv);
#else
  // The arguments are taken from the system, as this function is given none; they are separated by
  // zero bytes, so spaces and empty arguments survive.
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  for (std::string a; std::getline(cmdline, a, '\0');) args.push_back(a);
#endif
  // Args[0] is the program, so a child started with the switch, "hold", "a" and "b" runs role hold
  // with {"a", "b"}. A command line without the switch returns to main as usual.
  if (args.size() < 3 || args[1] != kRoleSwitch) return;
  const auto found = Roles().find(args[2]);
  // Status 125 tells the parent that no role of that name is registered.
  if (found == Roles().end()) std::_Exit(125);
  std::_Exit(found->second(std::vector<std::string>(args.begin() + 3, args.end())));
}

Process::~Process() { Reset(); }

// The member defaults are set before the assignment runs, so its Reset finds nothing to end.
Process::Process(Process&& other) noexcept { *this = std::move(other); }

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    // The child held so far is killed and collected before its handle or id is overwritten.
    Reset();
#ifdef _WIN32
    handle_ = std::exchange(other.handle_, nullptr);
#else
    // The source is left as not started, so its destructor cannot kill the child that moved here.
    pid_ = std::exchange(other.pid_, -1);
#endif
    killed_ = other.killed_;
    status_ = other.status_;
    done_ = other.done_;
  }
  return *this;
}

// Kill alone does not collect a child; the Wait after it does, so that no zombie is left on POSIX.
// Afterwards the object is as if newly made.
void Process::Reset() {
  if (started() && !done_) {
    Kill();
    Wait();
  }
#ifdef _WIN32
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
#else
  pid_ = -1;
#endif
  done_ = false;
  killed_ = false;
  status_ = -1;
}

bool Process::started() const {
#ifdef _WIN32
  return handle_ != nullptr;
#else
  return pid_ > 0;
#endif
}

Process Process::StartRole(const std::string& role, const std::vector<std::string>& args) {
  std::vector<std::string> all{kRoleSwitch, role};
  all.insert(all.end(), args.begin(), args.end());
  return Start(ThisProgram(), all, {});
}

Process Process::Start(const fs::path& program, const std::vector<std::string>& args, const Options& options) {
  Process p;
#ifdef _WIN32
  std::wstring command = QuoteArgument(program.wstring());
  for (const std::string& a : args) command += L" " + QuoteArgument(base::PathFromUtf8(a).wstring());
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  HANDLE out = nullptr;
  HANDLE err = nullptr;
  if (!options.out.empty() || !options.err.empty()) {
    // This flag makes the child take all three handles from si, so a stream that is not redirected
    // has to be filled with this process's own.
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = options.out.empty() ? GetStdHandle(STD_OUTPUT_HANDLE) : (out = InheritableFile(options.out));
    si.hStdError = options.err.empty() ? GetStdHandle(STD_ERROR_HANDLE) : (err = InheritableFile(options.err));
  }
  PROCESS_INFORMATION pi{};
  const std::wstring cwd = options.cwd.wstring();
  // Wine, when the machine is busy, now and then fails a start with ERROR_INTERNAL_ERROR that
  // the next attempt does not: a test must not fail on that.
  BOOL made = FALSE;
  DWORD why = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    made = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          cwd.empty() ? nullptr : cwd.c_str(), &si, &pi);
    // Read at once, before Sleep or CloseHandle can replace the error value.
    why = GetLastError();
    if (made || why != ERROR_INTERNAL_ERROR) break;
    Sleep(200);
  }
  // The child has inherited its own copies; these are closed whether or not the start succeeded.
  if (out) CloseHandle(out);
  if (err) CloseHandle(err);
  if (!made) throw std::runtime_error("cannot start " + base::PathToUtf8(program) + ": " + std::to_string(why));
  CloseHandle(pi.hThread);
  p.handle_ = pi.hProcess;
#else
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order they are added, so relative out and err paths are resolved in the
  // new folder.
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  if (!options.out.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, options.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (!options.err.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, options.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), args.begin(), args.end());
  // The pointers lead into the strings of all, which must not change until the spawn has returned;
  // the null pointer ends the list.
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program.string());
  p.pid_ = pid;
#endif
  return p;
}

bool Process::Running() {
  if (!started() || done_) return false;
#ifdef _WIN32
  return WaitForSingleObject(static_cast<HANDLE>(handle_), 0) == WAIT_TIMEOUT;
#else
  int status = 0;
  // A result of 0 means still running. Once waitpid reports the end, the child is gone from the
  // system, so the status must be kept here for a later Wait.
  const pid_t r = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
  if (r == 0) return true;
  done_ = true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return false;
#endif
}

int Process::Wait(std::chrono::milliseconds limit) {
  if (!started()) return -1;
  if (done_) return killed_ ? -1 : status_;
#ifdef _WIN32
  HANDLE h = static_cast<HANDLE>(handle_);
  if (WaitForSingleObject(h, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
    // Kill sets killed_, which turns the result into -1 whatever exit code is read below; the
    // second wait lets the process really end first.
    Kill();
    WaitForSingleObject(h, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(h, &code);
  status_ = static_cast<int>(code);
#else
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
    if (r != 0) break;
    // Checked after the poll, so a child that has already finished is not killed even with a zero
    // limit.
    if (std::chrono::steady_clock::now() >= deadline) {
      Kill();
      ::waitpid(static_cast<pid_t>(pid_), &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A child ended by a signal has no exit status and is reported as -1.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  done_ = true;
  return killed_ ? -1 : status_;
}

void Process::Kill() {
  // After the child has been collected its id may belong to another process, so nothing is sent
  // once done_ is set.
  if (!started() || done_) return;
  killed_ = true;
#ifdef _WIN32
  TerminateProcess(static_cast<HANDLE>(handle_), 137);
#else
  ::kill(static_cast<pid_t>(pid_), SIGKILL);
#endif
}

Ran RunCaptured(const fs::path& program, const std::vector<std::string>& args, const fs::path& cwd,
                std::chrono::milliseconds limit) {
  // For cwd /t/work the folder is /t/work-capture: the program does not find the capture files in
  // its own folder, and a listing of cwd shows only what was there or the program made.
  const fs::path capture = cwd.parent_path() / (cwd.filename().string() + "-capture");
  fs::create_directories(capture);
  Ran ran;
  {
    // The inner block ends the Process before the files are read, so the child has finished
    // writing by then.
    Process p = Process::Start(program, args, {cwd, capture / "out", capture / "err"});
    ran.code = p.Wait(limit);
  }
  ran.out = Slurp(capture / "out");
  ran.err = Slurp(capture / "err");
  fs::remove_all(capture);
  return ran;
}

}  // namespace testsupport
