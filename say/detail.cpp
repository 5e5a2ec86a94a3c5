/*
 * Turns a base::Status into words a person can read. FailureLine sets the caller's sentence before
 * what Detail makes of the status; Detail joins the file, the member, the reason and the system's
 * error with ": ", and falls back on the kind when neither reason nor system error is known. The
 * tables below map codes to fixed sentences, an empty view meaning that there are no words for a
 * code. Numbers and names get into a sentence through its %1 to %9 marks. Nothing is kept between
 * calls, so they may come in any order.
 */
#include "say/detail.h"

#include <cerrno>
#include <vector>

#include "base/os_error.h"
#include "base/text.h"
#include "say/sentences.h"

namespace say {

using base::ErrorKind;
using base::Reason;

namespace {

// Replaces %1 to %9 by the values of args, counted from 1: "%2 of %1" with "a" and "b" gives "b of
// a". The sentence is walked once and values go straight to the output, so a percent sign inside a
// file name is never taken for a mark. A template because Fill brings a list of views and Detail a
// vector of strings; both have size() and a begin() that can be moved by a number.
template <class Args>
std::string FillFrom(std::string_view sentence, const Args& args) {
  std::string out;
  for (std::size_t i = 0; i < sentence.size(); ++i) {
    // The zero stands for "nothing follows", so a percent sign at the very end is copied as it is.
    const char next = i + 1 < sentence.size() ? sentence[i + 1] : '\0';
    // Means something only when next is a digit ('3' gives 3); for characters below '0' it wraps
    // to a huge number, which the digit test in the condition keeps from being used.
    const std::size_t n = static_cast<std::size_t>(next - '0');
    // A mark without a value stays visible: with two values "%3" is copied unchanged, and so is
    // "%0". Only one digit is read, so "%12" is value 1 followed by a "2".
    if (sentence[i] == '%' && next >= '1' && next <= '9' && n <= args.size()) {
      out += *(args.begin() + (n - 1));
      // Steps onto the digit; the loop's own step then passes it.
      ++i;
    } else {
      out += sentence[i];
    }
  }
  return out;
}

// Codes that mean the same to a reader share one sentence. The constants come from the platform's
// errno.h, so the numbers behind them may differ between builds.
std::string_view ErrnoWords(unsigned long code) {
  switch (code) {
    case ENOENT:
      return kSysNotFound;
    case EACCES:
    case EPERM:
      return kSysNoPermission;
    case EISDIR:
      return kSysIsFolder;
    case ENOTDIR:
      return kSysNotFolder;
    case ENOSPC:
      return kDiskFullReason;
    case EROFS:
      return kSysReadOnlyFileSystem;
    case ENAMETOOLONG:
      return kSysNameTooLong;
    case ELOOP:
    case EMLINK:
      return kSysTooManyLinks;
    case EFBIG:
      return kSysFileTooLarge;
    case EBUSY:
    case ETXTBSY:
      return kSysInUse;
    case EIO:
      return kSysIoError;
    case EEXIST:
      return kSysExists;
    case EMFILE:
    case ENFILE:
      return kSysTooManyOpen;
    case ENOMEM:
      return kSysNoMemory;
    case EINVAL:
      return kSysInvalid;
    default:
      // Empty rather than a general phrase, so that SystemReason can name the number instead.
      return {};
  }
}

// Windows' codes by number, so that every build can name them.
std::string_view WindowsWords(unsigned long code) {
  switch (code) {
    case 2:
      return kSysNotFound;  // ERROR_FILE_NOT_FOUND
    case 3:
      // Windows tells a missing folder on the way from a missing file, where ENOENT covers both;
      // hence words of its own.
      return kSysPathNotFound;  // ERROR_PATH_NOT_FOUND
    case 4:
      return kSysTooManyOpen;  // ERROR_TOO_MANY_OPEN_FILES
    case 5:
      return kSysNoPermission;  // ERROR_ACCESS_DENIED
    // In these groups the name beside a return belongs to the case just above it: 8 is
    // ERROR_NOT_ENOUGH_MEMORY and 14 is ERROR_OUTOFMEMORY.
    case 8:                     // ERROR_NOT_ENOUGH_MEMORY
    case 14:
      return kSysNoMemory;  // ERROR_OUTOFMEMORY
    case 19:
      return kSysReadOnlyFileSystem;  // ERROR_WRITE_PROTECT
    case 23:                          // ERROR_CRC
    case 29:                          // ERROR_WRITE_FAULT
    case 30:                          // ERROR_READ_FAULT
    case 1117:
      return kSysIoError;  // ERROR_IO_DEVICE
    case 32:               // ERROR_SHARING_VIOLATION
    case 33:               // ERROR_LOCK_VIOLATION
    case 170:
      return kSysInUse;  // ERROR_BUSY
    case 39:             // ERROR_HANDLE_DISK_FULL
    case 112:
      return kDiskFullReason;  // ERROR_DISK_FULL
    case 80:                   // ERROR_FILE_EXISTS
    case 183:
      return kSysExists;  // ERROR_ALREADY_EXISTS
    case 87:
      return kSysInvalid;  // ERROR_INVALID_PARAMETER
    case 206:
      return kSysNameTooLong;  // ERROR_FILENAME_EXCED_RANGE
    case 223:
      return kSysFileTooLarge;  // ERROR_FILE_TOO_LARGE
    case 267:
      return kSysNotFolder;  // ERROR_DIRECTORY
    case 336:
      return kSysIsFolder;  // ERROR_DIRECTORY_NOT_SUPPORTED
    case 1142:              // ERROR_TOO_MANY_LINKS
    case 1921:
      return kSysTooManyLinks;  // ERROR_CANT_RESOLVE_FILENAME
    default:
      return {};
  }
}

// The sentences may hold marks, which Detail fills with the status's numbers in the order they
// were attached: NoRoomForPicture carries width and height, so %1 would be the width and %2 the
// height. There is no default case, which lets a compiler that checks enum switches point out a
// reason added without words.
std::string_view ReasonWords(Reason reason) {
  switch (reason) {
    case Reason::None:
      return {};
    case Reason::ProgramFault:
      return kWhyProgramFault;
    case Reason::NotOrdinaryFile:
      return kWhyNotOrdinaryFile;
    case Reason::FolderInTheWay:
      return kWhyFolderInTheWay;
    case Reason::LinkInTheWay:
      return kWhyLinkInTheWay;
    case Reason::DanglingLink:
      return kWhyDanglingLink;
    case Reason::FileInTheWay:
      return kWhyFileInTheWay;
    case Reason::NoSuchFolder:
      return kWhyNoSuchFolder;
    case Reason::UnexpectedEnd:
      return kWhyUnexpectedEnd;
    case Reason::NoFreeName:
      return kWhyNoFreeName;
    case Reason::NoTemporaryFolder:
      return kWhyNoTemporaryFolder;
    case Reason::FileTooLarge:
      return kWhyFileTooLarge;
    case Reason::AddToItself:
      return kWhyAddToItself;
    case Reason::OutputIsInput:
      return kWhyOutputIsInput;
    case Reason::ShorterThanHeader:
      return kWhyShorterThanHeader;
    case Reason::NegativeEntryCount:
      return kWhyNegativeEntryCount;
    case Reason::EntriesDoNotFit:
      return kWhyEntriesDoNotFit;
    case Reason::MemberOutside:
      return kWhyMemberOutside;
    case Reason::ArchiveTooLarge:
      return kWhyArchiveTooLarge;
    case Reason::ForeignJournal:
      return kWhyForeignJournal;
    case Reason::JournalCutShort:
      return kWhyJournalCutShort;
    case Reason::NotAJournal:
      return kWhyNotAJournal;
    case Reason::JournalContradicts:
      return kWhyJournalContradicts;
    case Reason::JournalChecksum:
      return kWhyJournalChecksum;
    case Reason::JournalNotThisArchive:
      return kJournalNotThisArchive;
    case Reason::UndoFailed:
      return kWhyUndoFailed;
    case Reason::UndoDeferred:
      return kWhyUndoDeferred;
    case Reason::AddNotUndone:
      return kWhyAddNotUndone;
    case Reason::NoSuchMember:
      return kWhyNoSuchMember;
    case Reason::MemberChanged:
      return kWhyMemberChanged;
    case Reason::MemberMoved:
      return kWhyMemberMoved;
    case Reason::UnsafeName:
      return kWhyUnsafeName;
    case Reason::SameFileAsEarlier:
      return kWhySameFileAsEarlier;
    case Reason::MemberExists:
      return kWhyMemberExists;
    case Reason::SizeChanged:
      return kWhySizeChanged;
    case Reason::FieldOutsideArchive:
      return kWhyFieldOutsideArchive;
    case Reason::FieldOutsideMember:
      return kWhyFieldOutsideMember;
    case Reason::FieldTooLong:
      return kWhyFieldTooLong;
    case Reason::TextDoesNotReadBack:
      return kWhyTextDoesNotReadBack;
    case Reason::ImageHeaderCut:
      return kWhyImageHeaderCut;
    case Reason::FrameRecordCut:
      return kWhyFrameRecordCut;
    case Reason::PaletteCut:
      return kWhyPaletteCut;
    case Reason::NoSuchFrame:
      return kWhyNoSuchFrame;
    case Reason::FrameSizeNotPicture:
      return kWhyFrameSizeNotPicture;
    case Reason::FrameSizeOutOfBounds:
      return kWhyFrameSizeOutOfBounds;
    case Reason::NegativeFrameLength:
      return kWhyNegativeFrameLength;
    case Reason::FrameDataOutside:
      return kWhyFrameDataOutside;
    case Reason::FrameCannotBeCoded:
      return kWhyFrameCannotBeCoded;
    case Reason::FlagsNotCoded:
      return kWhyFlagsNotCoded;
    case Reason::ImageTooLarge:
      return kWhyImageTooLarge;
    case Reason::NoFrames:
      return kWhyNoFrames;
    case Reason::TooManyFrames:
      return kWhyTooManyFrames;
    case Reason::TooManyPixels:
      return kWhyTooManyPixels;
    case Reason::TooManyColours:
      return kWhyTooManyColours;
    case Reason::TooFewColours:
      return kWhyTooFewColours;
    case Reason::PixelsDoNotMatch:
      return kWhyPixelsDoNotMatch;
    case Reason::NoRoomForPicture:
      return kWhyNoRoomForPicture;
    case Reason::PictureTooLarge:
      return kWhyPictureTooLarge;
    case Reason::PictureDataMissing:
      return kWhyPictureDataMissing;
    case Reason::PictureUnreadable:
      return kWhyPictureUnreadable;
    case Reason::PictureNotEncoded:
      return kWhyPictureNotEncoded;
    case Reason::PictureCutShort:
      return kWhyPictureCutShort;
    case Reason::NotBmpPng:
      return kWhyNotBmpPng;
    case Reason::NotBmpPngJpeg:
      return kWhyNotBmpPngJpeg;
    case Reason::NotBmpPngName:
      return kWhyNotBmpPngName;
    case Reason::NotIndexedPicture:
      return kWhyNotIndexedPicture;
    case Reason::NoBackup:
      return kWhyNoBackup;
    case Reason::OtherFileThere:
      return kWhyOtherFileThere;
    case Reason::TooManyBackups:
      return kWhyTooManyBackups;
    case Reason::UserDataUnknown:
      return kWhyUserDataUnknown;
    case Reason::NotEnoughRoom:
      return kWhyNotEnoughRoom;
    case Reason::PictureModuleMissing:
      return kWhyPictureModuleMissing;
    case Reason::PictureModuleNotLoadable:
      return kWhyPictureModuleNotLoadable;
    case Reason::PictureModuleOtherBuild:
      return kWhyPictureModuleOtherBuild;
    case Reason::ModNotAMod:
      return kWhyModNotAMod;
    case Reason::ModBadLine:
      return kWhyModBadLine;
    case Reason::ModNewerVersion:
      return kWhyModNewerVersion;
    case Reason::ModUnsafeArchive:
      return kWhyModUnsafeArchive;
    case Reason::ModUnsafeMember:
      return kWhyModUnsafeMember;
    case Reason::ModRepeatedChange:
      return kWhyModRepeatedChange;
    case Reason::ModTextInChangedMember:
      return kWhyModTextInChangedMember;
    case Reason::ModTextRefused:
      return kWhyModTextRefused;
    case Reason::ModBytesDoNotMatch:
      return kWhyModBytesDoNotMatch;
    case Reason::ModNothingChanged:
      return kWhyModNothingChanged;
    case Reason::ModNoOriginals:
      return kWhyModNoOriginals;
    case Reason::ModFindsOther:
      return kWhyModFindsOther;
    case Reason::ModNameTaken:
      return kWhyModNameTaken;
    case Reason::ModMemberMissing:
      // Shares the sentence of NoSuchMember, so a change to that text shows in both places.
      return kWhyNoSuchMember;
    case Reason::ModOriginalDiffers:
      return kWhyModOriginalDiffers;
    case Reason::ModArchiveMissing:
      return kWhyModArchiveMissing;
    case Reason::ModArchiveOutside:
      return kWhyModArchiveOutside;
  }
  // Reached by a value without a case. Detail would still add the empty text as a part, leaving a
  // bare ": " after the file, so a new reason needs its words above.
  return {};
}

// What the kind says when nothing finer is known.
std::string_view KindWords(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::None:
      return {};
    case ErrorKind::OpenFailed:
      return kWhyCannotOpen;
    case ErrorKind::ReadFailed:
      return kWhyCannotRead;
    case ErrorKind::WriteFailed:
      return kWhyCannotWrite;
    case ErrorKind::SeekFailed:
      return kWhyCannotSeek;
    case ErrorKind::SyncFailed:
      return kWhyCannotSync;
    case ErrorKind::CloseFailed:
      return kWhyCannotClose;
    case ErrorKind::RenameFailed:
      return kWhyCannotReplace;
    case ErrorKind::Damaged:
      return kWhyDamaged;
    case ErrorKind::OutOfRange:
      return kWhyOutOfRange;
    case ErrorKind::NotFound:
      return kWhyNotFound;
    case ErrorKind::TooLarge:
      return kWhyTooLarge;
    case ErrorKind::NameTooLong:
      return kNameTooLongReason;
    case ErrorKind::Unrepresentable:
      return kWhyUnrepresentable;
    case ErrorKind::ReadOnly:
      return kReadOnlyReason;
    case ErrorKind::JournalInvalid:
      // The same words as Reason::JournalNotThisArchive, but Detail puts the file and member
      // before these, while that reason is said alone.
      return kJournalNotThisArchive;
    case ErrorKind::InvalidArgument:
      return kWhyInvalidArgument;
    case ErrorKind::SourceUnreadable:
      return kWhySourceUnreadable;
    case ErrorKind::Busy:
      return kFileBusy;
    case ErrorKind::Cancelled:
      return kWhyStopped;
    case ErrorKind::DiskFull:
      return kDiskFullReason;
    case ErrorKind::AlreadyThere:
      return kWhyAlreadyThere;
  }
  return {};
}

}  // namespace

