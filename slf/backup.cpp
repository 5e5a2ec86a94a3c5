#include "slf/backup.h"

#include <chrono>
#include <optional>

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

base::Status RestoreOriginal(const base::BackupStore& store, const fs::path& archive,
                             const base::CopyProgress& progress) {
  auto found = store.Find(archive);
  if (!found) return found.status();
  if (!*found)
    return base::Status::Fail(base::ErrorKind::NotFound, base::Reason::NoBackup).In(archive);
  const base::Backup& backup = **found;

  // The writer's open rolls back an interrupted add first, so that no journal of the
  // archive being replaced is left to be applied to its original later. An archive that
  // cannot be read as one is still locked, and replaced.
  std::optional<Archive> opened;
  base::FileLock lock;
  if (auto a = Archive::Open(archive, Access::Rebuild)) {
    opened.emplace(std::move(*a));
  } else if (a.status().kind() == base::ErrorKind::Damaged) {
    auto held = base::FileLock::Acquire(archive, base::LockMode::Exclusive,
                                        std::chrono::steady_clock::now() + base::kLockWait);
    if (!held) return held.status();
    lock = std::move(*held);
  } else {
    return a.status();
  }

  base::File copy;
  if (base::Status st = copy.Open(backup.copy, "rb"); !st) return st;
  base::Replacement out;
  if (base::Status st = out.Begin(archive); !st) return st;
  out.file().WriteBackAsItGoes();
  if (base::Status st = base::CopyWholeFile(copy, out.file(), progress); !st) return st;
  (void)copy.Close();
  // As in a rebuild: the archive stays locked until its successor is in place, except
  // where an open file cannot be renamed over.
  if (!base::OpenFilesCanBeReplaced()) {
    if (opened) (void)opened->Close();
    lock.Release();
  }
  return out.Commit();
}

}  // namespace slf
