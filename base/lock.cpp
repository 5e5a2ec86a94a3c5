/*
 * Moves a lock between objects, leaving the source holding nothing.
 */
#include "base/lock.h"

#include <utility>

namespace base {

bool LocksExclude() { return true; }

FileLock::FileLock(FileLock&& other) noexcept { *this = std::move(other); }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // TakeHandle overwrites this lock's handle, so the old one must go first.
    Release();
    TakeHandle(other);
    path_ = std::move(other.path_);
    held_ = std::exchange(other.held_, false);
    mode_ = other.mode_;
    identity_ = other.identity_;
  }
  return *this;
}

}  // namespace base
