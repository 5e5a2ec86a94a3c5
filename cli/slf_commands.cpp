// k2tool slf ...: listing, extracting and rewriting archives.

#include <cerrno>
#include <algorithm>
#include <iostream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include "base/file.h"
#include "base/text.h"
#include "cli/commands.h"
#include "cli/support.h"
#include "say/detail.h"
#include "slf/archive.h"
#include "slf/extract.h"
#include "slf/journal.h"
#include "slf/rewrite.h"

namespace fs = std::filesystem;

namespace cli {

namespace {

std::optional<std::vector<std::string>> MembersToCp1251(const std::vector<std::string>& members) {
  std::vector<std::string> names;
  for (const std::string& m : members) {
    auto name = MemberArgToCp1251(m, "MEMBER");
    if (!name) return std::nullopt;
    names.push_back(std::move(*name));
  }
  return names;
}

// Every name must match an entry before anything is changed; the first that does not is
// reported.
int CheckAllPresent(const slf::Archive& opened, const std::vector<std::string>& names, const fs::path& archive) {
  for (const std::string& name : names) {
    if (!opened.Find(name)) return Fail(say::kNotInArchive, ToUtf8(name) + " (" + ShowPath(archive) + ")");
  }
  return kDone;
}

// The content of a member comes from an ordinary file: a folder or a device has no size
// that could be trusted.
base::Status CheckSourceFile(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) {
    return base::Status::Fail(base::ErrorKind::InvalidArgument)
        .In(path)
        .System(ec ? base::ErrorOf(ec) : base::ErrnoError(ENOENT));
  }
  if (!fs::is_regular_file(st))
    return base::Status::Fail(base::ErrorKind::InvalidArgument, base::Reason::NotOrdinaryFile).In(path);
  return base::Status::Ok();
}

// The paths of the command line followed by those of the list file: one a line, UTF-8,
// empty lines skipped, Windows' line ends and byte-order mark allowed. A list that cannot
// be read is told.
std::optional<std::vector<std::string>> WithListed(const std::vector<std::string>& paths,
                                                   const std::optional<std::string>& listFile) {
  std::vector<std::string> all = paths;
  if (!listFile) return all;
  const fs::path listPath = PathArg(*listFile);
  base::File list;
  base::Status st = list.Open(listPath, "rb");
  auto size = st ? list.Size() : base::Result<std::int64_t>(st);
  if (!size) {
    Fail(say::kCannotReadList, size.status());
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(*size), '\0');
  if (st = list.ReadAt(0, text.data(), text.size()); !st) {
    Fail(say::kCannotReadList, st);
    return std::nullopt;
  }
  (void)list.Close();  // only read
  std::string_view rest = text;
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  for (std::size_t number = 1; !rest.empty(); ++number) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    std::size_t i = 0;
    while (i < line.size() && base::NextCodePoint(line, i)) {
    }
    if (i < line.size()) {
      Fail(say::kCannotReadList,
           ShowPath(listPath) + ":" + std::to_string(number) + ": " + std::string(say::kWhyLineNotUtf8));
      return std::nullopt;
    }
    all.emplace_back(line);
  }
  return all;
}

// A member name to add, in Windows-1251, not empty and fitting its field; a refusal is
// told under sentence.
std::optional<std::string> NameToAdd(const std::string& utf8, std::string_view sentence) {
  auto name = ArgToCp1251(utf8, "NAME");
  if (!name) return std::nullopt;
  if (name->empty()) {
    Fail(sentence, say::kWhyNameEmpty);
    return std::nullopt;
  }
  if (name->size() > slf::kNameBytes) {
    Fail(sentence, say::Fill(say::kWhyNameTooLong, {ToUtf8(*name), std::to_string(name->size())}));
    return std::nullopt;
  }
  return name;
}

