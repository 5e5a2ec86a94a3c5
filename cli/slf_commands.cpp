// k2tool slf ...: listing, extracting and rewriting archives.

#include <algorithm>
#include <iostream>
#include <system_error>
#include <vector>

#include "base/file.h"
#include "base/text.h"
#include "cli/commands.h"
#include "cli/support.h"
#include "slf/archive.h"
#include "slf/format.h"
#include "slf/rewrite.h"

namespace fs = std::filesystem;

namespace cli {

namespace {

// Member data moves through one buffer of at most this size.
constexpr std::size_t kChunk = std::size_t{1} << 20;

struct OpenedArchive {
  base::File file;
  slf::Directory dir;
};

base::Status OpenAndList(const fs::path& path, OpenedArchive& out) {
  if (base::Status st = slf::OpenArchive(path, "rb", out.file); !st) return st;
  auto dir = slf::ReadDirectory(out.file);
  if (!dir) return dir.status();
  out.dir = std::move(*dir);
  return base::Status::Ok();
}

std::optional<std::vector<std::string>> MembersToCp1251(const std::vector<std::string>& members) {
  std::vector<std::string> names;
  for (const std::string& m : members) {
    auto name = ArgToCp1251(m, "MEMBER");
    if (!name) return std::nullopt;
    names.push_back(std::move(*name));
  }
  return names;
}

// Every name must match an entry before anything is changed; the first that does not is
// reported.
int CheckAllPresent(const slf::Directory& dir, const std::vector<std::string>& names, const fs::path& archive) {
  for (const std::string& name : names) {
    if (!slf::FindEntry(dir, name)) return Fail(say::kNotInArchive, ToUtf8(name) + " (" + ShowPath(archive) + ")");
  }
  return kDone;
}

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// A file name that means the same on every system the game's files travel to: the game
// lives on Windows, so what Windows cannot hold (or would quietly change) is refused
// everywhere, and "." and ".." never leave the folder they are in.
bool SafeComponent(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 0x20 || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  if (name.back() == ' ' || name.back() == '.') return false;
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(base::FoldCp1251(static_cast<unsigned char>(c)));
  static constexpr std::string_view kDevices[] = {"con", "prn", "aux", "nul"};
  if (std::find(std::begin(kDevices), std::end(kDevices), stem) != std::end(kDevices)) return false;
  if (stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' && stem[3] <= '9')
    return false;
  return true;
}

// The components (Windows-1251) under which a member is written: its bare name, or with
// keepFolders its whole name split at the separators. Nothing when one is not safe.
std::optional<std::vector<std::string>> OutputComponents(const std::string& name, bool keepFolders) {
  std::vector<std::string> parts;
  if (!keepFolders) {
    parts.emplace_back(base::BareName(name));
    // BareName splits at "\" and ":"; "/" separates as well on the systems we write to.
    const std::size_t slash = parts.back().find_last_of('/');
    if (slash != std::string::npos) parts.back().erase(0, slash + 1);
  } else {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
      if (i == name.size() || IsSeparator(name[i])) {
        parts.push_back(name.substr(start, i - start));
        start = i + 1;
      }
    }
  }
  for (const std::string& p : parts) {
    if (!SafeComponent(p)) return std::nullopt;
  }
  return parts;
}

base::Status CopyMember(base::File& from, const slf::SlfEntry& entry, base::File& to) {
  const std::int64_t length = entry.DataLength;
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::int64_t>(std::max<std::int64_t>(length, 1), kChunk)));
  for (std::int64_t done = 0; done < length;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(length - done, kChunk));
    if (base::Status st = from.ReadAt(entry.DataOffset + done, buffer.data(), n); !st) return st;
    if (base::Status st = to.WriteAt(done, buffer.data(), n); !st) return st;
    done += static_cast<std::int64_t>(n);
  }
  return base::Status::Ok();
}

base::Status Refuse(const fs::path& path, const std::string& why) {
  return base::Status::Fail(base::ErrorKind::InvalidArgument, ShowPath(path) + ": " + why);
}

// The content of a member comes from an ordinary file: a folder or a device has no size
// that could be trusted.
base::Status CheckSourceFile(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) return Refuse(path, ec ? ec.message() : "no such file");
  if (!fs::is_regular_file(st)) return Refuse(path, "not an ordinary file");
  return base::Status::Ok();
}

// Creates the folders of a kept prefix below root, one by one, never through a symbolic
// link that could lead outside root.
base::Status MakeFolders(const fs::path& root, const std::vector<fs::path>& folders, fs::path& out) {
  out = root;
  for (const fs::path& part : folders) {
    out /= part;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(out, ec);
    if (fs::is_symlink(st)) return Refuse(out, "a symbolic link stands where a folder is to be");
    if (fs::exists(st)) {
      if (!fs::is_directory(st)) return Refuse(out, "a file stands where a folder is to be");
      continue;
    }
    if (!fs::create_directory(out, ec) && ec) return Refuse(out, ec.message());
  }
  return base::Status::Ok();
}

}  // namespace

int SlfInfo(const std::string& archive) {
  OpenedArchive a;
  if (base::Status st = OpenAndList(PathArg(archive), a); !st) return Fail(say::kCannotList, st);
  std::cout << "catalog: " << ToUtf8(a.dir.Catalog()) << '\n'
            << "entries: " << a.dir.entries.size() << '\n'
            << "directory: " << a.dir.dirOffset << '\n'
            << "size: " << a.dir.fileSize << '\n';
  return kDone;
}

int SlfList(const std::string& archive, bool longForm) {
  OpenedArchive a;
  if (base::Status st = OpenAndList(PathArg(archive), a); !st) return Fail(say::kCannotList, st);
  std::string out;
  for (const slf::SlfEntry& e : a.dir.entries) {
    if (longForm) out += std::to_string(e.DataOffset) + '\t' + std::to_string(e.DataLength) + '\t';
    out += ToUtf8(e.NameText());
    out += '\n';
  }
  std::cout << out;
  return kDone;
}

