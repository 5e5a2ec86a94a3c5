#pragma once
// The system's own words for an error code, as UTF-8: strerror on POSIX; on Windows the
// text FormatMessageW gives for a GetLastError code, whatever the ANSI code page is.

#include <string>

namespace base {

std::string OsErrorText(unsigned long code);

}  // namespace base
