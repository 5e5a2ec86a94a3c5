/*
 * Reads and rewrites batches of text fields, each found by member name and an offset inside that
 * member. Both directions look fields up through Locate and decode them through ReadOne on an
 * archive the caller has already opened, so a whole batch sees one state of the file. Writing has
 * two phases: first every change is checked and turned into a patch, then the archive is copied
 * and the patches are laid over the copy. An error in the first phase therefore returns before any
 * output exists.
 */
#include "edt/fields.h"

#include <algorithm>

#include "base/path.h"
#include "base/replace.h"
#include "slf/backup.h"
#include "base/text.h"
#include "edt/edt.h"
#include "slf/archive.h"
#include "slf/format.h"

namespace edt {
namespace {

base::Status Fail(base::ErrorKind kind, const std::filesystem::path& archive, base::Reason reason) {
  return base::Status::Fail(kind, reason).In(archive);
}

// Both are positions in the archive file; memberEnd is one past the member's last byte. Only the
// write path checks against it, so a read may run beyond its member.
struct Located {
  std::int64_t absolute = 0;
  std::int64_t memberEnd = 0;
};

base::Result<Located> Locate(const slf::Archive& opened, const FieldRef& field, const std::filesystem::path& archive) {
  // Bounding the length here keeps ReadOne's allocation and the later length + 2 within range.
  if (field.offset < 0 || field.length > static_cast<std::size_t>(slf::kMaxArchiveSize))
    return Fail(base::ErrorKind::InvalidArgument, archive, base::Reason::FieldOutsideArchive);
  const auto index = opened.Find(field.memberCp1251);
  if (!index) return Fail(base::ErrorKind::NotFound, archive, base::Reason::NoSuchMember).Member(field.memberCp1251);
  const slf::EntryView entry = opened.Entry(*index);
  // Widened before adding, since the sum of two 32-bit values could overflow.
  return Located{std::int64_t{entry.dataOffset()} + field.offset,
                 std::int64_t{entry.dataOffset()} + entry.dataLength()};
}

base::Result<std::string> ReadOne(slf::Archive& opened, const FieldRef& field, const std::filesystem::path& archive) {
  auto at = Locate(opened, field, archive);
  if (!at) return at.status();
  std::vector<std::uint8_t> stored(field.length);
  std::size_t got = 0;
  // The count in got is not needed: the vector starts zeroed, so bytes a short read doesn't reach
  // decode as zeros.
  if (base::Status st = opened.file().ReadAtMost(at->absolute, stored.data(), stored.size(), &got); !st) return st;
  return DecodeField(stored.data(), field.length);
}

}  // namespace

base::Result<std::vector<std::string>> ReadEdtTexts(const std::filesystem::path& archive,
                                                    std::span<const FieldRef> fields) {
  auto opened = slf::Archive::Open(archive);
  if (!opened) return opened.status();
  std::vector<std::string> texts;
  texts.reserve(fields.size());
  for (const FieldRef& field : fields) {
    auto text = ReadOne(*opened, field, archive);
    // One failing field fails the whole batch; no partial list is returned.
    if (!text) return text.status();
    texts.push_back(std::move(*text));
  }
  (void)opened->Close();  // read only: nothing to lose
  return texts;
}

base::Result<std::size_t> WriteEdtTexts(const std::filesystem::path& archive, std::span<const FieldChange> changes) {
  auto opened = slf::Archive::Open(archive, slf::Access::Rebuild);
  if (!opened) return opened.status();
  if (opened->shortFile()) return Fail(base::ErrorKind::Damaged, archive, base::Reason::ShorterThanHeader);

  // Decided under the lock, from the archive as it is now: what to write, and where.
  struct Patch {
    // Offset in the archive, equally valid in the copy because that is byte for byte the same
    // until patched.
    std::int64_t at = 0;
    std::string bytes;
  };
  std::vector<Patch> patches;
  for (const FieldChange& change : changes) {
    auto at = Locate(*opened, change.field, archive);
    if (!at) return at.status();
    const std::int64_t count = static_cast<std::int64_t>(change.field.length) + 2;
    // With length 156, count is 158: in a member of 158 bytes offset 0 fits, while offset 2 would
    // end at 160 and is refused.
    if (at->absolute + count > at->memberEnd || at->memberEnd > opened->fileSize()) {
      return Fail(base::ErrorKind::OutOfRange, archive, base::Reason::FieldOutsideMember)
          .Member(change.field.memberCp1251)
          .With({change.field.offset, count});
    }
    auto current = ReadOne(*opened, change.field, archive);
    if (!current) return current.status();
    // Compared with the archive, not with earlier patches. A text longer than length / 2
    // characters never matches what is read back, so it is written every time.
    if (*current == change.textCp1251) continue;
    patches.push_back({at->absolute, EncodeField(change.textCp1251, change.field.length)});
  }
  if (patches.empty()) {
    (void)opened->Close();
    return std::size_t{0};
  }

  base::Replacement out;
  if (base::Status st = out.Begin(archive); !st) return st;
  const std::int64_t size = opened->fileSize();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(size, slf::kCopyChunk)));
  for (std::int64_t done = 0; done < size;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - done, slf::kCopyChunk));
    if (base::Status st = opened->file().ReadAt(done, buffer.data(), n); !st) return st;
    if (base::Status st = out.file().WriteAt(done, buffer.data(), n); !st) return st;
    done += static_cast<std::int64_t>(n);
  }
  // Applied in the order of the changes, so where ranges overlap the later one wins.
  for (const Patch& p : patches) {
    if (base::Status st = out.file().WriteAt(p.at, p.bytes.data(), p.bytes.size()); !st) return st;
  }
  // The old archive stays open and locked until the copy is in place, so that no other
  // writer starts from it meanwhile; only where an open file cannot be renamed over is it
  // let go first.
  const base::FileIdentity before = opened->identity();
  if (!base::OpenFilesCanBeReplaced()) (void)opened->Close();
  if (base::Status st = out.Commit(); !st) return st;
  // Reached only after a successful commit; the old file's identity was taken while it was still
  // open.
  slf::NoteRebuilt(before, out.target());
  return patches.size();
}

}  // namespace edt
