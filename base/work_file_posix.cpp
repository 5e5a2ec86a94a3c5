#include "base/work_file.h"

namespace base {

// A work file here has no name while it is written, or goes with the run that wrote it:
// there is nothing a killed run leaves to clear.
void RemoveUnheldWorkFiles(const std::filesystem::path& folder) { (void)folder; }

}  // namespace base
