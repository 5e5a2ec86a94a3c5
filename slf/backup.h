#pragma once
// Originals of archives: the copy kept before an archive's first change, and putting it
// back. The store itself is base::BackupStore; these take the archive's lock around it.

#include <filesystem>

#include "base/backup.h"
#include "base/status.h"

namespace slf {

// Keeps the archive as it is now in the store, unless the store has its original already
// (true when a copy was made). The copy is taken under the archive's shared lock, after
// an interrupted add has been rolled back, so that it is an archive as some writer left it.
base::Result<bool> KeepOriginal(const base::BackupStore& store, const std::filesystem::path& archive,
                                const base::CopyProgress& progress = {});

// Puts the kept original back in the archive's place in one step, under the archive's
// exclusive lock: until the rename the archive is as it was, and a failure leaves no work
// file. The backup stays in the store. NotFound when the archive has none. An archive too
// damaged to open is restored all the same.
base::Status RestoreOriginal(const base::BackupStore& store, const std::filesystem::path& archive,
                             const base::CopyProgress& progress = {});

}  // namespace slf
