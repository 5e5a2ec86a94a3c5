#include "base/replace.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "base/io_seam.h"
#include "base/lock.h"
#include "base/os_error.h"
#include "base/path.h"
#include "base/replace_parts.h"

namespace fs = std::filesystem;

namespace base {

namespace replace_parts {

Status SystemFailure(ErrorKind kind, const fs::path& path, SystemError error) {
  return Status::Fail(kind).In(path).System(error);
}

std::string RandomSuffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

}  // namespace replace_parts

fs::path FolderOf(const fs::path& path) {
  fs::path folder = path.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

using replace_parts::SystemFailure;

Status FolderFailure(const fs::path& folder, ErrorKind kind, SystemError error) {
  // The nearest part of the path that is there decides: a folder, and the one asked for is
  // missing; anything else stands where a folder was to be.
  for (fs::path part = folder; !part.empty(); part = part.parent_path()) {
    std::error_code ec;
    const fs::file_status st = fs::status(part, ec);
    if (st.type() != fs::file_type::not_found) {
      if (ec) break;
      if (st.type() != fs::file_type::directory) return Status::Fail(kind).In(part).Errno(ENOTDIR);
      if (part == folder) return SystemFailure(kind, folder, error);
      break;
    }
    if (part == part.parent_path()) break;
  }
  return Status::Fail(kind, Reason::NoSuchFolder).In(folder);
}

Result<fs::path> ResolveTarget(const fs::path& path) {
  fs::path current = path;
  // A loop of links must end somewhere; the systems themselves give up at about 40.
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(current, ec);
    if (st.type() == fs::file_type::not_found) return current;  // the open will say so
    if (ec) return SystemFailure(ErrorKind::OpenFailed, current, ErrorOf(ec));
    if (!fs::is_symlink(st)) return current;
    fs::path link = fs::read_symlink(current, ec);
    if (ec) return SystemFailure(ErrorKind::OpenFailed, current, ErrorOf(ec));
    current = link.is_absolute() ? link : current.parent_path() / link;
  }
  return SystemFailure(ErrorKind::OpenFailed, path, ErrnoError(ELOOP));
}

void WorkFile::Discard() {
  if (file_.IsOpen()) (void)file_.Close();
  if (named_.empty()) return;
  if (!RemoveFile(named_)) {
    // A second try covers a fault that hit only the first removal.
    std::error_code ec;
    fs::remove(named_, ec);
  }
  named_.clear();
}

Replacement::~Replacement() { Abandon(); }

Status Replacement::Begin(const fs::path& path) {
  Abandon();
  Result<fs::path> target = ResolveTarget(path);
  if (!target) return target.status();
  Result<bool> readOnly = IsReadOnly(*target);
  if (!readOnly) return readOnly.status();
  if (*readOnly) return Status::Fail(ErrorKind::ReadOnly).In(*target);
  if (Status created = work_.Create(*target, WorkFile::Access::Private); !created) return created;
  target_ = *target;
  state_.reset();
  if (auto state = StateOf(*target)) state_ = *state;
  pending_ = true;
  return Status::Ok();
}

Status Replacement::Commit() {
  if (!pending_) return Status::Fail(ErrorKind::InvalidArgument, Reason::ProgramFault);
  Status st = work_.file().Sync();
  if (st) st = work_.CopyPermissionsFrom(target_);
  if (st) st = work_.Place(target_, WorkFile::AfterPlace::Close, state_ ? &*state_ : nullptr);
  if (!st) {
    Abandon();
    return st;
  }
  pending_ = false;
  // The new file is in place now and cannot be taken back; a folder that will not flush
  // leaves the rename as durable as the system makes it, and is not reported.
  (void)SyncFolder(FolderOf(target_));
  return Status::Ok();
}

void Replacement::Abandon() {
  if (!pending_) return;
  pending_ = false;
  work_.Discard();
}

Status WriteFileWhole(const fs::path& path, const std::function<Status(File&)>& write) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec))) {
    // An existing file keeps its permissions, and stays whole if anything fails.
    Replacement replacement;
    if (Status st = replacement.Begin(path); !st) return st;
    if (Status st = write(replacement.file()); !st) return st;
    return replacement.Commit();
  }
  WorkFile work;
  if (Status st = work.Create(path, WorkFile::Access::Ordinary); !st) return st;
  Status st = write(work.file());
  if (st) st = work.file().Sync();
  if (st) st = work.Place(path);
  if (!st) return st;  // the work file goes with work
  (void)SyncFolder(FolderOf(path));
  return Status::Ok();
}

