#pragma once
// Originals of archives: the copy kept before an archive's first change, and putting it
// back. The store itself is base::BackupStore; these take the archive's lock around it.

#include <filesystem>
#include <vector>

#include "base/backup.h"
#include "base/status.h"
#include "slf/commit.h"

namespace slf {

// Keeps the archive as it is now in the store, unless the store has its original already
// (true when a copy was made). The copy is taken under the archive's shared lock, after
// an interrupted add has been rolled back, so that it is an archive as some writer left it.
base::Result<bool> KeepOriginal(const base::BackupStore& store, const std::filesystem::path& archive,
                                const base::CopyProgress& progress = {});

// After one of our rebuilds put a new file in the archive's place (the old one was before),
// while the writer still holds its lock: the original kept for the old file, in the store
// both front ends use, now belongs to the new one. Best effort: a store that cannot be
// written loses only the link from another path to the original.
void NoteRebuilt(const base::FileIdentity& before, const std::filesystem::path& archive);

// Puts the kept originals of the archives back, all of them or none as CommitArchives
// does (slf/commit.h): each written beside its archive first, then all renamed into place.
// The backups stay in the store. NotFound (NoBackup, naming the archive) when one has none,
// before anything is locked. An archive too damaged to open is restored all the same, and
// one that is gone is made again from its original. An archive named twice counts once.
// progress sees the bytes of all the copies together.
CommitResult RestoreOriginals(const base::BackupStore& store, const std::vector<std::filesystem::path>& archives,
                              const base::CopyProgress& progress = {});
// The same for one archive.
base::Status RestoreOriginal(const base::BackupStore& store, const std::filesystem::path& archive,
                             const base::CopyProgress& progress = {});

}  // namespace slf