int SlfExtract(const std::string& archive, const std::vector<std::string>& members, const std::string& dir,
               bool keepFolders) {
  auto names = MembersToCp1251(members);
  if (!names) return kFailed;
  const fs::path archivePath = PathArg(archive);
  OpenedArchive a;
  if (base::Status st = OpenAndList(archivePath, a); !st) return Fail(say::kCannotReadArchive, st);

  std::vector<std::size_t> chosen;
  if (names->empty()) {
    for (std::size_t i = 0; i < a.dir.entries.size(); ++i) chosen.push_back(i);
  } else {
    if (int rc = CheckAllPresent(a.dir, *names, archivePath); rc != kDone) return rc;
    for (const std::string& name : *names) chosen.push_back(*slf::FindEntry(a.dir, name));
  }

  // Everything is checked before the first file is written.
  struct Job {
    const slf::SlfEntry* entry;
    std::vector<fs::path> folders;
    fs::path file;
  };
  std::vector<Job> jobs;
  for (std::size_t index : chosen) {
    const slf::SlfEntry& entry = a.dir.entries[index];
    const std::string name = entry.NameText();
    if (base::Status st = slf::CheckMemberRange(a.dir, entry); !st)
      return Fail(say::kCannotReadArchive, ShowPath(archivePath) + ": " + st.detail());
    auto parts = OutputComponents(name, keepFolders);
    if (!parts) {
      return Fail(say::kCannotSave,
                  "имя «" + ToUtf8(name) + "» нельзя сделать безопасным именем файла внутри папки " + dir);
    }
    Job job{&entry, {}, PathArg(ToUtf8(parts->back()))};
    for (std::size_t k = 0; k + 1 < parts->size(); ++k) job.folders.push_back(PathArg(ToUtf8((*parts)[k])));
    jobs.push_back(std::move(job));
  }

  const fs::path root = PathArg(dir);
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    fs::create_directories(root, ec);
    if (ec) return Fail(say::kCannotSave, ShowPath(root) + ": " + ec.message());
  }
  for (const Job& job : jobs) {
    fs::path folder;
    if (base::Status st = MakeFolders(root, job.folders, folder); !st) return Fail(say::kCannotSave, st);
    const fs::path target = folder / job.file;
    if (fs::is_symlink(fs::symlink_status(target, ec)))
      return Fail(say::kCannotSave, Refuse(target, "a symbolic link stands where the file is to be"));
    base::Status st = WriteWholeFile(target, [&](base::File& out) { return CopyMember(a.file, *job.entry, out); });
    if (!st) return Fail(say::kCannotSave, st);
  }
  return kDone;
}

int SlfAdd(const std::string& archive, const std::string& file, const std::optional<std::string>& storedName) {
  const fs::path source = PathArg(file);
  auto name = ArgToCp1251(storedName ? *storedName : ShowPath(source.filename()), "NAME");
  if (!name) return kFailed;
  if (name->empty()) return Fail(say::kCannotAdd, "имя нового файла архива пусто");
  if (name->size() > slf::kNameBytes) {
    return Fail(say::kCannotAdd, "имя «" + ToUtf8(*name) + "» длиннее 255 байт (" + std::to_string(name->size()) +
                                     " байт в Windows-1251)");
  }
  const fs::path archivePath = PathArg(archive);
  {
    OpenedArchive a;
    if (base::Status st = OpenAndList(archivePath, a); !st) return Fail(say::kCannotAdd, st);
    if (slf::FindEntry(a.dir, *name)) return Fail(say::kAlreadyThere, ToUtf8(*name) + " (" + archive + ")");
  }
  if (base::Status st = CheckSourceFile(source); !st) return Fail(say::kSourceUnreadable, st);
  const slf::AddResult added = slf::AddFileToSlf(archivePath, *name, source);
  if (!added.ok()) return Fail(added.sourceUnreadable ? say::kSourceUnreadable : say::kCannotAdd, added.status);
  return kDone;
}

int SlfDelete(const std::string& archive, const std::vector<std::string>& members) {
  auto names = MembersToCp1251(members);
  if (!names) return kFailed;
  const fs::path archivePath = PathArg(archive);
  {
    OpenedArchive a;
    if (base::Status st = OpenAndList(archivePath, a); !st) return Fail(say::kCannotModify, st);
    if (int rc = CheckAllPresent(a.dir, *names, archivePath); rc != kDone) return rc;
  }
  if (base::Status st = slf::DeleteFromSlf(archivePath, *names); !st) return Fail(say::kCannotModify, st);
  return kDone;
}

int SlfRepack(const std::string& archive) {
  if (base::Status st = slf::DeleteFromSlf(PathArg(archive), {}); !st) return Fail(say::kCannotModify, st);
  return kDone;
}

int SlfReplace(const std::string& archive, const std::string& member, const std::string& file) {
  auto name = ArgToCp1251(member, "MEMBER");
  if (!name) return kFailed;
  const fs::path archivePath = PathArg(archive);
  {
    OpenedArchive a;
    if (base::Status st = OpenAndList(archivePath, a); !st) return Fail(say::kCannotModify, st);
    if (int rc = CheckAllPresent(a.dir, {*name}, archivePath); rc != kDone) return rc;
  }
  if (base::Status st = CheckSourceFile(PathArg(file)); !st) return Fail(say::kCannotModify, st);
  if (base::Status st = slf::ReplaceInSlf(*name, PathArg(file), archivePath); !st) return Fail(say::kCannotModify, st);
  return kDone;
}

}  // namespace cli