Status WriteFileWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  return WriteFileWhole(
      path, [&](File& file) { return bytes.empty() ? Status::Ok() : file.WriteAt(0, bytes.data(), bytes.size()); });
}

Status WriteFilesWhole(std::span<const NewFile> files) {
  struct Written {
    fs::path target;
    bool existed = false;
    std::unique_ptr<WorkFile> work = std::make_unique<WorkFile>();
  };
  std::vector<Written> written;
  const std::size_t budget = OpenFilesBudget();
  for (const NewFile& f : files) {
    Result<fs::path> target = ResolveTarget(f.path);
    if (!target) return target.status();
    Written w;
    w.target = *target;
    std::error_code ec;
    w.existed = fs::exists(fs::symlink_status(w.target, ec));
    if (w.existed && fs::is_directory(w.target, ec))
      return Status::Fail(ErrorKind::OpenFailed, Reason::FolderInTheWay).In(w.target);
    if (w.existed) {
      Result<bool> readOnly = IsReadOnly(w.target);
      if (!readOnly) return readOnly.status();
      if (*readOnly) return Status::Fail(ErrorKind::ReadOnly).In(w.target);
    }
    if (Status st = w.work->Create(w.target, WorkFile::Access::Ordinary); !st) return st;
    if (!f.bytes.empty()) {
      if (Status st = w.work->file().WriteAt(0, f.bytes.data(), f.bytes.size()); !st) return std::move(st).In(w.target);
    }
    if (Status st = w.work->file().Sync(); !st) return std::move(st).In(w.target);
    if (w.existed) {
      if (Status st = w.work->CopyPermissionsFrom(w.target); !st) return st;
    }
    // Beyond what may stay open, the rest wait closed under their work names.
    if (written.size() >= budget) {
      if (Status st = w.work->Park(w.target); !st) return st;
    }
    written.push_back(std::move(w));
  }
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (Status st = written[i].work->Place(written[i].target); !st) {
      for (std::size_t k = 0; k < i; ++k) {
        if (!written[k].existed) (void)RemoveFile(written[k].target);
      }
      return std::move(st).In(written[i].target);
    }
  }
  std::set<fs::path> folders;
  for (const Written& w : written) folders.insert(FolderOf(w.target));
  for (const fs::path& folder : folders) (void)SyncFolder(folder);  // in place already, as in WriteFileWhole
  return Status::Ok();
}

Status NotOverAnInput(const fs::path& output, std::span<const fs::path> inputs) {
  std::error_code ec;
  if (!fs::exists(output, ec)) return Status::Ok();
  auto written = IdentityOf(output);
  if (!written) return Status::Ok();  // what cannot be looked at here, the write itself tells of
  for (const fs::path& input : inputs) {
    auto read = IdentityOf(input);
    if (read && *read == *written) return Status::Fail(ErrorKind::InvalidArgument, Reason::OutputIsInput).In(input);
  }
  return Status::Ok();
}

Result<std::string> ReadFileWhole(const fs::path& path, std::int64_t limit) {
  File file;
  if (Status st = file.Open(path, "rb"); !st) return st;
  auto size = file.Size();
  if (!size) return size.status();
  if (*size > limit) return Status::Fail(ErrorKind::TooLarge, Reason::FileTooLarge).In(path).With({limit});
  std::string bytes(static_cast<std::size_t>(*size), '\0');
  if (Status st = file.ReadAt(0, bytes.data(), bytes.size()); !st) return st;
  (void)file.Close();  // read only: nothing to lose
  return bytes;
}

}  // namespace base
