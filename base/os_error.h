#pragma once
// The system's own words for an error code, as UTF-8, where they may be shown: on Windows
// the text FormatMessageW gives for a GetLastError code, in the system's language, whatever
// the ANSI code page is. Elsewhere nothing: the Russian words of say::SystemReason stand alone.

#include <string>

#include "base/status.h"

namespace base {

std::string SystemText(const SystemError& error);

}  // namespace base
