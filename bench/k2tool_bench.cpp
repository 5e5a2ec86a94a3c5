// k2tool beside an empty C++ program: its peak memory listing a small archive, and its
// time from start to exit, where a plain command does next to nothing but start.
//
//   k2tool_bench [--k2tool PATH]   (default: the k2tool of this build)

#include <string>
#include <vector>

#include "bench/measure.h"

namespace {

// Peak resident memory of the command, the median of runs.
double PeakMiB(const std::vector<std::string>& command, int runs) {
  std::vector<double> peaks;
  for (int i = 0; i < runs; ++i) peaks.push_back(bench::RunProcessPeakMiB(command));
  return bench::Median(peaks);
}

bench::Work Process(const std::vector<std::string>& command) {
  return {{}, [command] {
            if (!bench::RunProcess(command)) bench::Die(command[0] + " failed");
          }};
}

}  // namespace

int main(int argc, char** argv) {
  std::string k2tool = K2TOOL_PATH;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--k2tool" && i + 1 < argc) k2tool = argv[++i];
  }
  const std::string empty = K2_EMPTY_PROGRAM;
  const int runs = bench::Runs(101);

  bench::Scratch scratch("k2tool-bench");
  const std::string game = (scratch / "game").string();
  if (!bench::RunProcess({k2tool, "demo", game})) bench::Die("k2tool demo failed");
  // The demo's portraits: a few dozen members.
  const std::string archive = game + "/Data/Faces.slf";

  bench::Table table("k2tool");
  table.AddFigure({"k2tool peak memory, slf list of a small archive", "an empty C++ program", "<= 8 MiB"},
                  PeakMiB({k2tool, "slf", "list", archive}, runs), PeakMiB({empty}, runs), "MiB");
  table.Compare({"k2tool --help, start to exit", "an empty C++ program", "<= 1.5"}, runs, Process({k2tool, "--help"}),
                Process({empty}));
  table.Compare({"k2tool slf list of a small archive, start to exit", "an empty C++ program", ""}, runs,
                Process({k2tool, "slf", "list", archive}), Process({empty}));
  table.Print();
  return 0;
}
