#pragma once
// The work files that a replacement writes beside its target (see Replacement in
// base/replace.h) are named "<target's name>.k2tmp-" followed by 16 lowercase hexadecimal
// digits. A process killed while it rebuilt an archive leaves its work file behind; the
// next writer of that archive, which holds the archive's exclusive lock and so knows that
// no replacement of it is under way, clears them away.

#include <filesystem>

namespace base {

// True when candidate's file name is exactly a work-file name of target's: the same name,
// ".k2tmp-" and 16 digits 0-9a-f. Only the names are compared.
bool IsWorkFileOf(const std::filesystem::path& candidate, const std::filesystem::path& target);

// Removes the ordinary files in target's folder that IsWorkFileOf names target's, and
// nothing else. Only a holder of target's exclusive lock may call it. Best effort: a
// leftover that will not go stays for the next writer.
void RemoveLeftoverWorkFiles(const std::filesystem::path& target);

// For a folder that files are extracted into, which no lock covers: removes the work files
// there that no program has open, which a killed run left. On Windows, where work files
// have names, one that opens exclusively is nobody's and goes as it is closed; one that
// another run is writing stays. Elsewhere work files have no name while they are written
// (or go with the run), and nothing is done. Best effort.
void RemoveUnheldWorkFiles(const std::filesystem::path& folder);

}  // namespace base
