// Rewriting a large archive: time, and the peak memory, which must stay at a few chunk
// buffers however large the member is.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "slf/rewrite.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMember = std::int64_t{200} << 20;

double PeakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void PutI32(std::uint8_t* p, std::int32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
}

// Written a megabyte at a time, so that building it does not raise the peak we measure.
void WriteFileOf(const fs::path& path, std::int64_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<char> chunk(1 << 20);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 31 + 7);
  for (std::int64_t done = 0; done < size;) {
    const auto n = static_cast<std::streamsize>(std::min<std::int64_t>(size - done, chunk.size()));
    out.write(chunk.data(), n);
    done += n;
  }
}

// An archive with one member of the given size and one small member after it.
void WriteArchive(const fs::path& path, std::int64_t memberSize) {
  std::vector<std::uint8_t> header(532, 0);
  PutI32(header.data() + 512, 2);
  PutI32(header.data() + 516, 2);
  std::vector<std::uint8_t> dir(2 * 280, 0);
  std::memcpy(dir.data(), "big.bin", 7);
  PutI32(dir.data() + 256, 532);
  PutI32(dir.data() + 260, static_cast<std::int32_t>(memberSize));
  std::memcpy(dir.data() + 280, "small.txt", 9);
  PutI32(dir.data() + 280 + 256, static_cast<std::int32_t>(532 + memberSize));
  PutI32(dir.data() + 280 + 260, 16);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()), 532);
  }
  {
    std::vector<char> chunk(1 << 20, 'x');
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (std::int64_t done = 0; done < memberSize + 16;) {
      const auto n = static_cast<std::streamsize>(std::min<std::int64_t>(memberSize + 16 - done, chunk.size()));
      out.write(chunk.data(), n);
      done += n;
    }
    out.write(reinterpret_cast<const char*>(dir.data()), static_cast<std::streamsize>(dir.size()));
  }
}

struct Folder {
  Folder() {
    path = fs::temp_directory_path() / ("k2bench-" + std::to_string(::getpid()));
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  fs::path path;
};

// Replacing the small member rewrites the whole archive, the 200 MiB member included.
void BM_ReplaceBesideA200MiBMember(benchmark::State& state) {
  Folder folder;
  const fs::path archive = folder.path / "big.slf";
  const fs::path replacement = folder.path / "small.txt";
  WriteArchive(archive, kMember);
  WriteFileOf(replacement, 100);
  const double before = PeakRssMiB();
  for (auto _ : state) {
    base::Status st = slf::ReplaceInSlf("small.txt", replacement, archive);
    if (!st) state.SkipWithError(st.Describe().c_str());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(archive)));
  state.counters["peak_rss_MiB"] = PeakRssMiB();
  state.counters["rss_growth_MiB"] = PeakRssMiB() - before;
}
BENCHMARK(BM_ReplaceBesideA200MiBMember)->Unit(benchmark::kMillisecond)->Iterations(5);

// Adding a 200 MiB file to a small archive, in place.
void BM_AddA200MiBFile(benchmark::State& state) {
  Folder folder;
  const fs::path archive = folder.path / "small.slf";
  const fs::path source = folder.path / "big.bin";
  WriteFileOf(source, kMember);
  const double before = PeakRssMiB();
  for (auto _ : state) {
    state.PauseTiming();
    WriteArchive(archive, 1000);
    state.ResumeTiming();
    const base::Status r = slf::AddFileToSlf(archive, "big.bin", source);
    if (!r.ok()) state.SkipWithError(r.Describe().c_str());
  }
  state.SetBytesProcessed(state.iterations() * kMember);
  state.counters["peak_rss_MiB"] = PeakRssMiB();
  state.counters["rss_growth_MiB"] = PeakRssMiB() - before;
}
BENCHMARK(BM_AddA200MiBFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