// Adds the members to the archive, or with catalog makes a new one of them, and tells a
// failure, naming the member it is about.
int AddOrCreate(const fs::path& archive, const std::string* catalog, const std::vector<slf::NewMember>& members,
                std::string_view sentence) {
  std::size_t culprit = members.size();
  const base::Status st =
      catalog ? slf::CreateSlf(archive, *catalog, members, {}, &culprit)
              : slf::AddFilesToSlf(archive, members, {}, {.refuseDuplicates = true, .culprit = &culprit});
  if (st) return kDone;
  const bool aboutMember = culprit < members.size();
  switch (st.kind()) {
    case base::ErrorKind::AlreadyThere:
      if (!aboutMember) return Fail(say::kAlreadyThere, ShowPath(archive));
      return Fail(say::kAlreadyThere, ToUtf8(members[culprit].nameCp1251) + " (" + ShowPath(archive) + ")");
    case base::ErrorKind::SourceUnreadable:
      return Fail(say::kSourceUnreadable, st);
    case base::ErrorKind::JournalInvalid:
      // A writer refuses an archive with a foreign journal beside it: that is told first.
      if (auto a = slf::Archive::Open(archive)) TellForeignJournal(a->foreignJournal());
      return Fail(sentence, st);
    default:
      return Fail(sentence, st);
  }
}

}  // namespace

int SlfInfo(const std::string& archive) {
  auto a = slf::Archive::Open(PathArg(archive));
  if (!a) return Fail(say::kCannotList, a.status());
  TellForeignJournal(a->foreignJournal());
  std::cout << "catalog: " << ShowName(a->Catalog()) << '\n'
            << "entries: " << a->EntryCount() << '\n'
            << "directory: " << a->dirOffset() << '\n'
            << "size: " << a->fileSize() << '\n';
  return kDone;
}

int SlfList(const std::string& archive, bool longForm) {
  auto a = slf::Archive::Open(PathArg(archive));
  if (!a) return Fail(say::kCannotList, a.status());
  TellForeignJournal(a->foreignJournal());
  std::string out;
  for (std::size_t i = 0; i < a->EntryCount(); ++i) {
    const slf::EntryView e = a->Entry(i);
    if (longForm) out += std::to_string(e.dataOffset()) + '\t' + std::to_string(e.dataLength()) + '\t';
    out += ShowName(e.name());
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
  auto a = slf::Archive::Open(archivePath);
  if (!a) return Fail(say::kCannotReadArchive, a.status());
  TellForeignJournal(a->foreignJournal());

  std::vector<std::size_t> chosen;
  if (names->empty()) {
    for (std::size_t i = 0; i < a->EntryCount(); ++i) chosen.push_back(i);
  } else {
    if (int rc = CheckAllPresent(*a, *names, archivePath); rc != kDone) return rc;
    for (const std::string& name : *names) chosen.push_back(*a->Find(name));
  }

  // Everything is checked before the first file is written; the later of two members for
  // one file wins.
  const slf::ExtractionResult done = slf::Extract(*a, {chosen, PathArg(dir), keepFolders});
  if (done.status.ok()) return kDone;
  if (done.status.kind() == base::ErrorKind::OutOfRange) return Fail(say::kCannotReadArchive, done.status);
  // An unsafe name is told with the folder it cannot go into; the rest name their file.
  if (done.refusal == slf::ExtractionResult::Refusal::UnsafeName) {
    return Fail(say::kCannotSave, base::Status(done.status).In(PathArg(dir)));
  }
  return Fail(say::kCannotSave, done.status);
}

int SlfAdd(const std::string& archive, const std::vector<std::string>& files,
           const std::optional<std::string>& storedName, const std::optional<std::string>& listFile) {
  auto paths = WithListed(files, listFile);
  if (!paths) return kFailed;
  std::vector<slf::NewMember> members;
  members.reserve(paths->size());
  for (const std::string& file : *paths) {
    const fs::path source = PathArg(file);
    auto name = NameToAdd(storedName ? *storedName : ShowPath(source.filename()), say::kCannotAdd);
    if (!name) return kFailed;
    members.push_back({std::move(*name), source});
  }
  return AddOrCreate(PathArg(archive), nullptr, members, say::kCannotAdd);
}

int SlfCreate(const std::string& archive, const std::vector<std::string>& paths, const std::string& catalog,
              const std::optional<std::string>& listFile) {
  auto named = WithListed(paths, listFile);
  if (!named) return kFailed;
  auto catalogCp1251 = ArgToCp1251(catalog, "TEXT");
  if (!catalogCp1251) return kFailed;
  if (catalogCp1251->size() > slf::kNameBytes)
    return Fail(say::kCannotCreate, say::Fill(say::kWhyCatalogTooLong, {std::to_string(catalogCp1251->size())}));
  // The whole walk comes first: nothing is made before every path has been looked at.
  std::vector<slf::NewMember> members;
  for (const std::string& path : *named) {
    const fs::path top = PathArg(path);
    std::error_code ec;
    if (!fs::is_directory(top, ec)) {
      auto name = NameToAdd(ShowPath(top.filename()), say::kCannotCreate);
      if (!name) return kFailed;
      members.push_back({std::move(*name), top});
      continue;
    }
    std::vector<slf::NewMember> below;
    for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
      // The types the folder's listing gave, asked in this order, need no look at the files.
      if (it->is_symlink(ec)) return Fail(say::kCannotCreate, ShowPath(it->path()) + ": " + std::string(say::kWhyLink));
      if (it->is_directory(ec)) continue;
      if (ec) break;
      if (!it->is_regular_file(ec))
        return Fail(say::kCannotCreate, ShowPath(it->path()) + ": " + std::string(say::kWhyNotOrdinaryFile));
      // Its path below the folder, with the game's separator.
      std::string relative = ShowPath(it->path().lexically_relative(top).generic_u8string());
      std::replace(relative.begin(), relative.end(), '/', '\\');
      auto name = NameToAdd(relative, say::kCannotCreate);
      if (!name) return kFailed;
      below.push_back({std::move(*name), it->path()});
    }
    if (ec) {
      return Fail(say::kCannotCreate,
                  base::Status::Fail(base::ErrorKind::ReadFailed).In(top).System(base::ErrorOf(ec)));
    }
    std::sort(below.begin(), below.end(), [](const slf::NewMember& a, const slf::NewMember& b) {
      return a.nameCp1251 < b.nameCp1251;  // byte by byte, unsigned
    });
    std::move(below.begin(), below.end(), std::back_inserter(members));
  }
  return AddOrCreate(PathArg(archive), &*catalogCp1251, members, say::kCannotCreate);
}

