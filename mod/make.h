#pragma once
// Making a mod: what the player changed, as the difference between each archive's kept
// original and the archive as it is now.

#include <filesystem>
#include <string>

#include "base/backup.h"
#include "base/status.h"
#include "mod/mod_file.h"

namespace mod {

// Every archive of gameDir that has an original in the store, compared with it: members
// added, deleted, replaced, and in place of a replaced text member whose bytes differ only
// inside its text fields, the texts changed. Archives without an original are passed over.
// NotFound with ModNoOriginals when no archive has one, with ModNothingChanged when none
// differs.
base::Result<Mod> MakeMod(const std::filesystem::path& gameDir, const base::BackupStore& store, std::string titleCp1251,
                          std::string authorCp1251);

}  // namespace mod
