#pragma once
// What the fuzz targets share: a scratch folder of the process's own for the files a target
// writes, and the --make-seeds mode in which a target writes its seed corpus and ends.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// Failing to write the harness's own files is no finding: say so and stop.
[[noreturn]] inline void Die(const std::string& what) {
  std::fprintf(stderr, "fuzz harness: %s\n", what.c_str());
  std::exit(2);
}

// Below $TMPDIR (the fuzz script points it at memory, where the flushes are cheap).
inline const std::filesystem::path& Scratch() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path p = std::filesystem::temp_directory_path() / ("k2fuzz-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(p, ec);
    std::filesystem::create_directories(p, ec);
    if (ec) Die("cannot make " + p.string() + ": " + ec.message());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Scratch(), ignored);
    });
    return p;
  }();
  return dir;
}

inline void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f) Die("cannot write " + path.string());
}

inline Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) Die("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The seed files a target starts from, by name.
struct Seed {
  std::string name;
  Bytes bytes;
};

// With "--make-seeds DIR" among the arguments, writes the seeds into DIR and ends the
// process; otherwise returns, and libFuzzer goes on with the arguments as they are.
template <class MakeSeeds>
void HandleMakeSeeds(int argc, char** argv, MakeSeeds make) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--make-seeds") != 0) continue;
    const std::filesystem::path dir = argv[i + 1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) Die("cannot make " + dir.string() + ": " + ec.message());
    const std::vector<Seed> seeds = make();
    for (const Seed& seed : seeds) WriteBytes(dir / seed.name, seed.bytes);
    std::printf("%zu seeds in %s\n", seeds.size(), dir.string().c_str());
    std::exit(0);
  }
}

inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace fuzz
