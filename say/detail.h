#pragma once
// The one routine that turns a failure into the words a user reads after its sentence, for
// k2editor and k2tool alike.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace say {

// sentence with %1, %2, ... replaced by the arguments in order.
std::string Fill(std::string_view sentence, std::initializer_list<std::string_view> args);

// The system's reason for its error code, in Russian; on Windows the system's own text (in
// the system's language) follows in brackets. An unknown code is "системная ошибка N".
std::string SystemReason(const base::SystemError& error);

// What failed and why, in Russian (UTF-8): "FILE: «MEMBER»: REASON: SYSTEM'S REASON", each
// part there when the status has it. A few kinds explain themselves and stand alone (a file
// another program holds, one marked read-only, a name too long, a full disk). Empty for
// success.
std::string Detail(const base::Status& status);

// The sentence for a change of several files that stopped midway, naming those already
// changed: "SENTENCE (уже заменены: A, B)"; the sentence alone when none was.
std::string WithDone(std::string_view sentence, const std::vector<std::string>& doneUtf8);

// "SENTENCE: DETAIL", or the sentence alone when there is no detail: one line as k2tool
// prints it.
std::string FailureLine(std::string_view sentence, const base::Status& status);

}  // namespace say
