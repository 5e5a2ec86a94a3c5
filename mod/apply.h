#pragma once
// Putting a mod's changes on a game, and taking them off again: every archive the changes
// touch is checked, then all of them are rebuilt aside and renamed into place as one change
// (slf::CommitArchives). A change already in place is skipped, so putting a mod on twice,
// or again after a run that stopped midway, changes nothing more than once.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/backup.h"
#include "base/status.h"
#include "mod/mod_file.h"

namespace mod {

// A change that does not fit the game as it is: the archive and member or context as the
// mod names them, and why (Damaged with a reason of the Mod... kind).
struct Conflict {
  std::string archiveCp1251;
  std::string targetCp1251;
  base::Status why;
};

struct ArchiveWork {
  std::string nameCp1251;              // as the mod names it
  std::filesystem::path path;          // the archive's file inside the game folder
  std::vector<const Change*> changes;  // every change of this archive
  std::vector<const Change*> toDo;     // the changes not in place yet, in the mod's order
  std::size_t inPlace = 0;
};

struct Plan {
  std::vector<ArchiveWork> archives;  // in the order the changes first name them
  std::vector<Conflict> conflicts;
};

// What the game holds of each change. Fails, refusing the whole, when an archive named is
// not an archive inside gameDir: missing, no archive, or reached through a link out of it.
base::Result<Plan> PlanChanges(const std::filesystem::path& gameDir, const std::vector<Change>& changes);

// Where a member that taking a mod off puts back stood in the kept original, and the end of
// its directory entry there: put back so, the archive is that original again.
struct Placement {
  std::size_t place = 0;
  std::array<std::uint8_t, 16> tail{};
};

struct Reversal {
  std::vector<Change> changes;
  std::map<std::size_t, Placement> placements;  // by the index of the change they place
};

struct Outcome {
  base::Status status;
  Plan plan;  // as checked; conflicts make status a failure and nothing is written
  // After a failure in the renames: the archives already changed. Empty otherwise.
  std::vector<std::filesystem::path> done;
};

// Checks the changes, keeps each archive's original in store first (when store is given),
// then puts every change not in place yet, all archives at once. With conflicts, the
// status is a ModFindsOther failure and nothing is written.
Outcome PutChanges(const std::filesystem::path& gameDir, const std::vector<Change>& changes,
                   const base::BackupStore* store);
// The same for the changes that take a mod off, each put back member where it stood.
Outcome PutChanges(const std::filesystem::path& gameDir, const Reversal& reversal);

// The changes that take the mod off again, from the archives' kept originals (each checked
// against the digest the mod recorded). NoBackup for an archive whose original is not kept.
base::Result<Reversal> ReverseChanges(const std::filesystem::path& gameDir, const Mod& mod,
                                      const base::BackupStore& store);

}  // namespace mod
