#include "slf/extract.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include "base/path.h"
#include "base/replace.h"
#include "base/work_file.h"
#include "base/text.h"
#include "slf/names.h"

namespace fs = std::filesystem;

namespace slf {

namespace {

base::Status Refuse(const fs::path& path, base::Reason why) {
  return base::Status::Fail(base::ErrorKind::InvalidArgument, why).In(path);
}

// What may stand where a member is to be written: nothing, or an ordinary file. status is
// the target's own (links not followed).
base::Status CheckTarget(const fs::path& target, const fs::file_status& status) {
  // A link could lead the member out of the chosen folder.
  if (fs::is_symlink(status)) return Refuse(target, base::Reason::LinkInTheWay);
  if (fs::is_directory(status)) return Refuse(target, base::Reason::FolderInTheWay);
  return base::Status::Ok();
}

fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// A member written aside, waiting to be flushed and put in place.
struct Aside {
  std::unique_ptr<base::WorkFile> work;
  bool replaces = false;  // a file stood at the target: it gives its permissions
};

base::Status WriteAside(Archive& archive, const ExtractJob& job, Aside& aside) {
  if (base::Status st = archive.CheckRange(job.entry); !st) return st;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(job.target, ec);
  if (base::Status st = CheckTarget(job.target, status); !st) return st;
  aside.replaces = fs::exists(status);
  if (aside.replaces) {
    // As any replacement: a file the user marked read-only stays as it is.
    auto readOnly = base::IsReadOnly(job.target);
    if (!readOnly) return readOnly.status();
    if (*readOnly) return base::Status::Fail(base::ErrorKind::ReadOnly).In(job.target);
  }
  aside.work = std::make_unique<base::WorkFile>();
  const auto access = aside.replaces ? base::WorkFile::Access::Private : base::WorkFile::Access::Ordinary;
  if (base::Status st = aside.work->Create(job.target, access); !st) return st;
  // A large member goes to disk as it is written; small ones wait for the batch's flush,
  // which writes them together.
  aside.work->file().WriteBackAsItGoes();
  return CopyMember(archive, job.entry, aside.work->file());
}

}  // namespace

// The game lives on Windows, so what Windows cannot hold (or would quietly change: a
// trailing dot or space, a device name with any extension) is refused on every system,
// and "." and ".." never leave the folder they are in. A stranger's archive must not
// plant a journal or a work file of our own beside an archive either.
bool IsSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || IsReservedFileName(name)) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  if (name.back() == ' ' || name.back() == '.') return false;
  std::string stem = base::FoldCp1251(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static constexpr std::string_view kDevices[] = {"con", "prn", "aux", "nul"};
  if (std::find(std::begin(kDevices), std::end(kDevices), stem) != std::end(kDevices)) return false;
  if (stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' && stem[3] <= '9')
    return false;
  return true;
}

std::optional<std::vector<std::string>> OutputNames(std::string_view memberName, bool keepFolders) {
  std::vector<std::string> parts;
  if (!keepFolders) {
    parts.emplace_back(base::BareName(memberName, base::Separators::Path));
  } else {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= memberName.size(); ++i) {
      if (i == memberName.size() || base::IsSeparator(memberName[i], base::Separators::Path)) {
        parts.emplace_back(memberName.substr(start, i - start));
        start = i + 1;
      }
    }
  }
  for (const std::string& p : parts) {
    if (!IsSafeFileName(p)) return std::nullopt;
  }
  return parts;
}

base::Status CopyMember(Archive& archive, const EntryView& entry, base::File& out) {
  return archive.ReadMember(entry, [&](std::int64_t done, std::span<const std::uint8_t> chunk) {
    return out.WriteAt(done, chunk.data(), chunk.size());
  });
}

