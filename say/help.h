#pragma once
// What k2tool's --help says of itself, its commands, their arguments and their options, grouped
// by command. CLI11's own words (the headings of its usage lines, the kinds of values) stay with
// the rest of k2tool's parsing in cli/usage.cpp.

#include <string_view>

namespace say::help {

// k2tool itself.
extern const std::string_view kProgram;          // the line above the commands
extern const std::string_view kHelpFlag;         // -h, --help
extern const std::string_view kVersionFlag;      // --version
extern const std::string_view kOptionsHeading;   // the group of every command's options
extern const std::string_view kCommandsHeading;  // the group of the commands under a command

// Arguments and options that several commands share.
extern const std::string_view kArchive;       // ARCHIVE, an archive that is there
extern const std::string_view kGameDir;       // GAME_DIR
extern const std::string_view kModFile;       // MOD_FILE, a mod that is there
extern const std::string_view kKeepOriginal;  // --backup of the commands that change one archive
extern const std::string_view kPictureName;   // NAME of the sti commands
extern const std::string_view kPictureFrom;   // --from of the sti commands
extern const std::string_view kTableRows;     // merc list and weapon list

// slf.
extern const std::string_view kSlf;
extern const std::string_view kSlfInfo;
extern const std::string_view kSlfList;
extern const std::string_view kSlfListLong;  // --long
extern const std::string_view kSlfExtract;
extern const std::string_view kSlfExtractMembers;      // MEMBER
extern const std::string_view kSlfExtractDirectory;    // -C, --directory
extern const std::string_view kSlfExtractKeepFolders;  // --keep-folders
extern const std::string_view kSlfAdd;
extern const std::string_view kSlfAddFiles;     // FILE
extern const std::string_view kSlfAddAs;        // --as
extern const std::string_view kSlfAddFromList;  // --from-list
extern const std::string_view kSlfCreate;
extern const std::string_view kSlfCreateArchive;   // ARCHIVE, the archive to make
extern const std::string_view kSlfCreatePaths;     // PATH
extern const std::string_view kSlfCreateCatalog;   // --catalog
extern const std::string_view kSlfCreateFromList;  // --from-list
extern const std::string_view kSlfDelete;
extern const std::string_view kSlfDeleteMembers;  // MEMBER
extern const std::string_view kSlfRepack;
extern const std::string_view kSlfReplace;
extern const std::string_view kSlfReplaceMember;  // MEMBER
extern const std::string_view kSlfReplaceFile;    // FILE
extern const std::string_view kSlfRecover;
extern const std::string_view kSlfRecoverJournal;  // JOURNAL

// sti.
extern const std::string_view kSti;
extern const std::string_view kStiInfo;
extern const std::string_view kStiExport;
extern const std::string_view kStiExportOutput;  // OUTPUT
extern const std::string_view kStiExportFrame;   // --frame
extern const std::string_view kStiExportAll;     // --all
extern const std::string_view kStiImport;
extern const std::string_view kStiImportFiles;        // FILE: the pictures, then the image to make
extern const std::string_view kStiImportPaletteFrom;  // --palette-from
extern const std::string_view kStiImportQuantise;     // --quantise
extern const std::string_view kStiImportDither;       // --dither
extern const std::string_view kStiImportFit;          // --fit

// edt.
extern const std::string_view kEdt;
extern const std::string_view kEdtMember;  // MEMBER, OFFSET and LENGTH of both commands
extern const std::string_view kEdtOffset;
extern const std::string_view kEdtLength;
extern const std::string_view kEdtRead;
extern const std::string_view kEdtWrite;
extern const std::string_view kEdtWriteText;  // TEXT

// text.
extern const std::string_view kText;
extern const std::string_view kTextExport;
extern const std::string_view kTextExportFile;  // FILE, the translation file to make
extern const std::string_view kTextImport;
extern const std::string_view kTextImportFile;          // FILE
extern const std::string_view kTextImportKeepOriginal;  // --backup, of whichever archive holds the texts
extern const std::string_view kTextFind;
extern const std::string_view kTextFindText;  // TEXT

// merc and weapon.
extern const std::string_view kMerc;
extern const std::string_view kWeapon;

// backup.
extern const std::string_view kBackups;
extern const std::string_view kBackupList;
extern const std::string_view kBackupListArchives;  // ARCHIVE, none meaning all
extern const std::string_view kBackupRestore;
extern const std::string_view kBackupRestoreArchives;  // ARCHIVE

// mod.
extern const std::string_view kMod;
extern const std::string_view kModMake;
extern const std::string_view kModMakeFile;    // MOD_FILE, the mod to make
extern const std::string_view kModMakeTitle;   // --title
extern const std::string_view kModMakeAuthor;  // --author
extern const std::string_view kModInfo;
extern const std::string_view kModApply;
extern const std::string_view kModApplyDryRun;    // --dry-run
extern const std::string_view kModApplyNoBackup;  // --no-backup
extern const std::string_view kModRevert;
extern const std::string_view kModList;

// demo.
extern const std::string_view kDemo;
extern const std::string_view kDemoDir;  // DIR

}  // namespace say::help
