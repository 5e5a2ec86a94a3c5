#pragma once
// The commands of k2tool. Every argument arrives as UTF-8 text, already parsed; each
// command returns the process's exit status and says on stderr what failed.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

int SlfInfo(const std::string& archive);
int SlfList(const std::string& archive, bool longForm);
int SlfExtract(const std::string& archive, const std::vector<std::string>& members, const std::string& dir,
               bool keepFolders);
// Every FILE (and every path the list file names, one a line) in one add; storedName only
// with one FILE.
int SlfAdd(const std::string& archive, const std::vector<std::string>& files,
           const std::optional<std::string>& storedName, const std::optional<std::string>& listFile);
// A new archive of the files and of every file below the folders among the paths.
int SlfCreate(const std::string& archive, const std::vector<std::string>& paths, const std::string& catalog,
              const std::optional<std::string>& listFile);
int SlfDelete(const std::string& archive, const std::vector<std::string>& members);
int SlfRepack(const std::string& archive);
int SlfReplace(const std::string& archive, const std::string& member, const std::string& file);
int SlfRecover(const std::string& archive, const std::string& journal);

int StiInfo(const std::string& name, const std::optional<std::string>& archive);
// With all, every frame goes to a file of its own, OUTPUT's stem numbered from 001.
int StiExport(const std::string& name, const std::string& output, const std::optional<std::string>& archive, int frame,
              bool all);
// How pictures of any colours become frames: mapped onto an image's palette or onto one
// made for them, and scaled to a size. With none of it, only 8-bit palette pictures.
struct ImportColours {
  std::optional<std::string> paletteFrom;  // a loose STI image whose colours to use
  bool quantise = false;
  bool dither = false;
  std::optional<std::pair<int, int>> fit;  // width, height
};
int StiImport(const std::vector<std::string>& inputs, const std::string& output, const ImportColours& colours);

int EdtRead(const std::string& archive, const std::string& member, std::int32_t offset, std::int32_t length);
int EdtWrite(const std::string& archive, const std::string& member, std::int32_t offset, std::int32_t length,
             const std::string& text);

int TextExport(const std::string& gameDir, const std::string& file);
// With backup, each archive it changes has its original kept first (as --backup elsewhere).
int TextImport(const std::string& gameDir, const std::string& file, bool backup);
// Every text field holding TEXT (case and ё aside): its context and text, one a line.
int TextFind(const std::string& gameDir, const std::string& text);
// Keeps the archive's original in the store before a change (--backup).
int KeepBackup(const std::string& archive);
int BackupList(const std::vector<std::string>& archives);
int BackupRestore(const std::vector<std::string>& archives);

// A mod of every change since the archives' kept originals, and what a mod file holds.
int ModMake(const std::string& gameDir, const std::string& file, const std::string& title, const std::string& author);
int ModInfo(const std::string& file);
// Puts the mod on the game (all archives or none), or with dryRun says what it would change.
int ModApply(const std::string& gameDir, const std::string& file, bool dryRun, bool noBackup);
int ModRevert(const std::string& gameDir, const std::string& file);
// The mods put on the game and not taken off, newest first.
int ModList(const std::string& gameDir);

int MercList();
int WeaponList();

int Demo(const std::string& dir);

}  // namespace cli