base::Status MakeFolders(const fs::path& root, const std::vector<fs::path>& folders, fs::path& folder,
                         std::vector<fs::path>* made) {
  folder = root;
  for (const fs::path& part : folders) {
    folder /= part;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(folder, ec);
    if (fs::is_symlink(st)) return Refuse(folder, base::Reason::LinkInTheWay);
    if (fs::exists(st)) {
      if (!fs::is_directory(st)) return Refuse(folder, base::Reason::FileInTheWay);
      continue;
    }
    if (!fs::create_directory(folder, ec) && ec) return Refuse(folder, base::Reason::None).System(base::ErrorOf(ec));
    if (made) made->push_back(folder);
  }
  return base::Status::Ok();
}

base::Status ExtractMember(Archive& archive, const EntryView& entry, const fs::path& target) {
  if (base::Status st = archive.CheckRange(entry); !st) return st;
  std::error_code ec;
  if (base::Status st = CheckTarget(target, fs::symlink_status(target, ec)); !st) return st;
  return base::WriteFileWhole(target, [&](base::File& out) { return CopyMember(archive, entry, out); });
}

// The jobs go in batches of as many files as may stay open at once (an unnamed file lives
// only as long as its descriptor), each written aside, flushed and placed before the next
// begins; seen from outside that is the same as one batch, since the placing keeps list
// order and a failure keeps exactly the jobs before it.
ExtractOutcome ExtractMembers(Archive& archive, const std::vector<ExtractJob>& jobs,
                              const std::function<bool(std::size_t done, std::size_t total)>& progress) {
  ExtractOutcome outcome;
  const std::size_t batchSize = base::OpenFilesBudget();
  for (std::size_t first = 0; first < jobs.size();) {
    const std::size_t end = std::min(jobs.size(), first + batchSize);
    std::vector<Aside> batch;
    batch.reserve(end - first);
    // The first job that is not to be placed, and why.
    base::Status failure;
    for (std::size_t i = first; i < end; ++i) {
      Aside aside;
      if (base::Status st = WriteAside(archive, jobs[i], aside); !st) {
        failure = st;
        break;
      }
      batch.push_back(std::move(aside));
      if (progress && !progress(i + 1, jobs.size())) {
        outcome.cancelled = true;
        failure = base::Status::Fail(base::ErrorKind::Cancelled).In(archive.path());
        break;
      }
    }
    // Every file of the batch is on disk before the first of them takes its name.
    std::vector<base::File*> files;
    files.reserve(batch.size());
    for (Aside& aside : batch) files.push_back(&aside.work->file());
    std::size_t flushed = 0;
    // A few files are flushed on their own, so that they never wait for what other
    // programs left unwritten; many at once cost less as one flush of the file system.
    const base::Status synced = jobs.size() < base::kFlushEachBelow ? base::File::SyncEach(files, &flushed)
                                                                    : base::File::SyncAll(files, &flushed);
    if (base::Status st = synced; !st) {
      failure = st;
      outcome.cancelled = false;
    }
    std::set<fs::path> folders;
    for (std::size_t i = 0; i < flushed; ++i) {
      Aside& aside = batch[i];
      const fs::path& target = jobs[first + i].target;
      base::Status st = aside.replaces ? aside.work->CopyPermissionsFrom(target) : base::Status::Ok();
      if (st) st = aside.work->Place(target, base::WorkFile::AfterPlace::KeepOpen);
      if (!st) {
        failure = st;
        outcome.cancelled = false;
        break;
      }
      folders.insert(FolderOf(target));
      ++outcome.placed;
    }
    // The names are in place and cannot be taken back; a folder that will not flush leaves
    // them as durable as the system makes them, as after any replacement.
    for (const fs::path& folder : folders) (void)base::SyncFolder(folder);
    // Closed newest first, which costs the C library nothing; the work files that were
    // not placed go with them.
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) it->work->Discard();
    if (!failure) {
      outcome.status = failure;
      return outcome;
    }
    first = end;
  }
  return outcome;
}

