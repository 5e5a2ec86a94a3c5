#pragma once
// The result type of every core operation: success, or what failed and why, as facts (the
// kind, a finer reason, the file, the member, a few numbers, the system's error code). The
// words for a person are the front ends' business (say::Detail); nothing here is prose.
// Header only but for Describe: k2tool's picture module uses it and links nothing of ours.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace base {

// What went wrong, coarse enough for a front end to pick its sentence.
enum class ErrorKind {
  None,
  OpenFailed,   // the file could not be opened or created
  ReadFailed,   // a read failed or came back short
  WriteFailed,  // a write failed or came back short (an I/O error)
  SeekFailed,
  SyncFailed,  // flushing to disk failed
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
  SourceUnreadable,  // the file whose content was to go into an archive could not be read
  Busy,              // another program holds the file's lock; nothing was changed
  Cancelled,         // the user stopped the operation; what it promises for a failure holds
  DiskFull,          // the system had no room left: whatever step it was, the disk is full
  AlreadyThere,      // the name is taken: by a member of the archive, by another file of the
                     // same batch, or by a file where a new one was to be made
};

// What exactly was wrong, where the kind alone does not say. The numbers a reason uses are
// named beside it, in the order they are given to With.
enum class Reason {
  None,               // the kind and the system's code say it all
  ProgramFault,       // the program used a call wrongly (no file open, an unknown mode): a fault of ours
  NotOrdinaryFile,    // a device, a pipe or a socket where a file was to be
  FolderInTheWay,     // a folder where a file was to be
  LinkInTheWay,       // a symbolic link where a file or a folder was to be
  DanglingLink,       // a symbolic link that leads to nothing there is
  FileInTheWay,       // a file where a folder was to be
  NoSuchFolder,       // the folder a file was to be written into is not there
  UnexpectedEnd,      // the file ended before the bytes that were to be read
  NoFreeName,         // no free name for a work file beside the target
  NoTemporaryFolder,  // no folder for temporary files could be made
  FileTooLarge,       // a file larger than the program reads whole; {limit in bytes}
  AddToItself,        // an archive cannot be added to itself
  OutputIsInput,      // the output is the same file as this input (the file), which writing it would destroy
  // Archives.
  ShorterThanHeader,   // shorter than an archive's header
  NegativeEntryCount,  // {count}
  EntriesDoNotFit,     // {count, file size}
  MemberOutside,       // the member lies outside the file; {offset, length, file size}
  ArchiveTooLarge,     // the archive would grow to {size} bytes; it must stay below 2 GiB
  ForeignJournal,      // a recovery file that is not this archive's lies beside it (the file); left alone
  JournalCutShort,
  NotAJournal,
  JournalContradicts,
  JournalChecksum,        // its checksum does not hold
  JournalNotThisArchive,  // the archive is not the one the add was changing
  UndoFailed,             // a change failed and what it had written could not be put back either
  UndoDeferred,           // a change failed and is put back when the archive is next opened
  AddNotUndone,           // an interrupted add cannot be undone
  NoSuchMember,           // the member is not in the archive
  MemberChanged,          // another program changed the member since it was read; nothing was written
  MemberMoved,            // no member lies any more where the one a change was meant for lay
  UnsafeName,             // the member's name cannot be made a safe file name inside the folder
  MemberExists,           // a member of the name is in the archive, or earlier in the same batch
  SizeChanged,            // the file's size changed while it was being added
  SameFileAsEarlier,      // the member would be written to the file an earlier member of the same run goes to
  // Text fields.
  FieldOutsideArchive,  // a field whose position counts from no archive
  FieldOutsideMember,   // {offset, length}: the field does not lie inside its member
  FieldTooLong,         // a text longer than its field
  TextDoesNotReadBack,  // a text written does not read back the same
  // Images.
  ImageHeaderCut,        // the file ends inside the image's header
  FrameRecordCut,        // the file ends inside a frame's record
  PaletteCut,            // the file ends inside the palette
  NoSuchFrame,           // {frame asked for, frames the image has}
  FrameSizeNotPicture,   // {width, height}
  FrameSizeOutOfBounds,  // {width, height}: a frame to write must be 1 to 32767 points each way
  NegativeFrameLength,
  FrameDataOutside,    // the frame's data lies outside the file
  FrameCannotBeCoded,  // {width, height, bytes}: more pixels than those bytes can code
  FlagsNotCoded,       // {flags}: only images with flags 40 or 41 hold coded frames
  ImageTooLarge,       // the image would reach 2 GiB
  NoFrames,            // an image needs at least one frame
  TooManyFrames,       // {frames}: at most 32767
  TooManyPixels,
  TooManyColours,      // {colours, most the palette holds}
  TooFewColours,       // {colours}: none besides the transparent one for a picture
  PixelsDoNotMatch,    // the picture's pixels do not match its size
  NoRoomForPicture,    // {width, height}: too large to hold in memory
  PictureTooLarge,     // {width, height, most points}: more points than a frame can sensibly have
  PictureDataMissing,  // the picture's coded data breaks off: part of it is missing
  PictureUnreadable,   // the picture file cannot be decoded
  PictureNotEncoded,   // the picture cannot be encoded
  PictureCutShort,     // the picture file is cut short
  NotBmpPng,           // not a BMP or PNG picture
  NotBmpPngJpeg,       // not a BMP, PNG or JPEG picture
  NotBmpPngName,       // a picture to write must be named .bmp or .png
  NotIndexedPicture,   // {bits per point}: no colour table of at most 256 colours
  // The store of originals.
  NoBackup,         // the archive has no kept original
  OtherFileThere,   // another file than the one whose original is kept now lies at the path
  TooManyBackups,   // too many kept originals share one name
  UserDataUnknown,  // the user's data folder is unknown
  NotEnoughRoom,    // {bytes needed, bytes free}: the disk cannot hold what is to be written
  // k2tool's picture module (the file).
  PictureModuleMissing,      // it is not beside k2tool
  PictureModuleNotLoadable,  // it cannot be loaded: no library, damaged, not k2tool's, or short of a library it needs
  PictureModuleOtherBuild,   // it comes from another build of k2tool
  // Mods. {line} is the line of the mod's list of changes where the fault lies.
  ModNotAMod,              // no list of changes where a mod has its list
  ModBadLine,              // {line}: a line that is not a change as the list spells one
  ModNewerVersion,         // {version, the newest this program reads}
  ModUnsafeArchive,        // {line}: an archive named that could lie outside the game folder, or is no .slf
  ModUnsafeMember,         // {line}: a member name extraction refuses
  ModRepeatedChange,       // {line}: a second change of one member or one text
  ModTextInChangedMember,  // {line}: a text change inside a member the mod replaces or deletes
  ModTextRefused,          // {line}: a text a translation could not carry into its field
  ModBytesDoNotMatch,      // {line}: the new bytes are missing, extra, or not what the list says
  ModNothingChanged,       // no archive with a kept original differs from it
  ModNoOriginals,          // no archive of the game folder has a kept original
  // Why a change of a mod does not fit the game as it is.
  ModFindsOther,             // the member or text is neither what the mod expects nor what it puts
  ModNameTaken,              // a member of the name to add is there already, with other bytes
  ModMemberMissing,          // the member to replace or delete is not there
  ModOriginalDiffers,        // the kept original is not the one the mod was made from
  ModArchiveMissing,         // no archive of that name lies in the game folder (or it is no archive)
  ModArchiveOutside,         // the archive's file, every link followed, lies outside the game folder
  Last = ModArchiveOutside,  // keep it the last: the tests word every reason up to it
};

