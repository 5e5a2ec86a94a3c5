#pragma once
// The commands of k2tool. Every argument arrives as UTF-8 text, already parsed; each
// command returns the process's exit status and says on stderr what failed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

int SlfInfo(const std::string& archive);
int SlfList(const std::string& archive, bool longForm);
int SlfExtract(const std::string& archive, const std::vector<std::string>& members, const std::string& dir,
               bool keepFolders);
int SlfAdd(const std::string& archive, const std::string& file, const std::optional<std::string>& storedName);
int SlfDelete(const std::string& archive, const std::vector<std::string>& members);
int SlfRepack(const std::string& archive);
int SlfReplace(const std::string& archive, const std::string& member, const std::string& file);
int SlfRecover(const std::string& archive, const std::string& journal);

int StiInfo(const std::string& name, const std::optional<std::string>& archive);
int StiExport(const std::string& name, const std::string& output, const std::optional<std::string>& archive, int frame);
int StiImport(const std::vector<std::string>& inputs, const std::string& output);

int EdtRead(const std::string& archive, const std::string& member, std::int32_t offset, std::int32_t length);
int EdtWrite(const std::string& archive, const std::string& member, std::int32_t offset, std::int32_t length,
             const std::string& text);

int TextExport(const std::string& gameDir, const std::string& file);
// With backup, each archive it changes has its original kept first (as --backup elsewhere).
int TextImport(const std::string& gameDir, const std::string& file, bool backup);
// Keeps the archive's original in the store before a change (--backup).
int KeepBackup(const std::string& archive);
int BackupList(const std::vector<std::string>& archives);
int BackupRestore(const std::vector<std::string>& archives);

int MercList();
int WeaponList();

int Demo(const std::string& dir);

}  // namespace cli
