#pragma once
// The measuring kit of every benchmark: each operation is timed beside a reference that
// does the least the same job can do (copying and flushing the same bytes, a memcpy, an
// empty process), in the same run and taking turns with it, so that a busy machine or a
// warm cache weighs on both alike. Each is run several times; the table shows medians
// of wall time and CPU time and the ratio of the operation's wall time to its
// reference's, beside the target that ratio should meet.
//
// A benchmark program builds a Table, calls Compare for each row (or Skip, with the
// reason), and prints it; scripts/bench.sh runs every program and gathers their tables.
//
//   bench::Table table("archive");
//   table.Compare({"replace, 256 MiB", "copy + flush", "<= 1.05"}, runs,
//                 {setUp, [&] { Check(slf::ReplaceInSlf(...)); }},
//                 {setUp, [&] { bench::CopyAndFlush(archive, copy); }});
//   table.Print();
//
// Only POSIX systems run the benchmarks; the helpers use the system's calls directly.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

// Ends the benchmark with a message: a failed operation measures nothing.
[[noreturn]] inline void Die(const std::string& what) {
  std::fprintf(stderr, "benchmark failed: %s\n", what.c_str());
  std::exit(1);
}

inline void DieOnErrno(bool failed, const char* what, const fs::path& path) {
  if (failed) Die(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

// ---- Timing ---------------------------------------------------------------------------

struct Sample {
  double wall = 0;  // seconds
  double cpu = 0;   // seconds of this process's CPU time, user and system
};

inline double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Times body once; CPU time of children (an empty process, k2tool) counts when the body
// waits for them, through their rusage.
inline Sample TimeOnce(const std::function<void()>& body) {
  rusage before{};
  getrusage(RUSAGE_CHILDREN, &before);
  const double cpu0 = CpuSeconds();
  const auto wall0 = std::chrono::steady_clock::now();
  body();
  const auto wall1 = std::chrono::steady_clock::now();
  const double cpu1 = CpuSeconds();
  rusage after{};
  getrusage(RUSAGE_CHILDREN, &after);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  const double children = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
                          seconds(before.ru_stime);
  return {std::chrono::duration<double>(wall1 - wall0).count(), cpu1 - cpu0 + children};
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Timing {
  double wall = 0;  // median, seconds
  double cpu = 0;   // median, seconds
  int runs = 0;
};

inline Timing Summarise(const std::vector<Sample>& samples) {
  std::vector<double> wall, cpu;
  for (const Sample& s : samples) {
    wall.push_back(s.wall);
    cpu.push_back(s.cpu);
  }
  return {Median(wall), Median(cpu), static_cast<int>(samples.size())};
}

// What one side of a row runs: setUp untimed before each run, then body timed.
struct Work {
  std::function<void()> setUp;
  std::function<void()> body;
};

// ---- The table ------------------------------------------------------------------------

struct RowName {
  std::string measure;    // what the operation is, e.g. "replace 1 member, 256 MiB archive"
  std::string reference;  // what it is compared with, e.g. "copy + flush of the archive"
  std::string target;     // the ratio it should meet, e.g. "<= 1.05"; may be empty
};

class Table {
 public:
  explicit Table(std::string title) : title_(std::move(title)) {}

  // Runs operation and reference in turns, runs times each (after one untimed warm-up
  // of both), and adds their medians as a row. The ratio is of the wall times.
  void Compare(const RowName& name, int runs, const Work& operation, const Work& reference) {
    std::vector<Sample> op, ref;
    for (int i = -1; i < runs; ++i) {
      // Alternating which goes first keeps either from always inheriting the other's
      // write-back.
      for (int side = 0; side < 2; ++side) {
        const bool doOperation = (side == 0) == (i % 2 == 0);
        const Work& w = doOperation ? operation : reference;
        if (w.setUp) w.setUp();
        const Sample s = TimeOnce(w.body);
        if (i >= 0) (doOperation ? op : ref).push_back(s);
      }
    }
    Add(name, Summarise(op), Summarise(ref));
  }

  // A row measured by other means (a figure that is not a time, such as peak memory):
  // value and reference are printed as they are, in unit.
  void AddFigure(const RowName& name, double value, double reference, const std::string& unit) {
    rows_.push_back({name, {}, {}, value, reference, unit, {}});
    Echo(rows_.back());
  }

  void Skip(const RowName& name, const std::string& reason) {
    rows_.push_back({name, {}, {}, 0, 0, {}, reason});
    Echo(rows_.back());
  }

  // The table in Markdown, on stdout.
  void Print(std::ostream& out = std::cout) const {
    out << "\n### " << title_ << "\n\n"
        << "| measure | wall (median) | CPU (median) | reference | reference wall | reference CPU | ratio | target |\n"
        << "|---|---:|---:|---|---:|---:|---:|---|\n";
    for (const Row& r : rows_) out << Line(r) << '\n';
    out.flush();
  }

 private:
  struct Row {
    RowName name;
    Timing op;
    Timing ref;
    double value = 0;      // for a figure
    double reference = 0;  // for a figure
    std::string unit;      // set for a figure
    std::string skipped;   // the reason, for a row not measured
  };

  void Add(const RowName& name, const Timing& op, const Timing& ref) {
    rows_.push_back({name, op, ref, 0, 0, {}, {}});
    Echo(rows_.back());
  }

  static std::string Fixed(double v, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return text;
  }
  static std::string Time(double seconds) {
    if (seconds >= 1) return Fixed(seconds, 2) + " s";
    if (seconds >= 1e-3) return Fixed(seconds * 1e3, 2) + " ms";
    return Fixed(seconds * 1e6, 1) + " µs";
  }

  static std::string Line(const Row& r) {
    const std::string target = r.name.target.empty() ? "" : r.name.target;
    if (!r.skipped.empty())
      return "| " + r.name.measure + " | skipped: " + r.skipped + " | | " + r.name.reference + " | | | | " + target +
             " |";
    if (!r.unit.empty()) {
      return "| " + r.name.measure + " | " + Fixed(r.value, 2) + " " + r.unit + " | | " + r.name.reference + " | " +
             Fixed(r.reference, 2) + " " + r.unit + " | | " +
             (r.reference > 0 ? Fixed(r.value / r.reference, 2) : std::string("-")) + " | " + target + " |";
    }
    return "| " + r.name.measure + " | " + Time(r.op.wall) + " | " + Time(r.op.cpu) + " | " + r.name.reference + " | " +
           Time(r.ref.wall) + " | " + Time(r.ref.cpu) + " | " +
           (r.ref.wall > 0 ? Fixed(r.op.wall / r.ref.wall, 2) : std::string("-")) + " | " + target + " |";
  }

  // Each row goes to stderr as soon as it is measured, so a long run shows its progress.
  void Echo(const Row& r) const { std::cerr << title_ << ": " << Line(r) << std::endl; }

  std::string title_;
  std::vector<Row> rows_;
};

// ---- Files ----------------------------------------------------------------------------

// A folder for one benchmark's files, removed with everything in it at the end. It lies
// in $K2_BENCH_DIR when that is set, else in the system's temporary folder.
class Scratch {
 public:
  explicit Scratch(std::string_view name) {
    const char* root = std::getenv("K2_BENCH_DIR");
    path_ = (root && *root ? fs::path(root) : fs::temp_directory_path()) /
            (std::string(name) + "-" + std::to_string(::getpid()));
    fs::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Bytes free to an ordinary user in folder's file system.
inline std::int64_t FreeBytes(const fs::path& folder) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

// Peak resident memory of this process so far, in MiB.
inline double PeakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

// Fills buffer with bytes that no file system compresses or deduplicates away.
inline void FillPattern(std::uint8_t* buffer, std::size_t n, std::uint64_t seed) {
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    buffer[i] = static_cast<std::uint8_t>(x);
  }
}

// Writes size bytes of pattern to path, a MiB at a time, without flushing them.
inline void WritePatternFile(const fs::path& path, std::int64_t size, std::uint64_t seed = 1) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  DieOnErrno(fd < 0, "cannot create", path);
  std::vector<std::uint8_t> chunk(1 << 20);
  FillPattern(chunk.data(), chunk.size(), seed);
  for (std::int64_t done = 0; done < size;) {
    const auto n =
        static_cast<std::size_t>(std::min<std::int64_t>(size - done, static_cast<std::int64_t>(chunk.size())));
    const ssize_t w = ::write(fd, chunk.data(), n);
    DieOnErrno(w <= 0, "cannot write", path);
    done += w;
  }
  DieOnErrno(::close(fd) != 0, "cannot close", path);
}

// Writes bytes to path through the page cache and flushes the file once: what a durable
// write of those bytes costs at the least.
inline void WriteAndFlush(const fs::path& path, const std::uint8_t* bytes, std::size_t n) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  DieOnErrno(fd < 0, "cannot create", path);
  for (std::size_t done = 0; done < n;) {
    const ssize_t w = ::write(fd, bytes + done, n - done);
    DieOnErrno(w <= 0, "cannot write", path);
    done += static_cast<std::size_t>(w);
  }
  DieOnErrno(::fdatasync(fd) != 0, "cannot flush", path);
  DieOnErrno(::close(fd) != 0, "cannot close", path);
}

// Copies from to `to` with plain reads and writes of a MiB, without flushing; a file at
// `to` is truncated first, as cp does.
inline void CopyFile(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  DieOnErrno(in < 0, "cannot open", from);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  DieOnErrno(out < 0, "cannot create", to);
  std::vector<std::uint8_t> chunk(1 << 20);
  for (;;) {
    const ssize_t r = ::read(in, chunk.data(), chunk.size());
    DieOnErrno(r < 0, "cannot read", from);
    if (r == 0) break;
    for (ssize_t done = 0; done < r;) {
      const ssize_t w = ::write(out, chunk.data() + done, static_cast<std::size_t>(r - done));
      DieOnErrno(w <= 0, "cannot write", to);
      done += w;
    }
  }
  ::close(in);
  DieOnErrno(::close(out) != 0, "cannot close", to);
}

// Flushes a file or a folder that exists.
inline void Flush(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  DieOnErrno(fd < 0, "cannot open", path);
  DieOnErrno(::fsync(fd) != 0, "cannot flush", path);
  ::close(fd);
}

// The reference of every rewrite: cp of the file, then one flush of the copy.
inline void CopyAndFlush(const fs::path& from, const fs::path& to) {
  CopyFile(from, to);
  Flush(to);
}

// Hands the dirty pages of the scratch folder's file system to the disk, so that one
// run's write-back does not land in the next one's time. Called in set-ups.
inline void Settle(const fs::path& anyPath) {
  const int fd = ::open(anyPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::syncfs(fd);
  ::close(fd);
}

// ---- Processes ------------------------------------------------------------------------

// Starts argv[0] (a bare name is looked up on PATH, as tar is) with its arguments, its
// output thrown away, and waits for it; true when it exited with status 0. usage, when
// given, receives what the child used.
inline bool RunChild(const std::vector<std::string>& argv, rusage* usage) {
  const pid_t pid = ::fork();
  if (pid < 0) Die("cannot fork");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  while (::wait4(pid, &status, 0, usage) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs argv[0] with its arguments, its output thrown away, and waits for it; true when it
// exited with status 0.
inline bool RunProcess(const std::vector<std::string>& argv) { return RunChild(argv, nullptr); }

// Runs argv as RunProcess does, and returns the child's peak resident memory in MiB; a
// child that fails ends the benchmark.
inline double RunProcessPeakMiB(const std::vector<std::string>& argv) {
  rusage usage{};
  if (!RunChild(argv, &usage)) Die("the process " + argv[0] + " failed");
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The number of runs: $K2_BENCH_RUNS when set, else fallback.
inline int Runs(int fallback) {
  const char* text = std::getenv("K2_BENCH_RUNS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : fallback;
}

}  // namespace bench
