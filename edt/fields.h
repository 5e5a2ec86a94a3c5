#pragma once
// Many text fields of one archive at once: read under one lock, or changed together as
// one change that moves no member.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"

namespace edt {

// A field named as the tables name it: its member, its offset inside the member and the
// length a read covers (a write covers length + 2).
struct FieldRef {
  std::string memberCp1251;
  std::int32_t offset = 0;
  std::size_t length = 0;
};

// The texts of every field, in order (Windows-1251), read under one shared lock. A field
// that runs past the end of the file reads the missing bytes as zero, as ReadEdtText does.
// A member that is missing is NotFound.
base::Result<std::vector<std::string>> ReadEdtTexts(const std::filesystem::path& archive,
                                                    std::span<const FieldRef> fields);

struct FieldChange {
  FieldRef field;
  std::string textCp1251;
};

// Stores each text whose field does not already read as it, all of them in one step and
// under the archive's exclusive lock: the archive is copied beside itself, the fields are
// patched in the copy, which is flushed and renamed into place. No member moves, so
// positions held elsewhere stay valid, and any failure leaves the archive as it was. A
// field whose written range leaves its member is refused whole (OutOfRange), so is a
// read-only archive (ReadOnly). Gives the number of fields written; with none to write
// the archive is not touched.
base::Result<std::size_t> WriteEdtTexts(const std::filesystem::path& archive, std::span<const FieldChange> changes);

}  // namespace edt