int SlfDelete(const std::string& archive, const std::vector<std::string>& members) {
  auto names = MembersToCp1251(members);
  if (!names) return kFailed;
  const fs::path archivePath = PathArg(archive);
  {
    auto a = slf::Archive::Open(archivePath);
    if (!a) return Fail(say::kCannotModify, a.status());
    TellForeignJournal(a->foreignJournal());
    if (int rc = CheckAllPresent(*a, *names, archivePath); rc != kDone) return rc;
  }
  if (base::Status st = slf::DeleteFromSlf(archivePath, *names); !st) return Fail(say::kCannotModify, st);
  return kDone;
}

int SlfRepack(const std::string& archive) {
  const fs::path archivePath = PathArg(archive);
  if (int rc = PeekArchive(archivePath, say::kCannotModify); rc != kDone) return rc;
  if (base::Status st = slf::DeleteFromSlf(archivePath, {}); !st) return Fail(say::kCannotModify, st);
  return kDone;
}

int SlfReplace(const std::string& archive, const std::string& member, const std::string& file) {
  auto name = MemberArgToCp1251(member, "MEMBER");
  if (!name) return kFailed;
  const fs::path archivePath = PathArg(archive);
  {
    auto a = slf::Archive::Open(archivePath);
    if (!a) return Fail(say::kCannotModify, a.status());
    TellForeignJournal(a->foreignJournal());
    if (int rc = CheckAllPresent(*a, {*name}, archivePath); rc != kDone) return rc;
  }
  if (base::Status st = CheckSourceFile(PathArg(file)); !st) return Fail(say::kCannotModify, st);
  if (base::Status st = slf::ReplaceInSlf(*name, PathArg(file), archivePath); !st) return Fail(say::kCannotModify, st);
  return kDone;
}

int SlfRecover(const std::string& archive, const std::string& journal) {
  const base::Status st = slf::ApplyJournal(PathArg(archive), PathArg(journal));
  return st ? kDone : Fail(say::kCannotModify, st);
}

}  // namespace cli
