#pragma once
// What a mod looks at inside an archive: a member's digest and bytes.

#include <cstdint>
#include <vector>

#include "base/sha256.h"
#include "base/status.h"
#include "slf/archive.h"

namespace mod {

base::Result<base::Digest> MemberDigest(slf::Archive& archive, const slf::EntryView& entry);
base::Result<std::vector<std::uint8_t>> MemberBytes(slf::Archive& archive, const slf::EntryView& entry);

}  // namespace mod
