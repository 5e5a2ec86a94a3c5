#include "slf/backup.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "base/lock.h"
#include "base/path.h"
#include "base/replace.h"
#include "slf/archive.h"

namespace fs = std::filesystem;

namespace slf {

base::Result<bool> KeepOriginal(const base::BackupStore& store, const fs::path& archive,
                                const base::CopyProgress& progress) {
  // Most changes find the original kept already, and need not open the archive for it.
  auto found = store.Find(archive);
  if (!found) return found.status();
  if (*found) return false;
  // The store is asked again under the shared lock: a writer that kept the original and
  // then changed the archive did so under the exclusive lock, so either its copy is found
  // now or the archive is still as it was.
  auto opened = Archive::Open(archive, Access::Read);
  if (!opened) return opened.status();
  return store.Keep(archive, opened->file(), progress);
}

void NoteRebuilt(const base::FileIdentity& before, const fs::path& archive) {
  auto folder = base::DefaultBackupStore();
  if (!folder) return;
  (void)base::BackupStore(*folder).Follow(before, archive);
}

CommitResult RestoreOriginals(const base::BackupStore& store, const std::vector<fs::path>& archives,
                              const base::CopyProgress& progress) {
  std::vector<base::Backup> backups;
  std::vector<fs::path> named;
  for (const fs::path& archive : archives) {
    auto found = store.Find(archive);
    if (!found) return {found.status(), {}};
    if (!*found) return {base::Status::Fail(base::ErrorKind::NotFound, base::Reason::NoBackup).In(archive), {}};
    const bool again =
        std::any_of(backups.begin(), backups.end(), [&](const base::Backup& b) { return b.copy == (*found)->copy; });
    if (again) continue;
    // The original is of the file last seen there; a file some other program put in its
    // place is not ours to overwrite with it.
    if ((*found)->identity) {
      std::error_code ec;
      if (fs::exists(archive, ec)) {
        auto now = base::IdentityOf(archive);
        if (!now) return {now.status(), {}};
        if (*now != *(*found)->identity)
          return {base::Status::Fail(base::ErrorKind::InvalidArgument, base::Reason::OtherFileThere).In(archive), {}};
      }
    }
    backups.push_back(std::move(**found));
    named.push_back(archive);
  }
  std::int64_t total = 0;
  for (const base::Backup& b : backups) total += b.bytes;
  std::int64_t before = 0;  // the bytes of the copies written so far
  std::vector<NewArchive> replacements;
  for (std::size_t i = 0; i < backups.size(); ++i) {
    const base::Backup& backup = backups[i];
    replacements.push_back({named[i], backup.bytes, true, [&](Archive*, base::File& out) -> base::Status {
                              base::File copy;
                              if (base::Status st = copy.Open(backup.copy, "rb"); !st) return st;
                              out.WriteBackAsItGoes();
                              const base::CopyProgress overall = [&](std::int64_t done, std::int64_t) {
                                return !progress || progress(before + done, total);
                              };
                              if (base::Status st = base::CopyWholeFile(copy, out, overall); !st) return st;
                              before += backup.bytes;
                              (void)copy.Close();  // read only: nothing to lose
                              return base::Status::Ok();
                            }});
  }
  return CommitArchives(replacements);
}

base::Status RestoreOriginal(const base::BackupStore& store, const fs::path& archive,
                             const base::CopyProgress& progress) {
  return RestoreOriginals(store, {archive}, progress).status;
}

}  // namespace slf
