#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/status.h"
#include "say/detail.h"

namespace {

using base::ErrorKind;
using base::Reason;
using base::Status;

struct Case {
  const char* name;
  Status status;
  std::string expected;
};

// The words after a sentence, as both programs show them: the file, the member, what was wrong
// with its numbers, and the system's reason, each there when the status has it.
TEST(Detail, PutsTheFactsInOrder) {
  const std::vector<Case> cases = {
      {"success", Status::Ok(), ""},
      {"a missing file", Status::Fail(ErrorKind::OpenFailed).In("nope.slf").Errno(ENOENT), "nope.slf: файл не найден"},
      {"a frame of no size",
       Status::Fail(ErrorKind::Damaged, Reason::FrameSizeNotPicture).In("r.sti").With({-31731, -19952}),
       "r.sti: кадр размером -31731 × -19952 не может быть изображением"},
      {"a member beyond the file",
       Status::Fail(ErrorKind::OutOfRange, Reason::MemberOutside).In("a.slf").Member("b\xDF.sti").With({600, 40, 620}),
       "a.slf: «bЯ.sti»: файл лежит за пределами архива (смещение 600, длина 40, размер архива 620)"},
      {"a reason and the system's", Status::Fail(ErrorKind::WriteFailed, Reason::UndoFailed).In("a.slf").Errno(EIO),
       "a.slf: прежние данные вернуть тоже не удалось: ошибка ввода-вывода"},
      {"no file at all", Status::Fail(ErrorKind::InvalidArgument, Reason::NoFrames),
       "в изображении должен быть хотя бы один кадр"},
      {"nothing but the kind", Status::Fail(ErrorKind::Damaged).In("a.slf"), "a.slf: файл повреждён"},
      // A folder that is not there: the one a file was to go into, the one a link leads to.
      {"no folder to write into", Status::Fail(ErrorKind::OpenFailed, Reason::NoSuchFolder).In("nosuch"),
       "nosuch: такой папки нет"},
      {"a link to nothing", Status::Fail(ErrorKind::OpenFailed, Reason::DanglingLink).In("backups"),
       "backups: символическая ссылка указывает на то, чего нет"},
      // These stand alone, as the window has always shown them.
      {"busy", Status::Fail(ErrorKind::Busy).In("a.slf"), "Файл занят другой программой"},
      {"read-only", Status::Fail(ErrorKind::ReadOnly).In("a.slf"), "Файл доступен только для чтения"},
      {"a name too long", Status::Fail(ErrorKind::NameTooLong).In("a.slf"), "Имя файла в архиве длиннее 255 байт"},
      {"a full disk", Status::Fail(ErrorKind::WriteFailed).In("a.slf").Errno(ENOSPC), "На диске нет места"},
      {"another archive's journal",
       Status::Fail(ErrorKind::JournalInvalid, Reason::JournalNotThisArchive).In("a.k2journal"),
       "журнал не относится к этому архиву"},
  };
  for (const Case& c : cases) EXPECT_EQ(say::Detail(c.status), c.expected) << c.name;
  EXPECT_EQ(say::FailureLine("Невозможно открыть файл!", cases[1].status),
            "Невозможно открыть файл!: nope.slf: файл не найден");
  EXPECT_EQ(say::FailureLine("Невозможно открыть файл!", Status::Ok()), "Невозможно открыть файл!");
}

// A code that means a full disk makes the failure DiskFull, whatever step it was.
TEST(Detail, AFullDiskIsItsOwnKind) {
  EXPECT_EQ(Status::Fail(ErrorKind::WriteFailed).Errno(ENOSPC).kind(), ErrorKind::DiskFull);
  EXPECT_EQ(Status::Fail(ErrorKind::SyncFailed).Windows(112).kind(), ErrorKind::DiskFull);
  EXPECT_EQ(Status::Fail(ErrorKind::OpenFailed).Windows(39).kind(), ErrorKind::DiskFull);
  EXPECT_EQ(Status::Fail(ErrorKind::WriteFailed).Errno(EIO).kind(), ErrorKind::WriteFailed);
}

// Every kind and every reason has Russian words of its own: none is empty, none English.
TEST(Detail, EveryKindAndReasonIsSaid) {
  // Cyrillic letters, and no English word: names (Windows, BMP) are capitalised, words are not,
  // and a file's extension follows its dot.
  auto russian = [](std::string text) {
    for (auto at = text.find("k2tool"); at != std::string::npos; at = text.find("k2tool")) text.erase(at, 6);
    auto latin = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (latin(text[i]) && (i == 0 || (!latin(text[i - 1]) && text[i - 1] != '.')) && text[i] >= 'a' &&
          i + 2 < text.size() && latin(text[i + 1]) && latin(text[i + 2]))
        return false;
    }
    return text.find('\xD0') != std::string::npos || text.find('\xD1') != std::string::npos;
  };
  for (int k = static_cast<int>(ErrorKind::OpenFailed); k <= static_cast<int>(ErrorKind::AlreadyThere); ++k) {
    const std::string said = say::Detail(Status::Fail(static_cast<ErrorKind>(k)));
    EXPECT_TRUE(russian(said)) << "kind " << k << ": " << said;
  }
  for (int r = static_cast<int>(Reason::ProgramFault); r <= static_cast<int>(Reason::Last); ++r) {
    const std::string said = say::Detail(Status::Fail(ErrorKind::Damaged, static_cast<Reason>(r)).With({1, 2, 3}));
    EXPECT_TRUE(russian(said)) << "reason " << r << ": " << said;
    EXPECT_EQ(said.find('%'), std::string::npos) << "reason " << r << " leaves a number unfilled: " << said;
  }
}

struct SystemCase {
  const char* name;
  int errnoValue;
  unsigned long windowsCode;
  std::string expected;
};

// The system's codes in Russian, the same words for errno and for Windows' codes.
TEST(Detail, SystemCodesInRussian) {
  const std::vector<SystemCase> cases = {
      {"not found", ENOENT, 2, "файл не найден"},
      {"no permission", EACCES, 5, "нет доступа"},
      {"is a folder", EISDIR, 336, "это папка"},
      {"not a folder", ENOTDIR, 267, "это не папка"},
      {"disk full", ENOSPC, 112, "На диске нет места"},
      {"read-only file system", EROFS, 19, "файловая система доступна только для чтения"},
      {"name too long", ENAMETOOLONG, 206, "слишком длинное имя"},
      {"too many links", ELOOP, 1921, "слишком много ссылок"},
      {"file too large", EFBIG, 223, "файл слишком велик"},
      {"in use", EBUSY, 32, "файл занят"},
      {"input/output error", EIO, 1117, "ошибка ввода-вывода"},
      {"exists", EEXIST, 80, "файл уже существует"},
  };
  for (const SystemCase& c : cases) {
    EXPECT_EQ(say::SystemReason(base::ErrnoError(c.errnoValue)), c.expected) << c.name;
    // On Windows the system's own text follows in brackets.
    EXPECT_EQ(say::SystemReason(base::WindowsError(c.windowsCode)).rfind(c.expected, 0), 0u) << c.name;
  }
  EXPECT_EQ(say::SystemReason(base::ErrnoError(9999)), "системная ошибка 9999");
#ifndef _WIN32
  EXPECT_EQ(say::SystemReason(base::WindowsError(99999)), "системная ошибка 99999");
#endif
  EXPECT_EQ(say::SystemReason(base::SystemError{}), "");
}

}  // namespace
