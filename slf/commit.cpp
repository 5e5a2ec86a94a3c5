#include "slf/commit.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "base/backup.h"
#include "base/lock.h"
#include "base/replace.h"
#include "slf/backup.h"

namespace fs = std::filesystem;

namespace slf {

namespace {

// One archive of the change, from its lock to its rename.
struct Step {
  const NewArchive* asked = nullptr;
  fs::path target;  // the file itself, links followed
  std::string key;  // its canonical path as the store of originals keys it: the lock order
  bool exists = true;
  base::FileIdentity before;  // the file that was locked; none for one to be created
  std::optional<Archive> opened;
  base::FileLock lock;            // held instead when the archive cannot be opened as one
  base::Replacement replacement;  // over an existing archive
  base::WorkFile created;         // where there is none yet
};

// The canonical path of a file that may not exist: its folder's, and its own name.
base::Result<fs::path> CanonicalOrFolders(const fs::path& path, bool* exists) {
  std::error_code ec;
  *exists = fs::exists(path, ec);
  if (*exists) return base::CanonicalArchivePath(path);
  fs::path folder = fs::absolute(path, ec).parent_path();
  auto canonical = base::CanonicalArchivePath(folder);
  if (!canonical) return canonical.status();
  return *canonical / path.filename();
}

base::Status Lock(Step& step) {
  if (!step.exists) return base::Status::Ok();
  auto opened = Archive::Open(step.target, Access::Rebuild);
  if (opened) {
    step.before = opened->identity();
    step.opened.emplace(std::move(*opened));
    return base::Status::Ok();
  }
  if (opened.status().kind() != base::ErrorKind::Damaged) return opened.status();
  auto held = base::FileLock::Acquire(step.target, base::LockMode::Exclusive,
                                      std::chrono::steady_clock::now() + base::kLockWait);
  if (!held) return held.status();
  step.before = held->identity();
  step.lock = std::move(*held);
  return base::Status::Ok();
}

// Every disk must hold all of its new archives while the old ones are still there.
base::Status CheckRoom(const std::vector<std::unique_ptr<Step>>& steps) {
  struct Need {
    fs::path folder;
    std::int64_t bytes = 0;
  };
  std::map<std::uint64_t, Need> byDevice;
  for (const auto& step : steps) {
    const fs::path folder = step->target.parent_path().empty() ? fs::path(".") : step->target.parent_path();
    auto identity = base::IdentityOf(folder);
    if (!identity) return identity.status();
    Need& need = byDevice[identity->device];
    if (need.folder.empty()) need.folder = folder;
    need.bytes += std::max<std::int64_t>(step->asked->bytes, 0);
  }
  for (const auto& [device, need] : byDevice) {
    std::error_code ec;
    const fs::space_info space = fs::space(need.folder, ec);
    // A system that cannot tell its free space still says so when a write runs out of it.
    if (ec) continue;
    const auto available = static_cast<std::int64_t>(std::min<std::uintmax_t>(space.available, INT64_MAX));
    if (need.bytes > available) {
      return base::Status::Fail(base::ErrorKind::DiskFull, base::Reason::NotEnoughRoom)
          .In(need.folder)
          .With({need.bytes, available});
    }
  }
  return base::Status::Ok();
}

base::Status Write(Step& step) {
  base::File* out = nullptr;
  if (step.exists) {
    if (base::Status st = step.replacement.Begin(step.target); !st) return st;
    out = &step.replacement.file();
  } else {
    if (base::Status st = step.created.Create(step.target, base::WorkFile::Access::Ordinary); !st) return st;
    out = &step.created.file();
  }
  Archive* current = step.opened ? &*step.opened : nullptr;
  if (base::Status st = step.asked->write(current, *out); !st) return st;
  return out->Sync();
}

base::Status Rename(Step& step) {
  // As in a rebuild: the archive stays locked until its successor is in place, except
  // where an open file cannot be renamed over; there the rename checks that the file is
  // still the one that was locked.
  if (!base::OpenFilesCanBeReplaced()) {
    if (step.opened) (void)step.opened->Close();
    step.lock.Release();
  }
  if (step.exists) {
    if (base::Status st = step.replacement.Commit(); !st) return st;
  } else {
    if (base::Status st = step.created.Place(step.target); !st) return st;
    (void)base::SyncFolder(step.target.parent_path().empty() ? fs::path(".") : step.target.parent_path());
  }
  NoteRebuilt(step.before, step.target);
  return base::Status::Ok();
}

}  // namespace

CommitResult CommitArchives(const std::vector<NewArchive>& archives) {
  CommitResult result;
  std::vector<std::unique_ptr<Step>> steps;
  for (const NewArchive& asked : archives) {
    auto step = std::make_unique<Step>();
    step->asked = &asked;
    auto target = base::ResolveTarget(asked.archive);
    if (!target) return {target.status(), {}};
    step->target = *target;
    auto canonical = CanonicalOrFolders(step->target, &step->exists);
    if (!canonical) return {canonical.status(), {}};
    if (!step->exists && !asked.mayCreate) {
      return {base::Status::Fail(base::ErrorKind::OpenFailed).In(asked.archive).Errno(ENOENT), {}};
    }
    step->key = base::BackupKey(*canonical);
    steps.push_back(std::move(step));
  }
  std::sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a->key < b->key; });
  for (std::size_t i = 1; i < steps.size(); ++i) {
    if (steps[i]->key == steps[i - 1]->key) {
      return {
          base::Status::Fail(base::ErrorKind::InvalidArgument, base::Reason::ProgramFault).In(steps[i]->asked->archive),
          {}};
    }
  }

  for (auto& step : steps) {
    if (base::Status st = Lock(*step); !st) return {st, {}};
  }
  if (base::Status st = CheckRoom(steps); !st) return {st, {}};
  for (auto& step : steps) {
    if (base::Status st = Write(*step); !st) return {st, {}};
  }
  for (auto& step : steps) {
    if (base::Status st = Rename(*step); !st) {
      result.status = st;
      return result;
    }
    result.done.push_back(step->asked->archive);
  }
  return result;
}

}  // namespace slf
