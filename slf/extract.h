#pragma once
// Writing members out of an archive into a folder on disk: the names they may take there,
// and the copy of their bytes. Both front ends extract through these, so a name that one
// of them refuses the other refuses too.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "base/status.h"
#include "slf/archive.h"

namespace slf {

// True when name (Windows-1251) is one file name that stays inside the folder it is
// written to, that Windows holds as written, and that is none of the names the archive
// code gives its own files (slf/names.h).
bool IsSafeFileName(std::string_view name);

// The names (Windows-1251) under which a member is written: its bare name alone, or with
// keepFolders every component of its whole name, the file's name last. Nothing when one
// of them is not a safe file name.
std::optional<std::vector<std::string>> OutputNames(std::string_view memberName, bool keepFolders);

// Copies the member's bytes to out from its offset 0, in chunks of kCopyChunk. A member
// whose range lies outside the archive is refused (OutOfRange) before anything is read.
base::Status CopyMember(Archive& archive, const EntryView& entry, base::File& out);

// Creates the folders below root one by one, never through a symbolic link that could
// lead outside root; folder receives the innermost one.
base::Status MakeFolders(const std::filesystem::path& root, const std::vector<std::filesystem::path>& folders,
                         std::filesystem::path& folder);

// Writes the member to target. A symbolic link or a folder standing there is refused; a
// file already there is replaced only once the new content is complete on disk, and a
// new file appears only whole. A range outside the archive fails with OutOfRange before
// target is touched.
base::Status ExtractMember(Archive& archive, const EntryView& entry, const std::filesystem::path& target);

// One member and the file it is to be written to.
struct ExtractJob {
  EntryView entry;
  std::filesystem::path target;
};

// Where one member goes below the folder it is extracted into: the folders to make there,
// outermost first (none for a bare name), and the file's name.
struct PlannedExtraction {
  std::size_t index;
  std::vector<std::filesystem::path> folders;
  std::filesystem::path file;
};

// The places of the members at indexes, by OutputNames: all of them, or nothing when one
// has no safe name (*unsafe, when given, receives the first such index). Both front ends
// plan through this, so that nothing is written before every name has been checked.
std::optional<std::vector<PlannedExtraction>> PlanExtraction(const Archive& archive,
                                                             const std::vector<std::size_t>& indexes,
                                                             bool keepFolders, std::size_t* unsafe = nullptr);

// Makes each plan's folders below root (MakeFolders), in plan order, and gives the jobs
// for the plans up to the first whose folders cannot be made; folderFailure says why (OK
// when every plan got its folder).
std::vector<ExtractJob> PrepareFolders(const Archive& archive, const std::vector<PlannedExtraction>& plans,
                                       const std::filesystem::path& root, base::Status& folderFailure);

struct ExtractOutcome {
  std::size_t placed = 0;  // jobs put in place, from the first on
  bool cancelled = false;  // progress asked to stop; status is then Cancelled
  base::Status status;
};

// Extracts many members at once, each job as ExtractMember would (the same refusals, an
// existing file replaced only by complete content), but made durable together rather than
// one by one. The members are written aside in list order, progress told after each
// (false stops); then the files written aside are flushed, then put in place in list order
// and their folders flushed once. So two jobs with the same target leave the later one's
// content. On a failure or a stop at job k the jobs before it are flushed and put in
// place (placed == k) and nothing of the others is left, not even a work file; status
// says what failed. When status is OK every file is whole on disk.
ExtractOutcome ExtractMembers(Archive& archive, const std::vector<ExtractJob>& jobs,
                              const std::function<bool(std::size_t done, std::size_t total)>& progress = {});

}  // namespace slf
