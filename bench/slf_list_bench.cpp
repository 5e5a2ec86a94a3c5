// Opening and listing an archive of many members: the directory is read in one piece and
// its entries are looked at where they lie, so the heap sees a handful of allocations per
// listing whatever the count. "allocations" is the number per listing.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "base/endian.h"
#include "slf/archive.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Counting every allocation of the process; the deletes match the malloc underneath.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;

// count members of 16 bytes each, named "FOLDER\member-<i>.sti".
fs::path WriteArchive(int count) {
  const fs::path path = fs::temp_directory_path() / ("k2-list-bench-" + std::to_string(count) + ".slf");
  std::vector<std::uint8_t> bytes(532 + std::size_t(count) * (16 + 280), 0);
  base::WriteI32(bytes.data() + 512, count);
  base::WriteI32(bytes.data() + 516, count);
  std::uint8_t* dir = bytes.data() + 532 + std::size_t(count) * 16;
  for (int i = 0; i < count; ++i) {
    const std::string name = "FOLDER\\member-" + std::to_string(i) + ".sti";
    std::memcpy(dir + std::size_t(i) * 280, name.data(), name.size());
    base::WriteI32(dir + std::size_t(i) * 280 + 256, 532 + 16 * i);
    base::WriteI32(dir + std::size_t(i) * 280 + 260, 16);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

void BM_OpenAndListNames(benchmark::State& state) {
  const fs::path path = WriteArchive(static_cast<int>(state.range(0)));
  long before = 0;
  std::size_t total = 0;
  for (auto _ : state) {
    before = allocations.load();
    auto archive = slf::Archive::Open(path);
    if (!archive) {
      state.SkipWithError(archive.status().Describe().c_str());
      break;
    }
    for (std::size_t i = 0; i < archive->EntryCount(); ++i) total += archive->Entry(i).name().size();
    benchmark::DoNotOptimize(archive->Find("folder\\MEMBER-0.STI"));
    state.counters["allocations"] = static_cast<double>(allocations.load() - before);
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  fs::remove(path);
}
BENCHMARK(BM_OpenAndListNames)->Arg(2000)->Arg(20000);

}  // namespace
