#include "base/backup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "base/os_error.h"
#include "base/path.h"
#include "base/replace.h"
#include "base/system.h"

namespace fs = std::filesystem;

namespace base {

namespace {

constexpr const char* kCopyName = "original";
constexpr const char* kArchiveName = "archive";
constexpr const char* kIdentityName = "identity";
// Each step of a copy through the program moves this much, so progress is told often.
constexpr std::int64_t kCopyStep = std::int64_t{4} << 20;

Status Fail(ErrorKind kind, const fs::path& path, Reason reason) { return Status::Fail(kind, reason).In(path); }

Status Fail(ErrorKind kind, const fs::path& path, const std::error_code& ec) {
  return Status::Fail(kind).In(path).System(ErrorOf(ec));
}

std::string Hex64(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// The name of the archive a slot belongs to; no path comes near this size.
Result<std::string> ReadSmallFile(const fs::path& path) { return ReadFileWhole(path, 64 * 1024); }

// A slot's identity; none for a slot kept before they were recorded, or one not readable.
std::optional<FileIdentity> ReadIdentity(const fs::path& slot) {
  std::error_code ec;
  if (!fs::is_regular_file(slot / kIdentityName, ec)) return std::nullopt;
  auto text = ReadSmallFile(slot / kIdentityName);
  if (!text) return std::nullopt;
  unsigned long long device = 0, inode = 0;
  if (std::sscanf(text->c_str(), "%llu %llu", &device, &inode) != 2) return std::nullopt;
  return FileIdentity{device, inode};
}

bool IsFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// One folder of the store as it lies: the archive it belongs to and its copy's size.
std::optional<Backup> ReadSlot(const fs::path& slot) {
  if (!IsFile(slot / kCopyName)) return std::nullopt;
  auto named = ReadSmallFile(slot / kArchiveName);
  if (!named) return std::nullopt;
  std::error_code ec;
  const auto bytes = fs::file_size(slot / kCopyName, ec);
  if (ec) return std::nullopt;
  return Backup{PathFromUtf8(*named), slot / kCopyName, static_cast<std::int64_t>(bytes), ReadIdentity(slot)};
}

Status WriteIdentity(const fs::path& slot, const FileIdentity& identity) {
  const std::string text = std::to_string(identity.device) + ' ' + std::to_string(identity.inode) + '\n';
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return WriteFileWhole(slot / kIdentityName, std::span(bytes, text.size()));
}

struct Slot {
  fs::path folder;
  std::optional<Backup> backup;  // set when the slot holds this archive's copy
};

// The folder that holds, or is to hold, the backup of the archive whose key this is.
Result<Slot> SlotFor(const fs::path& store, const std::string& key) {
  const std::string stem = Hex64(Fnv1a(key));
  for (int i = 0; i < 1000; ++i) {
    const fs::path folder = store / (i == 0 ? stem : stem + "-" + std::to_string(i));
    std::error_code ec;
    if (!fs::exists(folder, ec)) return Slot{folder, std::nullopt};
    auto named = ReadSmallFile(folder / kArchiveName);
    // A folder whose archive file is missing was left by a copy cut short before it
    // began; it is nobody's and is taken.
    if (!named) return Slot{folder, std::nullopt};
    if (BackupKey(PathFromUtf8(*named)) != key) continue;
    return Slot{folder, ReadSlot(folder)};
  }
  return Fail(ErrorKind::TooLarge, store, Reason::TooManyBackups);
}

// Whether the store's folder is there: true when it is, false when it is not yet (the one
// case of an empty store); anything else in the way, or a path that cannot be followed, is
// a failure that names the store.
Result<bool> StoreIsThere(const fs::path& store) {
  std::error_code ec;
  const fs::file_status own = fs::symlink_status(store, ec);
  if (own.type() == fs::file_type::not_found) {
    // Not there yet, unless what lies above it is not a folder either.
    for (fs::path above = fs::absolute(store, ec).parent_path(); !above.empty(); above = above.parent_path()) {
      const fs::file_status st = fs::status(above, ec);
      if (st.type() == fs::file_type::not_found) {
        if (above == above.parent_path()) break;
        continue;
      }
      if (ec) return Fail(ErrorKind::OpenFailed, above, ec);
      if (st.type() != fs::file_type::directory) return Fail(ErrorKind::OpenFailed, above, Reason::FileInTheWay);
      break;
    }
    return false;
  }
  if (ec) return Fail(ErrorKind::OpenFailed, store, ec);
  const fs::file_status followed = fs::status(store, ec);
  if (followed.type() == fs::file_type::not_found || ec == std::errc::no_such_file_or_directory)
    return Fail(ErrorKind::OpenFailed, store, Reason::DanglingLink);
  if (ec) return Fail(ErrorKind::OpenFailed, store, ec);
  if (followed.type() != fs::file_type::directory) return Fail(ErrorKind::OpenFailed, store, Reason::FileInTheWay);
  return true;
}

}  // namespace

Result<fs::path> DefaultBackupStore() {
  if (auto moved = os::EnvironmentPath(kBackupDirVariable)) return *moved;
  if (auto data = os::UserDataFolder()) return *data / "k2editor" / "backups";
  return Status::Fail(ErrorKind::NotFound, Reason::UserDataUnknown);
}

Result<fs::path> CanonicalArchivePath(const fs::path& archive) {
  std::error_code ec;
  fs::path canonical = fs::canonical(archive, ec);
  if (ec) return Fail(ErrorKind::OpenFailed, archive, ec);
  return canonical;
}

std::string BackupKey(const fs::path& canonical) { return os::PathKey(canonical); }

Result<std::vector<Backup>> BackupStore::List() const {
  std::vector<Backup> found;
  auto there = StoreIsThere(folder_);
  if (!there) return there.status();
  if (!*there) return found;
  std::error_code ec;
  fs::directory_iterator it(folder_, ec);
  if (ec) return Fail(ErrorKind::OpenFailed, folder_, ec);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return Fail(ErrorKind::ReadFailed, folder_, ec);
    if (!it->is_directory(ec)) continue;
    if (auto backup = ReadSlot(it->path())) found.push_back(std::move(*backup));
  }
  if (ec) return Fail(ErrorKind::ReadFailed, folder_, ec);
  std::sort(found.begin(), found.end(), [](const Backup& a, const Backup& b) { return a.archive < b.archive; });
  return found;
}

Result<std::optional<Backup>> BackupStore::Find(const fs::path& archive) const {
  auto canonical = CanonicalArchivePath(archive);
  // An archive that is gone may still have its backup: its path is then taken as given.
  const fs::path named = canonical ? *canonical : fs::absolute(archive).lexically_normal();
  auto there = StoreIsThere(folder_);
  if (!there) return there.status();
  if (!*there) return std::optional<Backup>();
  auto slot = SlotFor(folder_, BackupKey(named));
  if (!slot) return slot.status();
  if (slot->backup || !canonical) return slot->backup;
  // Another path to a file that has its original under its own.
  auto identity = IdentityOf(*canonical);
  if (!identity) return std::optional<Backup>();
  auto all = List();
  if (!all) return all.status();
  for (Backup& b : *all) {
    if (b.identity == *identity) return std::optional<Backup>(std::move(b));
  }
  return std::optional<Backup>();
}

Result<bool> BackupStore::Keep(const fs::path& archive, File& source, const CopyProgress& progress) const {
  auto canonical = CanonicalArchivePath(archive);
  if (!canonical) return canonical.status();
  auto found = Find(*canonical);
  if (!found) return found.status();
  if (*found) return false;
  auto identity = IdentityOf(*canonical);
  if (!identity) return identity.status();
  auto slot = SlotFor(folder_, BackupKey(*canonical));
  if (!slot) return slot.status();
  std::error_code ec;
  fs::create_directories(slot->folder, ec);
  if (ec) return Fail(ErrorKind::OpenFailed, slot->folder, ec);
  const std::string named = PathToUtf8(*canonical);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(named.data());
  if (Status st = WriteFileWhole(slot->folder / kArchiveName, std::span(bytes, named.size())); !st) return st;
  if (Status st = WriteIdentity(slot->folder, *identity); !st) return st;

  const fs::path target = slot->folder / kCopyName;
  WorkFile work;
  if (Status st = work.Create(target, WorkFile::Access::Private); !st) return st;
  if (Status st = CopyWholeFile(source, work.file(), progress); !st) return st;
  if (Status st = work.file().Sync(); !st) return st;
  if (Status st = work.Place(target); !st) return st;
  if (Status st = SyncFolder(slot->folder); !st) return st;
  return true;
}

Status BackupStore::Follow(const FileIdentity& before, const fs::path& archive) const {
  auto there = StoreIsThere(folder_);
  if (!there || !*there) return there.status();
  auto canonical = CanonicalArchivePath(archive);
  if (!canonical) return canonical.status();
  auto now = IdentityOf(*canonical);
  if (!now) return now.status();
  auto all = List();
  if (!all) return all.status();
  const std::string key = BackupKey(*canonical);
  for (const Backup& b : *all) {
    const bool same = BackupKey(b.archive) == key || (b.identity && *b.identity == before);
    if (!same || b.identity == *now) continue;
    if (Status st = WriteIdentity(b.copy.parent_path(), *now); !st) return st;
  }
  return Status::Ok();
}

Status BackupStore::Remove(const fs::path& archive) const {
  auto found = Find(archive);
  if (!found) return found.status();
  if (!*found) return Fail(ErrorKind::NotFound, archive, Reason::NoBackup);
  const fs::path folder = (*found)->copy.parent_path();
  if (Status st = RemoveFile((*found)->copy); !st) return st;
  if (Status st = RemoveFile(folder / kArchiveName); !st) return st;
  std::error_code ec;
  fs::remove(folder / kIdentityName, ec);  // a slot kept before identities were recorded has none
  fs::remove(folder, ec);                  // a folder that something else was put in stays
  return Status::Ok();
}

Result<std::int64_t> BackupStore::TotalBytes() const {
  auto all = List();
  if (!all) return all.status();
  std::int64_t total = 0;
  for (const Backup& b : *all) total += b.bytes;
  return total;
}

Status CopyWholeFile(File& from, File& to, const CopyProgress& progress) {
  auto size = from.Size();
  if (!size) return size.status();
  const std::int64_t total = *size;
  auto cloned = to.CloneFrom(from);
  if (!cloned) return cloned.status();
  if (*cloned) {
    if (progress) (void)progress(total, total);  // nothing is left to stop
    return Status::Ok();
  }
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::int64_t>(std::max<std::int64_t>(total, 1), 1 << 20)));
  for (std::int64_t done = 0; done < total;) {
    const std::int64_t n = std::min(kCopyStep, total - done);
    if (Status st = to.CopyFrom(from, done, n, done, buffer); !st) return st;
    done += n;
    if (progress && !progress(done, total)) return Fail(ErrorKind::Cancelled, to.path(), Reason::None);
  }
  return Status::Ok();
}

}  // namespace base