// The system's own code for a failure, and whose codes they are: errno values (POSIX, and
// the C library on Windows) or Windows' GetLastError codes.
struct SystemError {
  enum class Domain { None, Errno, Windows };
  Domain domain = Domain::None;
  unsigned long code = 0;
  bool operator==(const SystemError&) const = default;
};

inline SystemError ErrnoError(int code) { return {SystemError::Domain::Errno, static_cast<unsigned long>(code)}; }
inline SystemError WindowsError(unsigned long code) { return {SystemError::Domain::Windows, code}; }
// The code a std::error_code carries, in its system's domain.
SystemError ErrorOf(const std::error_code& ec);

// True for the codes with which a system says its disk is full.
inline bool IsDiskFull(const SystemError& error) {
  switch (error.domain) {
    case SystemError::Domain::Errno:
      return error.code == ENOSPC;
    // ERROR_HANDLE_DISK_FULL and ERROR_DISK_FULL.
    case SystemError::Domain::Windows:
      return error.code == 39 || error.code == 112;
    case SystemError::Domain::None:
      break;
  }
  return false;
}

class [[nodiscard]] Status {
 public:
  static constexpr std::size_t kMaxNumbers = 4;

  Status() = default;
  static Status Ok() { return Status(); }
  static Status Fail(ErrorKind kind, Reason reason = Reason::None) {
    Status st;
    st.kind_ = kind;
    st.reason_ = reason;
    return st;
  }
  // The facts, added where the failure is found; each returns the status (a temporary's by
  // value), so that they chain:
  //   return Status::Fail(ErrorKind::Damaged, Reason::EntriesDoNotFit).In(path).With({count, size});
  Status In(const std::filesystem::path& file) && { return std::move(In(file)); }
  Status& In(const std::filesystem::path& file) & {
    const std::u8string utf8 = file.u8string();
    file_.assign(utf8.begin(), utf8.end());
    return *this;
  }
  Status Member(std::string_view nameCp1251) && { return std::move(Member(nameCp1251)); }
  Status& Member(std::string_view nameCp1251) & {
    member_ = std::string(nameCp1251);
    return *this;
  }
  Status With(std::initializer_list<std::int64_t> numbers) && { return std::move(With(numbers)); }
  Status& With(std::initializer_list<std::int64_t> numbers) & {
    numberCount_ = std::min(numbers.size(), kMaxNumbers);
    std::copy_n(numbers.begin(), numberCount_, numbers_.begin());
    return *this;
  }
  // The system's code. One that means a full disk makes the failure DiskFull.
  Status System(SystemError error) && { return std::move(System(error)); }
  Status& System(SystemError error) & {
    system_ = error;
    if (kind_ != ErrorKind::None && IsDiskFull(error)) kind_ = ErrorKind::DiskFull;
    return *this;
  }
  Status Errno(int code) && { return std::move(Errno(code)); }
  Status& Errno(int code) & { return System({SystemError::Domain::Errno, static_cast<unsigned long>(code)}); }
  Status Windows(unsigned long code) && { return std::move(Windows(code)); }
  Status& Windows(unsigned long code) & { return System({SystemError::Domain::Windows, code}); }
  // The same facts under another kind (the failure of a step counts as the operation's).
  Status As(ErrorKind kind) && { return std::move(As(kind)); }
  Status& As(ErrorKind kind) & {
    kind_ = kind;
    return *this;
  }
  Status Because(Reason reason) && { return std::move(Because(reason)); }
  Status& Because(Reason reason) & {
    reason_ = reason;
    return *this;
  }

  bool ok() const { return kind_ == ErrorKind::None; }
  explicit operator bool() const { return ok(); }
  ErrorKind kind() const { return kind_; }
  Reason reason() const { return reason_; }
  // The file, as UTF-8; empty when the failure concerns none.
  const std::string& file() const { return file_; }
  // The member of an archive, in Windows-1251; empty when none.
  const std::string& member() const { return member_; }
  std::size_t numberCount() const { return numberCount_; }
  std::int64_t number(std::size_t i) const { return i < numberCount_ ? numbers_[i] : 0; }
  const SystemError& system() const { return system_; }

  // Every fact in one line, for tests and tools that report to a developer, never to a user.
  std::string Describe() const;

 private:
  ErrorKind kind_ = ErrorKind::None;
  Reason reason_ = Reason::None;
  std::string file_;
  std::string member_;
  std::array<std::int64_t, kMaxNumbers> numbers_{};
  std::size_t numberCount_ = 0;
  SystemError system_;
};

// A value or the Status that says why there is none.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}          // NOLINT: implicit on purpose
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
