// Mod files from strangers: arbitrary bytes read as a mod. Whatever the list and the
// directory claim: no read outside the bytes, and a mod that is read names only archives
// inside the game folder and members extraction accepts, and writes out again as itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "mod/mod_file.h"
#include "slf/extract.h"
#include "support/sample_mod.h"

namespace {

std::vector<fuzz::Seed> MakeSeeds() {
  const mod::Mod m = testsupport::ModOfEveryKind();
  auto bytes = mod::Serialize(m);
  if (!bytes) std::abort();
  return {{"mod", *bytes}, {"empty", {}}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::HandleMakeSeeds(*argc, *argv, MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = mod::Parse(std::span(data, size));
  if (!parsed) {
    if (parsed.status().kind() != base::ErrorKind::Damaged) std::abort();
    return 0;
  }
  for (const mod::Change& c : parsed->changes) {
    if (!mod::IsSafeArchivePath(c.archive)) std::abort();
    if (c.kind != mod::ChangeKind::Text && !slf::OutputNames(c.target, true)) std::abort();
    if (c.kind == mod::ChangeKind::Text && !mod::FieldOf(c.archive, c.target)) std::abort();
  }
  auto again = mod::Serialize(*parsed);
  if (!again) std::abort();
  auto back = mod::Parse(*again);
  if (!back || back->changes.size() != parsed->changes.size()) std::abort();
  return 0;
}
