// k2tool backup ... and --backup: the originals kept before archives are changed.

#include <iostream>
#include <string>
#include <vector>

#include "base/backup.h"
#include "cli/commands.h"
#include "cli/support.h"
#include "say/detail.h"
#include "slf/backup.h"

namespace fs = std::filesystem;

namespace cli {

// On failure this has already called Fail with the caller's sentence, so callers only return
// kFailed and don't report again.
std::optional<base::BackupStore> Store(std::string_view sentence) {
  auto folder = base::DefaultBackupStore();
  if (!folder) {
    Fail(sentence, folder.status());
    return std::nullopt;
  }
  return base::BackupStore(*folder);
}

int KeepBackup(const std::string& archive) {
  auto store = Store(say::kCannotBackUp);
  if (!store) return kFailed;
  // The outcome is judged by the status alone; what KeepOriginal returns on success is not used or
  // printed.
  auto kept = slf::KeepOriginal(*store, PathArg(archive));
  if (!kept) return Fail(say::kCannotBackUp, kept.status());
  return kDone;
}

// With no archives named, everything in the store is listed; otherwise one lookup per name, in the
// order given, so a name given twice is shown twice.
int BackupList(const std::vector<std::string>& archives) {
  auto store = Store(say::kCannotReadBackups);
  if (!store) return kFailed;
  std::vector<base::Backup> shown;
  if (archives.empty()) {
    auto all = store->List();
    if (!all) return Fail(say::kCannotReadBackups, all.status());
    shown = std::move(*all);
  } else {
    for (const std::string& archive : archives) {
      auto found = store->Find(PathArg(archive));
      if (!found) return Fail(say::kCannotReadBackups, found.status());
      // Two layers: a failed lookup ended the command above, while an empty result means no backup
      // is kept. That archive is skipped silently and the exit status is still kDone, unlike in
      // BackupRestore.
      if (*found) shown.push_back(std::move(**found));
    }
  }
  std::string out;
  for (const base::Backup& b : shown)
    out += ShowPath(b.archive) + '\t' + ShowPath(b.copy) + '\t' + std::to_string(b.bytes) + '\n';
  std::cout << out;
  return kDone;
}

int BackupRestore(const std::vector<std::string>& archives) {
  auto store = Store(say::kCannotRestore);
  if (!store) return kFailed;
  // Every archive named must have its original before any is put back.
  for (const std::string& archive : archives) {
    // Only a check: the backup found is dropped, and RestoreOriginals gets the store and the
    // paths.
    auto found = store->Find(PathArg(archive));
    if (!found) return Fail(say::kCannotReadBackups, found.status());
    if (!*found) return Fail(say::kNoBackup, archive);
  }
  std::vector<fs::path> paths;
  for (const std::string& archive : archives) paths.push_back(PathArg(archive));
  const slf::CommitResult restored = slf::RestoreOriginals(*store, paths);
  // A failure can leave some archives already restored, so the message carries the paths in
  // restored.done along with the status.
  if (!restored.ok()) {
    std::vector<std::string> done;
    for (const fs::path& path : restored.done) done.push_back(ShowPath(path));
    return Fail(say::WithDone(say::kCannotRestore, done), restored.status);
  }
  return kDone;
}

}  // namespace cli
