#include "edt/edt.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/file.h"
#include "base/path.h"
#include "base/replace.h"
#include "base/text.h"
#include "slf/archive.h"
#include "slf/format.h"

namespace edt {
namespace {

constexpr std::uint8_t kSpace = 0x20;
constexpr std::uint8_t kStoredHyphen = 0x2E;  // '-' shifted by one
constexpr std::uint8_t kLetterYa = 0xFF;      // stored as 0, told from the end by what follows

base::Status Fail(base::ErrorKind kind, base::Reason reason, const std::filesystem::path& archive,
                  std::string_view memberCp1251 = {}) {
  return base::Status::Fail(kind, reason).In(archive).Member(memberCp1251);
}

struct Member {
  std::int32_t offset = 0;
  std::int32_t length = 0;
};

base::Result<Member> LocateMember(const slf::Archive& opened, std::string_view memberCp1251,
                                  const std::filesystem::path& archive) {
  const auto index = opened.Find(memberCp1251);
  if (!index) return Fail(base::ErrorKind::NotFound, base::Reason::NoSuchMember, archive, memberCp1251);
  const slf::EntryView entry = opened.Entry(*index);
  return Member{entry.dataOffset(), entry.dataLength()};
}

}  // namespace

void NarrowText(std::uint8_t* buffer, std::size_t count) {
  const std::size_t units = count / 2;
  for (std::size_t i = 0; i < units; ++i) buffer[i] = buffer[2 * i];
  buffer[units] = 0;
}

void WidenText(std::uint8_t* buffer, std::size_t count) {
  // Top down, so that each source byte is read before its place is overwritten.
  for (std::size_t p = count & ~std::size_t{1}; p >= 2;) {
    p -= 2;
    buffer[p] = buffer[p / 2];
    buffer[p + 1] = 0;
  }
}

std::string DecodeField(const std::uint8_t* stored, std::size_t length) {
  const std::size_t units = length / 2;
  // NarrowText needs room for its terminator even when length is below 2.
  std::vector<std::uint8_t> buffer(std::max(length, units + 1));
  if (length != 0) std::memcpy(buffer.data(), stored, length);
  NarrowText(buffer.data(), length);

  // The scan only ever changes positions at or before the current one (rule 4 changes the
  // next one too, then steps past it), so the look-ahead below always sees stored bytes.
  const auto storedAt = [&](std::size_t i) -> std::uint8_t { return i < units ? buffer[i] : 0; };
  std::size_t i = 0;
  for (; i < units; ++i) {
    std::uint8_t& b = buffer[i];
    if (b == kSpace) continue;
    if (b != 0) {
      --b;
      continue;
    }
    if (storedAt(i + 1) != 0) {
      b = kLetterYa;
      continue;
    }
    const std::uint8_t after = storedAt(i + 2);
    if (after == kSpace || after == kStoredHyphen) {
      buffer[i] = kLetterYa;
      buffer[i + 1] = kLetterYa;
      ++i;
      continue;
    }
    break;
  }
  // A stored 0x01 has become 0 and ends the text as well.
  const auto end = std::find(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(units), 0);
  return std::string(buffer.begin(), end);
}

std::string EncodeField(std::string_view textCp1251, std::size_t length) {
  const std::size_t count = length + 2;
  std::vector<std::uint8_t> buffer(count, 0);
  // Only the first length/2 + 1 characters reach the field; a longer text is cut there.
  std::memcpy(buffer.data(), textCp1251.data(), std::min(textCp1251.size(), count / 2));
  for (std::size_t i = 0; i < length; ++i) {
    if (buffer[i] != kSpace && buffer[i] != 0) buffer[i] = static_cast<std::uint8_t>(buffer[i] + 1);
  }
  WidenText(buffer.data(), count);
  return std::string(buffer.begin(), buffer.end());
}

base::Result<ReadOutcome> ReadEdtText(std::int32_t offset, std::size_t length, std::string_view memberCp1251,
                                      const std::filesystem::path& archive) {
  if (offset < 0 || length > static_cast<std::size_t>(slf::kMaxArchiveSize)) {
    return Fail(base::ErrorKind::InvalidArgument, base::Reason::FieldOutsideArchive, archive, memberCp1251);
  }
  auto opened = slf::Archive::Open(archive);
  if (!opened) return opened.status();
  auto member = LocateMember(*opened, memberCp1251, archive);
  if (!member) return member.status();

  const std::int64_t absolute = std::int64_t{member->offset} + offset;
  if (absolute < 0) {
    return Fail(base::ErrorKind::OutOfRange, base::Reason::None, archive, memberCp1251);
  }
  std::vector<std::uint8_t> stored(length);
  std::size_t got = 0;
  // A field that runs past the end of the file reads the missing bytes as zero.
  if (base::Status st = opened->file().ReadAtMost(absolute, stored.data(), stored.size(), &got); !st.ok()) return st;
  (void)opened->Close();  // read only: nothing to lose if closing complains

  ReadOutcome outcome;
  outcome.text = DecodeField(stored.data(), length);
  outcome.position = FieldPosition{absolute, member->offset, member->length};
  return outcome;
}

base::Status WriteEdtText(std::string_view textCp1251, const FieldPosition& position, std::size_t length,
                          const std::filesystem::path& archive) {
  if (length > static_cast<std::size_t>(slf::kMaxArchiveSize)) {
    return Fail(base::ErrorKind::InvalidArgument, base::Reason::FieldTooLong, archive);
  }
  const std::int64_t count = static_cast<std::int64_t>(length) + 2;
  const std::int64_t memberEnd = std::int64_t{position.memberOffset} + position.memberLength;

  auto opened = slf::Archive::Open(archive, slf::Access::Update);
  if (!opened) return opened.status();
  base::File& file = opened->file();
  // Opening for update succeeds for an administrator whatever the marks say; a file the
  // user marked read-only is still not ours to change.
  auto readOnly = base::IsReadOnly(archive);
  if (!readOnly) return readOnly.status();
  if (*readOnly) return Fail(base::ErrorKind::ReadOnly, base::Reason::None, archive);
  const std::int64_t size = opened->fileSize();

  // The tables are built in: in some other copy of the game the member may be shorter, and
  // then the field's range would reach into its neighbour. Such a write is refused whole.
  const bool insideMember = position.memberOffset >= slf::kHeaderSize && position.memberLength >= 0 &&
                            position.absolute >= position.memberOffset && position.absolute + count <= memberEnd;
  if (!insideMember || position.absolute + count > size) {
    return Fail(base::ErrorKind::OutOfRange, base::Reason::FieldOutsideMember, archive)
        .With({position.absolute, count});
  }

  // The position was resolved under an earlier lock. A rebuild since then moves members,
  // and the field would land on whatever lies there now: the member must still be where
  // it was resolved, as long as it was.
  bool stillThere = false;
  for (std::size_t i = 0; i < opened->EntryCount() && !stillThere; ++i) {
    const slf::EntryView entry = opened->Entry(i);
    stillThere = entry.dataOffset() == position.memberOffset && entry.dataLength() == position.memberLength;
  }
  if (!stillThere) {
    return Fail(base::ErrorKind::NotFound, base::Reason::MemberMoved, archive);
  }

  // What the write overwrites is kept, so that a failed write can be undone.
  std::vector<std::uint8_t> old(static_cast<std::size_t>(count));
  if (base::Status st = file.ReadAt(position.absolute, old.data(), old.size()); !st.ok()) return st;

  const std::string fresh = EncodeField(textCp1251, length);
  base::Status st = file.WriteAt(position.absolute, fresh.data(), fresh.size());
  if (st.ok()) st = file.Sync();
  if (!st.ok()) {
    // Buffered bytes may have reached the disk in part; put the old ones back over them.
    base::Status undo = file.WriteAt(position.absolute, old.data(), old.size());
    if (undo.ok()) undo = file.Sync();
    if (!undo.ok()) return std::move(st).Because(base::Reason::UndoFailed);
    return st;
  }
  return file.Close();
}

base::Result<FieldPosition> Reresolve(const FieldPosition& position, std::string_view memberCp1251,
                                      const std::filesystem::path& archive) {
  auto opened = slf::Archive::Open(archive);
  if (!opened) return opened.status();
  auto member = LocateMember(*opened, memberCp1251, archive);
  if (!member) return member.status();
  (void)opened->Close();

  FieldPosition current = position;
  if (member->offset != position.memberOffset) {
    current.absolute = position.absolute - position.memberOffset + member->offset;
    current.memberOffset = member->offset;
  }
  current.memberLength = member->length;
  return current;
}

}  // namespace edt