std::optional<std::vector<PlannedExtraction>> PlanExtraction(const Archive& archive,
                                                             const std::vector<std::size_t>& indexes, bool keepFolders,
                                                             std::size_t* unsafe) {
  std::vector<PlannedExtraction> plans;
  plans.reserve(indexes.size());
  // Each place below the folder, folded, with the spelling it was first given: "A\x" and
  // "a\X" are one file to Windows, and so they are here too.
  std::map<std::string, std::string> spelled;
  for (std::size_t index : indexes) {
    std::optional<std::vector<std::string>> parts = OutputNames(archive.Entry(index).name(), keepFolders);
    if (!parts) {
      if (unsafe) *unsafe = index;
      return std::nullopt;
    }
    std::string folded;
    for (std::string& part : *parts) {
      folded += base::FoldCp1251(part);
      part = spelled.try_emplace(folded, part).first->second;
      folded += '\\';  // never inside a safe name
    }
    PlannedExtraction plan{index, {}, base::PathFromUtf8(base::Cp1251ToUtf8(parts->back()))};
    for (std::size_t k = 0; k + 1 < parts->size(); ++k)
      plan.folders.push_back(base::PathFromUtf8(base::Cp1251ToUtf8((*parts)[k])));
    plans.push_back(std::move(plan));
  }
  return plans;
}

std::vector<ExtractJob> PrepareFolders(const Archive& archive, const std::vector<PlannedExtraction>& plans,
                                       const fs::path& root, base::Status& folderFailure, std::vector<fs::path>* made) {
  std::vector<ExtractJob> jobs;
  folderFailure = base::Status::Ok();
  for (const PlannedExtraction& plan : plans) {
    fs::path folder;
    if (base::Status st = MakeFolders(root, plan.folders, folder, made); !st.ok()) {
      folderFailure = st;
      break;
    }
    jobs.push_back({archive.Entry(plan.index), folder / plan.file});
  }
  return jobs;
}

namespace {

// Two plans that go to one file, by their positions in the plan list.
struct Collision {
  std::size_t earlier;
  std::size_t later;
  fs::path place;  // below the folder
};

// Each plan that goes where an earlier one went, paired with the last of those.
std::vector<Collision> Collisions(const std::vector<PlannedExtraction>& plans) {
  std::vector<Collision> pairs;
  std::map<fs::path, std::size_t> last;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    fs::path place;
    for (const fs::path& folder : plans[i].folders) place /= folder;
    place /= plans[i].file;
    const auto [it, first] = last.try_emplace(place, i);
    if (first) continue;
    pairs.push_back({it->second, i, std::move(place)});
    it->second = i;
  }
  return pairs;
}

// The plan's rule refused the member at index: reason says which rule.
base::Status RefusedAt(const Archive& archive, std::size_t index, base::Reason reason) {
  return base::Status::Fail(base::ErrorKind::InvalidArgument, reason)
      .In(archive.path())
      .Member(archive.Entry(index).name());
}

}  // namespace

