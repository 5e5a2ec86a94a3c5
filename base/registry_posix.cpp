#include "base/registry.h"

namespace base {

// No registry on this system: every key is missing.
RegistryText ReadMachineText(std::string_view, std::string_view) { return {}; }

}  // namespace base
