#pragma once
// The result type of every core operation: success, or what failed and why.

#include <optional>
#include <string>
#include <utility>

namespace base {

// What went wrong, coarse enough for a front end to pick its sentence.
enum class ErrorKind {
  None,
  OpenFailed,       // the file could not be opened or created
  ReadFailed,       // a read failed or came back short
  WriteFailed,      // a write failed or came back short (disk full, I/O error)
  SeekFailed,
  SyncFailed,       // flushing to disk failed
  CloseFailed,
  RenameFailed,     // the final replacement of a file was refused
  Damaged,          // an archive or image breaks the format's invariants
  OutOfRange,       // an offset or range lies outside the file or member
  NotFound,         // a named member is not in the archive
  TooLarge,         // a result would reach 2 GiB, or a size is beyond what we allocate
  NameTooLong,      // a member name longer than 255 bytes
  Unrepresentable,  // text with a character that Windows-1251 cannot hold
  ReadOnly,         // the target file is marked read-only
  JournalInvalid,   // an interrupted add left a journal that does not fit the archive
  InvalidArgument,
  SourceUnreadable, // the file whose content was to go into an archive could not be read
  Busy,             // another program holds the file's lock; nothing was changed
  Cancelled,        // the user stopped the operation; what it promises for a failure holds
  AlreadyThere,     // the name is taken: by a member of the archive, by another file of the
                    // same batch, or by a file where a new one was to be made
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Fail(ErrorKind kind, std::string detail) { return Status(kind, std::move(detail)); }

  bool ok() const { return kind_ == ErrorKind::None; }
  explicit operator bool() const { return ok(); }
  ErrorKind kind() const { return kind_; }
  // UTF-8 detail for people: which file, and the system's reason.
  const std::string& detail() const { return detail_; }

 private:
  Status(ErrorKind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  ErrorKind kind_ = ErrorKind::None;
  std::string detail_;
};

// A value or the Status that says why there is none.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Status status) : status_(std::move(status)) {}  // NOLINT
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Status& status() const { return status_; }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace base