ExtractionResult Extract(Archive& archive, const ExtractionPlan& plan,
                         const std::function<bool(std::size_t done, std::size_t total)>& progress) {
  ExtractionResult result;
  for (std::size_t index : plan.members) {
    if (index >= archive.EntryCount()) {
      result.status = base::Status::Fail(base::ErrorKind::OutOfRange, base::Reason::ProgramFault).In(archive.path());
      return result;
    }
    if (base::Status st = archive.CheckRange(archive.Entry(index)); !st) {
      result.status = std::move(st).In(archive.path());
      return result;
    }
  }

  std::size_t unsafe = 0;
  std::optional<std::vector<PlannedExtraction>> plans =
      PlanExtraction(archive, plan.members, plan.keepFolders, &unsafe);
  base::Status stop;  // what ends the run after the members before it are written
  if (!plans) {
    result.unsafe = unsafe;
    if (plan.unsafeName == UnsafeNameRule::RefuseRun) {
      result.refusal = ExtractionResult::Refusal::UnsafeName;
      result.status = RefusedAt(archive, unsafe, base::Reason::UnsafeName);
      return result;
    }
    const std::vector<std::size_t> before(plan.members.begin(),
                                          std::find(plan.members.begin(), plan.members.end(), unsafe));
    plans = PlanExtraction(archive, before, plan.keepFolders);
    stop = RefusedAt(archive, unsafe, base::Reason::UnsafeName);
  }
  const std::vector<Collision> collisions = Collisions(*plans);
  const auto named = [&](const Collision& c) {
    return SameFile{(*plans)[c.earlier].index, (*plans)[c.later].index, plan.folder / c.place};
  };
  if (!collisions.empty() && plan.sameFile == SameFileRule::RefuseRun) {
    result.refusal = ExtractionResult::Refusal::SameFile;
    result.status = RefusedAt(archive, (*plans)[collisions.front().later].index, base::Reason::SameFileAsEarlier);
    for (const Collision& c : collisions) result.sameFile.push_back(named(c));
    return result;
  }

  // No member is written over the archive it comes from, whatever path leads there.
  const fs::path source[] = {archive.path()};
  for (const PlannedExtraction& p : *plans) {
    fs::path target = plan.folder;
    for (const fs::path& part : p.folders) target /= part;
    if (base::Status st = base::NotOverAnInput(target / p.file, source); !st) {
      result.status = std::move(st).Member(archive.Entry(p.index).name());
      return result;
    }
  }

  // Every folder made here, outermost first: the files are flushed in their folders, and a
  // folder made for them is flushed in the one that holds it, or a power cut could lose it
  // with everything below.
  std::vector<fs::path> made;
  std::error_code ec;
  if (!fs::is_directory(plan.folder, ec)) {
    for (fs::path level = plan.folder; !level.empty() && !fs::exists(fs::symlink_status(level, ec));
         level = level.parent_path())
      made.insert(made.begin(), level);
    fs::create_directories(plan.folder, ec);
    if (ec) {
      // A plain file in the way is named itself, not the folder that could not be made below it.
      result.status = ec == std::errc::not_a_directory || ec == std::errc::no_such_file_or_directory
                          ? base::FolderFailure(plan.folder, base::ErrorKind::OpenFailed, base::ErrorOf(ec))
                          : base::Status::Fail(base::ErrorKind::OpenFailed).In(plan.folder).System(base::ErrorOf(ec));
      return result;
    }
  }
  base::Status folderFailure;
  const std::vector<ExtractJob> jobs = PrepareFolders(archive, *plans, plan.folder, folderFailure, &made);
  // What a killed extraction left beside its targets, unless another run is writing it.
  std::set<fs::path> folders;
  for (const ExtractJob& job : jobs) folders.insert(job.target.parent_path());
  for (const fs::path& folder : folders) base::RemoveUnheldWorkFiles(folder);
  const ExtractOutcome outcome = ExtractMembers(archive, jobs, progress);
  // As with the files' own folders, a flush that fails leaves the names as durable as the
  // system makes them.
  std::set<fs::path> holders;
  for (const fs::path& folder : made) holders.insert(FolderOf(folder));
  for (const fs::path& holder : holders) (void)base::SyncFolder(holder);

  std::set<fs::path> seen;
  for (std::size_t i = 0; i < outcome.placed; ++i) {
    if (seen.insert(jobs[i].target).second) result.written.push_back(jobs[i].target);
  }
  // Jobs and plans share their positions: a pair happened when its later plan was placed.
  for (const Collision& c : collisions) {
    if (c.later < outcome.placed) result.sameFile.push_back(named(c));
  }
  result.cancelled = outcome.cancelled;
  if (!outcome.status.ok()) {
    result.status = outcome.status;
  } else if (!folderFailure.ok()) {
    result.status = folderFailure;
  } else if (!stop.ok()) {
    result.status = stop;
    result.refusal = ExtractionResult::Refusal::UnsafeName;
  }
  return result;
}

}  // namespace slf
