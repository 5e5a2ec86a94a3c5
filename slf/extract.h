#pragma once
// Writing members out of an archive into a folder on disk: the names they may take there,
// and the copy of their bytes. Every way of extracting, in the window and in k2tool, runs
// through Extract, so a name that one of them refuses the others refuse too.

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
// lead outside root; folder receives the innermost one, made (when given) each folder that
// was created, outermost first.
base::Status MakeFolders(const std::filesystem::path& root, const std::vector<std::filesystem::path>& folders,
                         std::filesystem::path& folder, std::vector<std::filesystem::path>* made = nullptr);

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
// has no safe name (*unsafe, when given, receives the first such index). Two members whose
// places differ only in letter case, as Windows sees them, get one place, spelled as the
// earlier one has it, so that they go to one file on every system.
std::optional<std::vector<PlannedExtraction>> PlanExtraction(const Archive& archive,
                                                             const std::vector<std::size_t>& indexes, bool keepFolders,
                                                             std::size_t* unsafe = nullptr);

// Makes each plan's folders below root (MakeFolders), in plan order, and gives the jobs
// for the plans up to the first whose folders cannot be made; folderFailure says why (OK
// when every plan got its folder); made (when given) receives the folders created.
std::vector<ExtractJob> PrepareFolders(const Archive& archive, const std::vector<PlannedExtraction>& plans,
                                       const std::filesystem::path& root, base::Status& folderFailure,
                                       std::vector<std::filesystem::path>* made = nullptr);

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

// ---- One extraction --------------------------------------------------------------------

// What a run does with a member whose name no file inside the folder may take.
enum class UnsafeNameRule {
  RefuseRun,  // nothing is written
  StopThere,  // the members before it are written, and the run fails at it
};

// What a run does with members that go to one file: the same place, letter case aside.
enum class SameFileRule {
  LaterWins,  // each is written in turn, so the later member's content stays
  RefuseRun,  // nothing is written; the result lists them
};

// What to extract, where, and the rules of the way the user extracts.
struct ExtractionPlan {
  std::vector<std::size_t> members;  // indexes in the directory, in the order they are written
  std::filesystem::path folder;      // made when it is missing
  bool keepFolders = false;          // the folders of the members' names made below folder
  UnsafeNameRule unsafeName = UnsafeNameRule::RefuseRun;
  SameFileRule sameFile = SameFileRule::LaterWins;
};

// Two members that go to one file; the later one's content replaces the earlier one's.
struct SameFile {
  std::size_t earlier;
  std::size_t later;
  std::filesystem::path file;
};

struct ExtractionResult {
  // Why the run wrote nothing, or stopped, when it was the plan's rules that said so.
  enum class Refusal { None, UnsafeName, SameFile };

  // OK when every member is on disk. Otherwise what ended the run: Cancelled when progress
  // asked to stop, OutOfRange (nothing written) when a member lies outside the archive,
  // InvalidArgument with refusal set when a rule of the plan refused (the reason UnsafeName
  // or SameFileAsEarlier, the member named), InvalidArgument (OutputIsInput, nothing
  // written) when a member would go over the archive itself, else the system's failure to
  // write a file or make a folder, the files before it kept.
  base::Status status;
  Refusal refusal = Refusal::None;
  std::size_t unsafe = 0;  // with Refusal::UnsafeName: the member whose name is not safe
  bool cancelled = false;
  // The files on disk now that the run put there, each once, in the order first written.
  std::vector<std::filesystem::path> written;
  // Which member replaced which: those that happened, or with Refusal::SameFile those that
  // would have, in plan order.
  std::vector<SameFile> sameFile;
};

// Extracts plan.members into plan.folder. Everything the rules can refuse is found before
// the first file is written: a range outside the archive, an unsafe name (RefuseRun), and
// members that go to one file (RefuseRun). Then the folders are made in plan order, the
// first that cannot be made ending the run there, and the members are written as
// ExtractMembers writes them, progress told after each (false stops). An index outside the
// directory is refused as OutOfRange.
ExtractionResult Extract(Archive& archive, const ExtractionPlan& plan,
                         const std::function<bool(std::size_t done, std::size_t total)>& progress = {});

}  // namespace slf
