#pragma once
// Replacing several archives as one change, as far as the system allows it: either every
// archive named is replaced, or none is, or (when the system fails in the middle of the
// last step) the caller learns exactly which ones already are.
//
//   1. Every archive is locked exclusively, in the order of their canonical paths, so that
//      two such changes never wait for each other in a circle. An interrupted add is rolled
//      back by the open, as for any writer.
//   2. There must be room for every replacement at once on each disk: the new archives are
//      all written before the old ones go.
//   3. Each new archive is written through the caller's function into a work file beside
//      its archive, and flushed.
//   4. Only then are they renamed into place, one after another.
// A failure in 1 to 3 changes nothing and leaves no work file. A failure in 4 stops there;
// the result names the archives renamed before it, the others are as they were.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/status.h"
#include "slf/archive.h"

namespace slf {

struct NewArchive {
  // Any path that names the archive; a symbolic link stays a link to its new content.
  std::filesystem::path archive;
  // The new archive's size in bytes, for the check of room before anything is written.
  std::int64_t bytes = 0;
  // Where no file lies at that path, the new archive is created there; otherwise that is
  // an OpenFailed failure of step 1.
  bool mayCreate = false;
  // Writes the whole new archive into out (empty, open "r+b") while the archive is locked.
  // current is the archive as it opened; null when it is created, or when it is too
  // damaged to open as an archive (still locked; the function decides whether to go on).
  // Its failure stops the change before anything is renamed.
  std::function<base::Status(Archive* current, base::File& out)> write;
};

struct CommitResult {
  base::Status status;
  // After a failure in the renames: the archives (as the caller named them) already
  // replaced, in the order they were. Empty when nothing was changed.
  std::vector<std::filesystem::path> done;
  bool ok() const { return status.ok(); }
};

// The change described above. Two entries that name one file are a fault of the caller's
// (InvalidArgument). Too little room is DiskFull with the reason NotEnoughRoom, in the
// folder that lacks it, with the bytes needed and the bytes free.
CommitResult CommitArchives(const std::vector<NewArchive>& archives);

}  // namespace slf
