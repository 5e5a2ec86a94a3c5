// k2tool slf ...: listing, extracting and rewriting archives.

#include <cerrno>
#include <iostream>
#include <system_error>
#include <vector>

#include "base/file.h"
#include "cli/commands.h"
#include "cli/support.h"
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
  if (done.refusal == slf::ExtractionResult::Refusal::UnsafeName) {
    return Fail(say::kCannotSave, "имя «" + ToUtf8(a->Entry(done.unsafe).name()) +
                                      "» нельзя сделать безопасным именем файла внутри папки " + dir);
  }
  return Fail(say::kCannotSave, done.status);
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
    auto a = slf::Archive::Open(archivePath);
    if (!a) return Fail(say::kCannotAdd, a.status());
    TellForeignJournal(a->foreignJournal());
  }
  if (base::Status st = CheckSourceFile(source); !st) return Fail(say::kSourceUnreadable, st);
  // The name is looked for under the add's own lock, so that no other writer's member of
  // that name comes in between.
  if (base::Status st = slf::AddFileToSlf(archivePath, *name, source, {}, slf::SameName::Refuse); !st) {
    if (st.reason() == base::Reason::MemberExists) return Fail(say::kAlreadyThere, ToUtf8(*name) + " (" + archive + ")");
    return Fail(st.kind() == base::ErrorKind::SourceUnreadable ? say::kSourceUnreadable : say::kCannotAdd, st);
  }
  return kDone;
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
