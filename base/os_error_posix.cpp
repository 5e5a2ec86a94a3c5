#include <cstring>

#include "base/os_error.h"

namespace base {

std::string OsErrorText(unsigned long code) { return std::strerror(static_cast<int>(code)); }

}  // namespace base
