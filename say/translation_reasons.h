#pragma once
// What is wrong with an entry of a translation file, in the words a user reads.

#include <string>
#include <string_view>

#include "po/po_file.h"
#include "po/translation.h"
#include "say/detail.h"

namespace say {

// The reason for one refused entry (UTF-8).
std::string ReasonFor(const po::EntryProblem& problem);

// What is wrong on a line of a translation file that cannot be parsed (UTF-8).
std::string SyntaxReason(const po::ParseError& error);

// "FILE:LINE: CONTEXT: REASON", the line a refused entry is reported with; without a context
// (an entry that has none) "FILE:LINE: REASON".
std::string ProblemLine(std::string_view file, const po::EntryProblem& problem);

}  // namespace say
