#pragma once
// What every k2tool command shares: how a failure is told, the conversion of arguments
// at the edge (UTF-8 outside, Windows-1251 inside).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/backup.h"
#include "base/file.h"
#include "base/status.h"
#include "say/sentences.h"

namespace cli {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

// Prints one line on stderr, "sentence: detail", and gives the failure's exit status. A
// control code in it (a line break of the system's, an escape in a name) is shown as its
// picture, so that nothing in a message can move or restyle the terminal.
int Fail(std::string_view sentence, std::string_view detail);
// line with every control code in it shown as its picture, as Fail shows its line.
std::string WithControlPictures(std::string_view line);
// The detail is the status's, in say::Detail's words.
int Fail(std::string_view sentence, const base::Status& status);

// Tells, once per run and as one line on stderr, of a recovery file beside an archive
// that was not applied because it is not that archive's. The one line a command prints
// on stderr when it succeeds; the exit status stays what it is.
void TellForeignJournal(const std::optional<std::filesystem::path>& journal);
// For a command whose work opens the archive inside the core: opens it for reading first,
// to tell of such a file. A failure to open is told under sentence and its status returned.
int PeekArchive(const std::filesystem::path& archive, std::string_view sentence);

// A NAME or TEXT argument in Windows-1251. When it cannot be held there, the failure is
// told (naming the first offending character) and nothing is returned.
std::optional<std::string> ArgToCp1251(std::string_view utf8, std::string_view what);
// An argument that names a member already in an archive: as ArgToCp1251, and a control
// code may also be typed as the picture ShowName gives it, so that every name k2tool
// prints can be typed back.
std::optional<std::string> MemberArgToCp1251(std::string_view utf8, std::string_view what);

// The store of originals; when it cannot be found, that is told under sentence.
std::optional<base::BackupStore> Store(std::string_view sentence);

std::string ToUtf8(std::string_view cp1251);
// A member name or catalog text as k2tool prints it: UTF-8, control codes as pictures.
std::string ShowName(std::string_view cp1251);
std::filesystem::path PathArg(std::string_view utf8);
std::string ShowPath(const std::filesystem::path& path);

}  // namespace cli
