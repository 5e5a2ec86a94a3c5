/*
 * Converts paths to and from UTF-8, finds the real file behind a game-relative name, and refuses
 * an output that would stand in for a game file. ResolveGamePath walks the name part by part
 * through MatchComponent until one is missing. NotOverAGameFile compares names with the same case
 * rule as that lookup, so the two agree on what counts as one name.
 */
#include "base/path.h"

#include <system_error>
#include <vector>

#include "base/replace.h"
#include "base/system.h"
#include "base/text.h"

namespace base {
namespace fs = std::filesystem;

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
  const auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

namespace {

// Two file names that a Russian user would call the same regardless of case.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  // Case is ignored only when both names fit CP1251; otherwise they must be equal byte for byte.
  const auto ca = Utf8ToCp1251(a);
  const auto cb = Utf8ToCp1251(b);
  if (ca && cb) return EqualsIgnoreCaseCp1251(*ca, *cb);
  return a == b;
}

fs::path MatchComponent(const fs::path& dir, const std::string& componentUtf8) {
  const fs::path exact = dir / PathFromUtf8(componentUtf8);
  std::error_code ec;
  // The link itself is checked, not its target, so a dangling link with the exact name still wins
  // over a case variant.
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  // The directory listing decides; the smallest of several matches keeps the choice stable.
  std::string best;
  bool found = false;
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = PathToUtf8(it->path().filename());
    if (SameNameIgnoringCase(name, componentUtf8) && (!found || name < best)) {
      best = name;
      found = true;
    }
  }
  return found ? dir / PathFromUtf8(best) : exact;
}

}  // namespace

std::filesystem::path ResolveGamePath(const std::filesystem::path& gameDir, std::string_view relative) {
  std::string root = PathToUtf8(gameDir);
  // A registry value may end in "\". The separator of a drive's root stays: "C:" alone
  // would name the drive's current folder, not its root.
  while (root.size() > 1 && (root.back() == '\\' || root.back() == '/') && !os::IsDriveRoot(root)) root.pop_back();
  fs::path cur = root.empty() ? os::RootWithoutFolder(relative.empty()) : PathFromUtf8(root);
  std::size_t start = 0;
  bool matching = true;
  // Empty parts are skipped: "\Data\x" splits at 0 and 5 into "", "Data" and "x", then start
  // becomes 8, past the size of 7, and the loop ends.
  while (start <= relative.size()) {
    std::size_t end = relative.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string component(relative.substr(start, end - start));
    if (!component.empty()) {
      if (matching) {
        const fs::path next = MatchComponent(cur, component);
        std::error_code ec;
        // Below a missing part nothing can be listed, so the remaining parts are appended as
        // written.
        matching = fs::exists(next, ec);
        cur = next;
      } else {
        cur /= PathFromUtf8(component);
      }
    }
    start = end + 1;
  }
  return cur;
}

Status NotOverAGameFile(const fs::path& output, std::span<const fs::path> gameFiles) {
  if (Status st = NotOverAnInput(output, gameFiles); !st) return st;
  const std::string name = PathToUtf8(output.filename());
  for (const fs::path& file : gameFiles) {
    if (!SameNameIgnoringCase(name, PathToUtf8(file.filename()))) continue;
    std::error_code ec;
    // Compares the folders themselves, so two spellings of one folder match; an error counts as no
    // match.
    if (fs::equivalent(FolderOf(output), FolderOf(file), ec))
      return Status::Fail(ErrorKind::InvalidArgument, Reason::OutputIsInput).In(file);
  }
  return Status::Ok();
}

}  // namespace base
