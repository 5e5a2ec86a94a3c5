/*
 * Streams one archive member through ReadMember, feeding each chunk to a SHA-256 or appending it
 * to a vector; the digest thus needs no copy of the whole member here. A failed read returns its
 * status, and what was gathered until then is dropped.
 */
#include "mod/members.h"

namespace mod {

base::Result<base::Digest> MemberDigest(slf::Archive& archive, const slf::EntryView& entry) {
  base::Sha256 sha;
  const base::Status st = archive.ReadMember(entry, [&](std::int64_t, std::span<const std::uint8_t> chunk) {
    sha.Add(chunk);
    return base::Status::Ok();
  });
  if (!st) return st;
  return sha.Finish();
}

base::Result<std::vector<std::uint8_t>> MemberBytes(slf::Archive& archive, const slf::EntryView& entry) {
  // ReadMember checks the range against the file before anything is allocated.
  if (base::Status st = archive.CheckRange(entry); !st) return st;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(entry.dataLength()));
  const base::Status st = archive.ReadMember(entry, [&](std::int64_t, std::span<const std::uint8_t> chunk) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return base::Status::Ok();
  });
  if (!st) return st;
  return bytes;
}

}  // namespace mod
