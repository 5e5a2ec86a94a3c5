#pragma once
// A mod with one change of each kind, its payload holding a zero byte, for the tests and
// the fuzz target's seeds.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/sha256.h"
#include "mod/mod_file.h"

namespace testsupport {

inline mod::Mod ModOfEveryKind() {
  mod::Mod m;
  m.titleCp1251 = "\xcd\xee\xe2\xfb\xe5 \xeb\xe8\xf6\xe0";  // Windows-1251
  m.authorCp1251 = "author";
  const std::vector<std::uint8_t> picture{1, 2, 3, 0, 5};
  m.changes.push_back({mod::ChangeKind::Replaced,
                       "Data\\Faces.slf",
                       "BIGFACES\\02.sti",
                       base::Sha256Of("old"),
                       base::Sha256Of(picture),
                       picture,
                       {}});
  m.changes.push_back(
      {mod::ChangeKind::Added, "Data\\Faces.slf", "new.sti", std::nullopt, base::Sha256Of("n"), {'n'}, {}});
  m.changes.push_back(
      {mod::ChangeKind::Deleted, "Data\\Bigitems.slf", "gone.sti", base::Sha256Of("g"), std::nullopt, {}, {}});
  m.changes.push_back({mod::ChangeKind::Text,
                       "Data\\Binarydata.slf",
                       "merc/1/bio",
                       base::Sha256Of("was"),
                       base::Sha256Of("now"),
                       {},
                       "now"});
  return m;
}

}  // namespace testsupport
