#pragma once
// What is wrong with an entry of a translation file, in the words a user reads.

#include <initializer_list>
#include <string>
#include <string_view>

#include "po/translation.h"

namespace say {

// sentence with %1, %2, ... replaced by the arguments in order.
std::string Fill(std::string_view sentence, std::initializer_list<std::string_view> args);

// The reason for one refused entry (UTF-8).
std::string ReasonFor(const po::EntryProblem& problem);

// "FILE:LINE: CONTEXT: REASON", the line a refused entry is reported with; without a context
// (an entry that has none) "FILE:LINE: REASON".
std::string ProblemLine(std::string_view file, const po::EntryProblem& problem);

}  // namespace say