// A braced list cannot be deduced as the template's Args, so this overload names its type. The
// views are read only during the call, so temporaries such as a std::to_string result may be
// passed.
std::string Fill(std::string_view sentence, std::initializer_list<std::string_view> args) {
  return FillFrom(sentence, args);
}

// The program's own words come first, then the system's text in brackets when it has one. A domain
// of None gives an empty string.
std::string SystemReason(const base::SystemError& error) {
  using Domain = base::SystemError::Domain;
  if (error.domain == Domain::None) return {};
  // Whatever is not Errno is looked up as a Windows code. The domain matters because the same
  // number can differ: 5 is "access denied" on Windows, but EIO on Linux.
  const std::string_view words = error.domain == Domain::Errno ? ErrnoWords(error.code) : WindowsWords(error.code);
  // An unlisted code still shows its number, so the report can be traced.
  std::string out = words.empty() ? Fill(kSysUnknown, {std::to_string(error.code)}) : std::string(words);
  const std::string own = base::SystemText(error);
  if (!own.empty()) out += " (" + own + ")";
  return out;
}

// Builds the part after the sentence, from the outside in: file, member, reason, system error.
// With a file "a", a member "b" and a reason it reads "a: «b»: reason". A status of kind None
// gives an empty string, which FailureLine relies on to leave out its colon.
std::string Detail(const base::Status& status) {
  switch (status.kind()) {
    case ErrorKind::None:
      return {};
    // Said alone: the file is plain from the sentence, and the reason is the whole story.
    case ErrorKind::Busy:
    case ErrorKind::ReadOnly:
    case ErrorKind::NameTooLong:
      return std::string(KindWords(status.kind()));
    // Room found missing beforehand says how much.
    case ErrorKind::DiskFull:
      // Without a reason the kind's words stand alone; ENOSPC and Windows code 112 map to the same
      // sentence, so going on could say it twice. With a reason, the parts below are joined as
      // usual.
      if (status.reason() == Reason::None) return std::string(KindWords(status.kind()));
      break;
    default:
      break;
  }
  // Comes after the switch, so Busy, ReadOnly and NameTooLong take precedence even with this
  // reason. File, member and system error are left out.
  if (status.reason() == Reason::JournalNotThisArchive) return std::string(kJournalNotThisArchive);
  std::vector<std::string> parts;
  if (!status.file().empty()) parts.push_back(status.file());
  // Member names are held in code page 1251 and must be converted before they join UTF-8 text; the
  // file name goes in unchanged.
  if (!status.member().empty()) parts.push_back("«" + base::Cp1251ToUtf8(status.member()) + "»");
  if (status.reason() != Reason::None) {
    std::vector<std::string> numbers;
    // number(0) becomes %1, number(1) becomes %2, and so on.
    for (std::size_t i = 0; i < status.numberCount(); ++i) numbers.push_back(std::to_string(status.number(i)));
    parts.push_back(FillFrom(ReasonWords(status.reason()), numbers));
  }
  if (status.system().domain != base::SystemError::Domain::None) parts.push_back(SystemReason(status.system()));
  // The kind is the most general thing known, so it speaks only when both finer sources are
  // silent. It also means that a failure with nothing else attached still gets its words.
  if (status.reason() == Reason::None && status.system().domain == base::SystemError::Domain::None) {
    parts.push_back(std::string(KindWords(status.kind())));
  }
  std::string out;
  for (const std::string& part : parts) {
    // The separator goes in only once something has been written, so the text never starts with a
    // colon.
    if (!out.empty()) out += ": ";
    out += part;
  }
  return out;
}

// Adds what was already replaced before a failure: for "a" and "b" the list is "a, b", set into
// kAlreadyReplaced and put in brackets after the sentence. Marks in the sentence itself are not
// filled here, so the caller does that first. With nothing done the sentence comes back unchanged.
std::string WithDone(std::string_view sentence, const std::vector<std::string>& doneUtf8) {
  std::string out(sentence);
  if (doneUtf8.empty()) return out;
  std::string list;
  for (const std::string& done : doneUtf8) list += (list.empty() ? "" : ", ") + done;
  return out + " (" + Fill(kAlreadyReplaced, {list}) + ")";
}

// The sentence is taken as it stands, with its marks already filled. "Cannot save" and a detail of
// "a: reason" give "Cannot save: a: reason"; without a detail no colon is added.
std::string FailureLine(std::string_view sentence, const base::Status& status) {
  std::string line(sentence);
  const std::string detail = Detail(status);
  if (!detail.empty()) line += ": " + detail;
  return line;
}

}  // namespace say
