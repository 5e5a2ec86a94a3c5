/*
 * Keeps error codes as errno values and gives no text.
 */
#include "base/os_error.h"

namespace base {

std::string SystemText(const SystemError&) { return {}; }

SystemError ErrorOf(const std::error_code& ec) { return ec ? ErrnoError(ec.value()) : SystemError{}; }

}  // namespace base
