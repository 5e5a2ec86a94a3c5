#pragma once
// Where the pages' text fields were found: kept from the read that fills a control
// (TForm1::ReadEdtText) to the write that stores it back (TForm1::WriteEdtText).

#include <filesystem>
#include <string>

#include "edt/edt.h"

namespace app {

// Where a text field was found by its last read. Writing goes only through a resolved
// field, so an offset that still counts from the member's start is never written to.
struct TextField {
  bool resolved = false;
  edt::FieldPosition position;
  std::string memberCp1251;
};

// Moves field to where its member lies in archive now: a delete on the manager page may
// have rebuilt the archive since the read. A failure when the field cannot be written to:
// never resolved (NotFound), the archive unreadable, or the member gone (NotFound, which
// unresolves it).
base::Status FollowMember(TextField& field, const std::filesystem::path& archive);

}  // namespace app
