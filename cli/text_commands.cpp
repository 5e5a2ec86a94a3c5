// k2tool edt ..., merc list, weapon list: the text fields and the built-in tables.

#include <algorithm>
#include <iostream>
#include <system_error>

#include "cli/commands.h"
#include "cli/support.h"
#include "edt/edt.h"
#include "tables/tables.h"

namespace fs = std::filesystem;

namespace cli {

int EdtRead(const std::string& archive, const std::string& member, std::int32_t offset, std::int32_t length) {
  auto name = MemberArgToCp1251(member, "MEMBER");
  if (!name) return kFailed;
  const fs::path path = PathArg(archive);
  if (int rc = PeekArchive(path, say::kCannotGetTexts); rc != kDone) return rc;
  // Bytes past the end of the archive read as zero, so a field longer than the whole file
  // reads the same when cut to the file's size; that keeps a huge LENGTH from being a
  // huge buffer.
  std::size_t count = static_cast<std::size_t>(length);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (!ec) count = std::min<std::size_t>(count, static_cast<std::size_t>(size) & ~std::size_t{1});
  auto read = edt::ReadEdtText(offset, count, *name, path);
  if (!read) return Fail(say::kCannotGetTexts, read.status());
  std::cout << ToUtf8(read->text) << '\n';
  return kDone;
}

int EdtWrite(const std::string& archive, const std::string& member, std::int32_t offset, std::int32_t length,
             const std::string& text) {
  auto name = MemberArgToCp1251(member, "MEMBER");
  if (!name) return kFailed;
  auto stored = ArgToCp1251(text, "TEXT");
  if (!stored) return kFailed;
  const fs::path path = PathArg(archive);
  if (int rc = PeekArchive(path, say::kCannotChangeTexts); rc != kDone) return rc;
  // The offset counts from the member's start: resolved against the directory as it is now.
  auto position = edt::Reresolve(edt::FieldPosition{offset, 0, 0}, *name, path);
  if (!position) return Fail(say::kCannotChangeTexts, position.status());
  if (base::Status st = edt::WriteEdtText(*stored, *position, static_cast<std::size_t>(length), path); !st)
    return Fail(say::kCannotChangeTexts, st);
  return kDone;
}

int MercList() {
  std::string out;
  const auto roster = tables::MercRoster();
  for (std::size_t i = 0; i < roster.size(); ++i) {
    const tables::MercRow& row = roster[i];
    out += std::to_string(i) + '\t' + std::string(row.captionUtf8);
    if (const auto d = tables::DeriveMerc(static_cast<int>(i))) {
      out += '\t' + d->textMember + '\t' + std::to_string(d->bioOffset) + '\t' +
             (d->extraOffset ? std::to_string(*d->extraOffset) : std::string("-"));
      for (const std::string& face : d->faceMembers) out += '\t' + ToUtf8(face);
    }
    out += '\n';
  }
  std::cout << out;
  return kDone;
}

int WeaponList() {
  std::string out;
  const auto catalogue = tables::WeaponCatalogue();
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const tables::WeaponRow& row = catalogue[i];
    const auto d = tables::DeriveWeapon(static_cast<int>(i));
    out += std::to_string(i) + '\t' + std::string(row.captionUtf8) + '\t' + std::string(row.picture) + '\t' +
           std::to_string(row.item) + '\t' + std::to_string(d->shortNameOffset) + '\t' +
           std::to_string(d->longNameOffset) + '\t' + std::to_string(d->descOffset) + '\n';
  }
  std::cout << out;
  return kDone;
}

}  // namespace cli
