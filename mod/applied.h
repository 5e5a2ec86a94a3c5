#pragma once
// The mods put on each game folder and not yet taken off, kept beside the store of
// originals (they come off through it): "<store>.mods", one line a mod, oldest first:
//   SECONDS<TAB>GAME FOLDER<TAB>MOD DIGEST<TAB>TITLE<TAB>AUTHOR<TAB>MOD FILE
// (UTF-8; the seconds since 1970, the game folder's canonical path).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/backup.h"
#include "base/sha256.h"
#include "base/status.h"
#include "mod/mod_file.h"

namespace mod {

struct Applied {
  std::int64_t seconds = 0;
  std::string gameUtf8;
  std::string digestHex;  // of the mod file's bytes
  std::string titleUtf8;
  std::string authorUtf8;
  std::string fileUtf8;
};

std::filesystem::path AppliedList(const base::BackupStore& store);
// The mods of gameDir, newest first.
base::Result<std::vector<Applied>> ListApplied(const base::BackupStore& store, const std::filesystem::path& gameDir);
// Notes the mod as put on gameDir (once: a mod put on again keeps its first line).
base::Status NoteApplied(const base::BackupStore& store, const std::filesystem::path& gameDir,
                         const base::Digest& digest, const Mod& mod, const std::filesystem::path& file);
// Forgets the mod of gameDir, when it was noted.
base::Status ForgetApplied(const base::BackupStore& store, const std::filesystem::path& gameDir,
                           const base::Digest& digest);

}  // namespace mod
