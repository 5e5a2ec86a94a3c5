/*
 * Spells a status out as text: kind and reason come first as their enum values, then only those
 * facts that are set.
 */
#include "base/status.h"

namespace base {

std::string Status::Describe() const {
  std::string out = "kind " + std::to_string(static_cast<int>(kind_)) + ", reason " +
                    std::to_string(static_cast<int>(reason_));
  if (!file_.empty()) out += ", file " + file_;
  if (!member_.empty()) out += ", member " + member_;
  // The label comes with the first number only, so With({3, 90}) adds ", numbers 3 90".
  for (std::size_t i = 0; i < numberCount_; ++i) out += (i == 0 ? ", numbers " : " ") + std::to_string(numbers_[i]);
  if (system_.domain == SystemError::Domain::Errno) out += ", errno " + std::to_string(system_.code);
  if (system_.domain == SystemError::Domain::Windows) out += ", Windows error " + std::to_string(system_.code);
  return out;
}

}  // namespace base
