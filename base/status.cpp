#include "base/status.h"

#include <algorithm>
#include <cerrno>

#include "base/path.h"

namespace base {

bool IsDiskFull(const SystemError& error) {
  switch (error.domain) {
    case SystemError::Domain::Errno: return error.code == ENOSPC;
    // ERROR_HANDLE_DISK_FULL and ERROR_DISK_FULL.
    case SystemError::Domain::Windows: return error.code == 39 || error.code == 112;
    case SystemError::Domain::None: break;
  }
  return false;
}

Status& Status::In(const std::filesystem::path& file) & {
  file_ = PathToUtf8(file);
  return *this;
}

Status& Status::With(std::initializer_list<std::int64_t> numbers) & {
  numberCount_ = std::min(numbers.size(), kMaxNumbers);
  std::copy_n(numbers.begin(), numberCount_, numbers_.begin());
  return *this;
}

Status& Status::System(SystemError error) & {
  system_ = error;
  if (kind_ != ErrorKind::None && IsDiskFull(error)) kind_ = ErrorKind::DiskFull;
  return *this;
}

std::string Status::Describe() const {
  std::string out = "kind " + std::to_string(static_cast<int>(kind_)) + ", reason " +
                    std::to_string(static_cast<int>(reason_));
  if (!file_.empty()) out += ", file " + file_;
  if (!member_.empty()) out += ", member " + member_;
  for (std::size_t i = 0; i < numberCount_; ++i) out += (i == 0 ? ", numbers " : " ") + std::to_string(numbers_[i]);
  if (system_.domain == SystemError::Domain::Errno) out += ", errno " + std::to_string(system_.code);
  if (system_.domain == SystemError::Domain::Windows) out += ", Windows error " + std::to_string(system_.code);
  if (!legacy_.empty()) out += ", " + legacy_;
  return out;
}

}  // namespace base
