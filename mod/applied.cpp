/*
 * Keeps one text file of noted mods, shared by the game folders that use the same store. A call
 * turns gameDir into a key, loads the whole list, then filters it or changes it in memory; a
 * changed list is written back whole. Folder key and digest together identify an entry, so entries
 * of other folders go through a rewrite with their fields unchanged.
 */
#include "mod/applied.h"

#include <chrono>
#include <charconv>

#include "base/path.h"
#include "base/replace.h"
#include "base/text.h"

namespace mod {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMostListBytes = std::int64_t{16} << 20;

// Control codes and tabs would break the line apart; shown as spaces.
std::string OneField(std::string text) {
  for (char& c : text) {
    // The cast matters where char is signed: a UTF-8 byte such as 0xD0 would be negative there,
    // count as below 0x20 and be blanked.
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

base::Result<std::vector<Applied>> ReadAll(const base::BackupStore& store) {
  std::vector<Applied> all;
  std::error_code ec;
  const fs::path list = AppliedList(store);
  // No file yet means an empty list, not a failure, so the first NoteApplied can start one.
  if (!fs::exists(list, ec)) return all;
  auto bytes = base::ReadFileWhole(list, kMostListBytes);
  if (!bytes) return bytes.status();
  std::size_t start = 0;
  while (start < bytes->size()) {
    std::size_t end = bytes->find('\n', start);
    if (end == std::string::npos) end = bytes->size();
    const std::string_view line(bytes->data() + start, end - start);
    start = end + 1;
    std::vector<std::string> f;
    std::size_t from = 0;
    // i runs one past the last character so that the final field is closed too: "a<TAB>b" gives
    // two fields, an empty line gives one empty field.
    for (std::size_t i = 0; i <= line.size(); ++i) {
      if (i == line.size() || line[i] == '\t') {
        f.emplace_back(line.substr(from, i - from));
        from = i + 1;
      }
    }
    // A line that is not one of ours (cut short by a crash) is passed over.
    if (f.size() != 6) continue;
    Applied a;
    if (std::from_chars(f[0].data(), f[0].data() + f[0].size(), a.seconds).ec != std::errc()) continue;
    a.gameUtf8 = f[1], a.digestHex = f[2], a.titleUtf8 = f[3], a.authorUtf8 = f[4], a.fileUtf8 = f[5];
    all.push_back(std::move(a));
  }
  return all;
}

// Nothing is escaped here, so no field may hold a tab or newline. Texts must have gone through
// OneField or come from ReadAll.
base::Status WriteAll(const base::BackupStore& store, const std::vector<Applied>& all) {
  std::string text;
  for (const Applied& a : all) {
    text += std::to_string(a.seconds) + '\t' + a.gameUtf8 + '\t' + a.digestHex + '\t' + a.titleUtf8 + '\t' +
            a.authorUtf8 + '\t' + a.fileUtf8 + '\n';
  }
  std::error_code ec;
  fs::create_directories(AppliedList(store).parent_path(), ec);
  return base::WriteFileWhole(AppliedList(store),
                              std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

base::Result<std::string> GameKey(const fs::path& gameDir) {
  auto game = base::CanonicalArchivePath(gameDir);
  if (!game) return game.status();
  // Cleaned the same way as the stored fields, or a folder with a control code in its name would
  // not match its own line.
  return OneField(base::PathToUtf8(*game));
}

}  // namespace

fs::path AppliedList(const base::BackupStore& store) {
  fs::path list = store.folder();
  // += appends without a separator: "data/store" becomes "data/store.mods", beside the folder and
  // not inside it.
  list += ".mods";
  return list;
}

base::Result<std::vector<Applied>> ListApplied(const base::BackupStore& store, const fs::path& gameDir) {
  auto game = GameKey(gameDir);
  if (!game) return game.status();
  auto all = ReadAll(store);
  if (!all) return all.status();
  std::vector<Applied> mine;
  // New entries are appended, so walking backwards gives the newest first.
  for (auto it = all->rbegin(); it != all->rend(); ++it) {
    if (it->gameUtf8 == *game) mine.push_back(*it);
  }
  return mine;
}

base::Status NoteApplied(const base::BackupStore& store, const fs::path& gameDir, const base::Digest& digest,
                         const Mod& mod, const fs::path& file) {
  auto game = GameKey(gameDir);
  if (!game) return game.status();
  auto all = ReadAll(store);
  if (!all) return all.status();
  const std::string hex = base::DigestToHex(digest);
  for (const Applied& a : *all) {
    if (a.gameUtf8 == *game && a.digestHex == hex) return base::Status::Ok();
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(file, ec);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  all->push_back({seconds, *game, hex, OneField(base::Cp1251ToUtf8(mod.titleCp1251)),
                  OneField(base::Cp1251ToUtf8(mod.authorCp1251)), OneField(base::PathToUtf8(ec ? file : absolute))});
  return WriteAll(store, *all);
}

base::Status ForgetApplied(const base::BackupStore& store, const fs::path& gameDir, const base::Digest& digest) {
  auto game = GameKey(gameDir);
  if (!game) return game.status();
  auto all = ReadAll(store);
  if (!all) return all.status();
  const std::string hex = base::DigestToHex(digest);
  const auto before = all->size();
  std::erase_if(*all, [&](const Applied& a) { return a.gameUtf8 == *game && a.digestHex == hex; });
  // Nothing matched, so the file is left unwritten and the call still succeeds.
  if (all->size() == before) return base::Status::Ok();
  return WriteAll(store, *all);
}

}  // namespace mod
