#pragma once
// k2tool's standard output and error on Windows: the same bytes as everywhere else when
// they go to a file or a pipe (binary mode, "\n" line ends, UTF-8), and text written as
// UTF-16 through the console's own call when they go to a console, whose code page is
// never changed. Elsewhere it does nothing.

namespace cli {

// Called once, before anything is printed.
void SetUpStandardStreams();

}  // namespace cli
