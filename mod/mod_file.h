#pragma once
// A mod: the changes one player made to the game's archives, to be put on another's game
// and taken off again. The file (docs/mods.md) is an SLF archive itself: its first member
// "k2mod.txt" lists the changes, one a line; the members after it hold the new bytes of the
// added and replaced members, in the list's order. Nothing of an original is ever in it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/sha256.h"
#include "base/status.h"
#include "po/translation.h"

namespace mod {

inline constexpr int kFormatVersion = 1;
inline constexpr std::string_view kManifestName = "k2mod.txt";
// More than any set of changed members and texts of this game needs.
inline constexpr std::int64_t kMostModBytes = std::int64_t{1} << 30;

enum class ChangeKind { Added, Replaced, Deleted, Text };

struct Change {
  ChangeKind kind = ChangeKind::Added;
  // Game-relative, "\"-separated, without a leading separator ("Data\Faces.slf"),
  // Windows-1251; matched without regard to case.
  std::string archive;
  // The member's name (Windows-1251) or, for a text, its context ("merc/3/bio").
  std::string target;
  std::optional<base::Digest> expected;  // the original member's or text's; none for an add
  std::optional<base::Digest> result;    // the new member's or text's; none for a delete
  std::vector<std::uint8_t> bytes;       // Added, Replaced: the new member
  std::string textCp1251;                // Text: the new text
};

struct Mod {
  int version = kFormatVersion;
  std::string titleCp1251;
  std::string authorCp1251;
  std::vector<Change> changes;
};

// The word a change's kind has in the list and in `mod info`.
std::string_view KindWord(ChangeKind kind);

// The mod file's bytes. Fails (InvalidArgument) for a mod that Parse would refuse.
base::Result<std::vector<std::uint8_t>> Serialize(const Mod& mod);

// Reads a mod file from its bytes, refusing it whole (Damaged, with the reason and the
// line of the list where it applies) at the first fault: not a mod, damaged or cut short,
// of a newer version, an archive or member name that could lead anywhere but to an
// archive inside the game folder, two changes of one member or text, a text change inside
// a member the mod replaces or deletes, a text that a translation could not carry, or new
// bytes that are not what the list says.
base::Result<Mod> Parse(std::span<const std::uint8_t> bytes);
// The file read whole (at most kMostModBytes) and parsed; failures name the file. digest,
// when given, receives the file's, which tells one mod from another.
base::Result<Mod> ReadModFile(const std::filesystem::path& file, base::Digest* digest = nullptr);
base::Status WriteModFile(const std::filesystem::path& file, const Mod& mod);

// True when path (as a change names its archive) is a relative path of safe names that
// ends in ".slf": the names extraction accepts, so no "..", drive, stream, device or UNC.
bool IsSafeArchivePath(std::string_view pathCp1251);

// The text field a change of this archive and context names, or null.
const po::TextField* FieldOf(std::string_view archiveCp1251, std::string_view context);
// True when the field takes the text as a translation would and reads it back as itself.
bool TextFits(const po::TextField& field, const std::string& textCp1251);

}  // namespace mod
