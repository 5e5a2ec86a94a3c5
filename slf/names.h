#pragma once
// The names of the files that the archive code keeps beside an archive "<name>": the
// rebuild's work file "<name>.k2tmp-<16 hex>" (base's kWorkFileMark) and an add's journal
// "<name>.k2journal", written first as "<name>.k2journal.part". They are found by their
// names alone, and an open rolls an archive back from its journal, so nothing extracted
// from an archive may ever take such a name.

#include <string>
#include <string_view>

#include "base/replace.h"
#include "base/text.h"

namespace slf {

inline constexpr std::string_view kJournalSuffix = ".k2journal";
inline constexpr std::string_view kJournalPartSuffix = ".k2journal.part";
using base::kWorkFileMark;

// True when name (Windows-1251) holds ".k2journal" or ".k2tmp-" in any letter case: the
// systems whose file names ignore case would take "GAME.SLF.K2JOURNAL" for the journal
// of game.slf.
inline bool IsReservedFileName(std::string_view name) {
  const std::string folded = base::FoldCp1251(name);
  return folded.find(kJournalSuffix) != std::string::npos || folded.find(kWorkFileMark) != std::string::npos;
}

}  // namespace slf
