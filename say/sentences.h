#pragma once
// Every sentence a user reads in the editor's message boxes and on k2tool's stderr, and the
// captions and file dialog filters the code would otherwise spell more than once. UTF-8;
// the window converts at its edge. Two sentences that differ by a mark are two sentences.

#include <string_view>

#include "say/plural.h"

namespace say {

// Both front ends.
extern const std::string_view kCannotList;         // an archive cannot be opened to list it
extern const std::string_view kCannotOpenPicture;  // a picture file, or the archive holding it, cannot be opened
extern const std::string_view kCannotReadArchive;  // an archive cannot be read to extract from it
extern const std::string_view kCannotSave;         // an output file cannot be written
extern const std::string_view kAlreadyThere;       // the archive already holds a member of the name to add
extern const std::string_view kCannotAdd;          // adding to an archive failed
extern const std::string_view kSourceUnreadable;   // the file to add cannot be read
extern const std::string_view kCannotModify;       // deleting or replacing members failed
extern const std::string_view kCannotGetTexts;     // a text field cannot be read
extern const std::string_view kCannotChangeTexts;  // a text field cannot be written
extern const std::string_view kFileBusy;           // another program holds the archive; the detail of a refusal
extern const std::string_view
    kJournalNotThisArchive;                   // a named journal does not fit the archive; the detail of a refusal
extern const std::string_view kApplyJournal;  // the window's question after kForeignJournal
extern const std::string_view
    kForeignJournal;  // a recovery file that is not the archive's lies beside it; its path follows

// k2tool.
extern const std::string_view kNotInArchive;       // a named member is not in the archive
extern const std::string_view kNotCp1251;          // an argument holds a character Windows-1251 lacks
extern const std::string_view kNotUtf8;            // an argument's bytes are not UTF-8
extern const std::string_view kBadPicture;         // a BMP or PNG to import cannot be read
extern const std::string_view kCannotDecode;       // an STI image cannot be decoded
extern const std::string_view kNoSuchFrame;        // the frame asked for is past the image's frames
extern const std::string_view kNoPictures;         // a build without Qt, or a k2tool without its picture module
extern const std::string_view kCannotPrint;        // standard output did not take the output
extern const std::string_view kNeedsPalette;       // a true-colour picture imported without a palette to map it to
extern const std::string_view kCannotBackUp;       // the original of an archive cannot be kept
extern const std::string_view kNoBackup;           // an archive has no kept original
extern const std::string_view kCannotRestore;      // an original cannot be put back
extern const std::string_view kAlreadyReplaced;    // after a change of several archives stopped midway: those done
extern const std::string_view kCannotReadBackups;  // the store of originals cannot be read
extern const std::string_view kOnlyWithOne;        // %1 an option that takes one %2 argument only
extern const std::string_view kCannotCreate;       // a new archive cannot be made
extern const std::string_view kCannotReadList;     // a --from-list file cannot be read; a detail follows
extern const std::string_view kWhyLink;            // the detail: a symbolic link found in a folder to add
extern const std::string_view kWhyLineNotUtf8;     // the detail: a line of a list is not UTF-8; its number follows
extern const std::string_view kWhyNameEmpty;       // the detail: the name of a member to add is empty
extern const std::string_view kWhyNameTooLong;     // the detail: %1 a member name, %2 its bytes in Windows-1251
extern const std::string_view kWhyCatalogTooLong;  // the detail: %1 the catalogue text's bytes in Windows-1251
extern const std::string_view kWhyNotCp1251;       // the detail of kNotCp1251: %1 the character, %2 its code, %3
                                                   // the argument's name, %4 the argument
extern const std::string_view kWhyNoQtBuild;       // the detail of kNoPictures in a build without Qt

// k2tool's command line: what is wrong with it, as k2tool says it before its usage.
extern const std::string_view kCommandMissing;   // no command given; %1 the commands there are
extern const std::string_view kUnknownCommand;   // %1 the word given in place of a command, %2 the commands there are
extern const std::string_view kUnknownOption;    // %1 the option as given
extern const std::string_view kArgumentMissing;  // %1 the argument's name
extern const std::string_view kExtraArgument;    // %1 the first argument too many
extern const std::string_view kValueMissing;     // an option given last, without its value; %1 the option
extern const std::string_view kTooFewValues;     // %1 the argument, %2 how many it takes at least, %3 how many it got
extern const std::string_view kOptionRepeated;   // %1 an option that takes one value, given again
extern const std::string_view kBadValue;         // %1 the argument or option, %2 the value, %3 why (one of the next)
extern const std::string_view kNotDecimal;
extern const std::string_view kNegative;
extern const std::string_view kOutOfRange;  // %1 the least, %2 the greatest
extern const std::string_view kOddLength;
extern const std::string_view kNotTrueOrFalse;      // a flag given a value
extern const std::string_view kNotASize;            // the value of --fit
extern const std::string_view kOptionsExclusive;    // %1 and %2, given together
extern const std::string_view kOptionNeeds;         // %1 given without %2
extern const std::string_view kEitherOption;        // %1 or %2: the %2 of kOptionNeeds
extern const std::string_view kCommandLineRefused;  // a refusal of any other kind
extern const std::string_view kWhyOutputRefused;    // the detail of kCannotPrint
// Why k2tool's picture module cannot be used (the detail of kNoPictures, after the module's path).
extern const std::string_view kWhyPictureModuleMissing;
extern const std::string_view kWhyPictureModuleNotLoadable;
extern const std::string_view kWhyPictureModuleOtherBuild;
// Mods, k2tool and the window.
extern const std::string_view kCannotReadMod;    // a mod file cannot be read or is refused; a detail follows
extern const std::string_view kCannotMakeMod;    // a mod cannot be made or written
extern const std::string_view kCannotApplyMod;   // a mod cannot be installed
extern const std::string_view kCannotRevertMod;  // a mod cannot be taken off
extern const std::string_view kModConflicts;     // a mod does not fit the game: nothing written; the lines follow
// The window's mods.
extern const std::string_view kSaveAsMod;  // the menu items
extern const std::string_view kInstallMod;
extern const std::string_view kRemoveMod;
extern const std::string_view kModFilesFilter;  // "caption|pattern"
extern const std::string_view kModTitle;        // the questions for a new mod's title and author
extern const std::string_view kModAuthor;
extern const std::string_view kSaveModAsk;      // save these changes as a mod? the list follows
extern const std::string_view kInstallModAsk;   // install a mod of these changes? the list follows
extern const std::string_view kRemoveModAsk;    // take a mod of these changes off? the list follows
extern const std::string_view kModChangesHead;  // heads the mod's changes below the clashes
extern const std::string_view kModChangeAdded;  // what a change of a mod does, in the lists
extern const std::string_view kModChangeReplaced;
extern const std::string_view kModChangeDeleted;
extern const std::string_view kModChangeText;
extern const std::string_view kModSaved;      // the status bar: a mod saved; its path follows
extern const std::string_view kModInstalled;  // the status bar: a mod installed; the count of changes follows
extern const std::string_view kModRemoved;    // the status bar: a mod taken off
// The window's search of the texts.
extern const std::string_view kFind;       // the menu item
extern const std::string_view kFindTitle;  // its window's title
extern const std::string_view kFindBio;    // the fields, in the list of hits
extern const std::string_view kFindExtra;
extern const std::string_view kFindShortName;
extern const std::string_view kFindFullName;
extern const std::string_view kFindDescription;

// Translation files (PO), both front ends. The reasons name what is wrong with one entry.
extern const std::string_view kCannotReadTranslation;  // a PO file cannot be opened or parsed; a detail follows
extern const std::string_view kUnknownText;            // an entry's msgctxt names no text of the game
extern const std::string_view kRepeatedText;           // a second entry for the same text
extern const std::string_view kTextTooLong;            // %1 the limit, %2 the characters the translation has
extern const std::string_view kLetterNotCp1251;        // %1 the character
extern const std::string_view kControlInText;          // %1 the character (as its picture)
extern const std::string_view kTextWouldChange;        // %1 the character, %2 its place
extern const std::string_view kTextNotFound;           // no text holds what was looked for; it follows
extern const std::string_view kLimitComment;           // the comment of an exported entry; %1 the limit
extern const std::string_view kTranslationExported;    // texts written to a PO file; the count follows
extern const std::string_view kTranslationImported;    // texts changed by an import; %1 the count (kTextForms)
extern const std::string_view kTranslationRefused;     // an import with bad entries: nothing written; the lines follow
extern const std::string_view kExportTranslation;      // the menu items
extern const std::string_view kImportTranslation;
extern const std::string_view kPoFilesFilter;  // "caption|pattern"

// The editor.
extern const std::string_view kGameNotFound;           // the registry does not know the game
extern const std::string_view kNoGameArchives;         // a game folder without the game's archives; %1 its Data folder
extern const std::string_view kGamePathNotText;        // the registry's game path is not a string; a detail follows
extern const std::string_view kRegistryValueType;      // that detail: %1 the type the registry value has
extern const std::string_view kUnexpectedError;        // an exception that carries no text
extern const std::string_view kUnrepresentableText;    // a text or name holds a character the game's code page lacks
extern const std::string_view kNotAnArchive;           // an opened file's directory does not fit in it
extern const std::string_view kPictureDamaged;         // a picture is there but cannot be shown
extern const std::string_view kListStale;              // the archive changed since its list was shown
extern const std::string_view kCannotOpenFromOutside;  // a file given or dropped that is neither STI nor SLF; %1 it
extern const std::string_view kNoFrameToSave;          // saving a frame before any picture was opened
extern const std::string_view kSaveChanges;            // edits not yet written would be dropped
extern const std::string_view
    kTextWouldLose;  // a text loses a character on its next read; %1 the character, %2 its place
extern const std::string_view kWriteAnyway;        // the detail of kTextWouldLose
extern const std::string_view kFitToFrame;         // a picture of another size; %1 x %2 the picture, %3 x %4 the frame
extern const std::string_view kFitToFrameDetail;   // the detail of kFitToFrame
extern const std::string_view kMakePalette;        // a palette made for a single-frame picture, in place of its own?
extern const std::string_view kMakePaletteDetail;  // the detail of kMakePalette
extern const std::string_view kDiffuseColours;     // spread the colour error while mapping onto the palette?
extern const std::string_view kDiffuseColoursDetail;  // the detail of kDiffuseColours
extern const std::string_view kConfirmDeleteOne;      // deleting one member; %1 its name
extern const std::string_view kConfirmDeleteMany;     // deleting several; %1 the count (kFileForms), %2 the first names
extern const std::string_view kReadOnlyReason;        // the detail of a refusal: the file is marked read-only
extern const std::string_view kNameTooLongReason;     // the detail of a refusal: a member name over 255 bytes
extern const std::string_view kDiskFullReason;        // the detail of a refusal: the disk is full
extern const std::string_view
    kGoOnWithoutBackup;  // an archive's original cannot be kept before a change; the reason follows
extern const std::string_view kConfirmRestore;        // putting every kept original back; the list follows
extern const std::string_view kConfirmDeleteBackups;  // deleting every kept original; the list follows
extern const std::string_view kBackupsTake;           // the list's last line; %1 the bytes, grouped, %2 their noun
extern const std::string_view kNoBackups;             // the store holds no originals
extern const std::string_view kCannotDeleteBackups;   // a kept original cannot be deleted

// The status bar.
extern const std::string_view kSavedWhat;           // something written; %1 what
extern const std::string_view kNothingChanged;      // an apply with no edit: nothing written
extern const std::string_view kAdded;               // a member added; its name follows
extern const std::string_view kDeleted;             // members or kept originals deleted; %1 the count
extern const std::string_view kExtracted;           // members extracted; %1 the count (kFileForms)
extern const std::string_view kExtractCancelled;    // an extraction stopped by the user; %1 the count
extern const std::string_view kOpenedArchive;       // an archive listed; %1 its file name, %2 the count (kFileForms)
extern const std::string_view kCancelledUnchanged;  // a rebuild or an add stopped by the user
extern const std::string_view kPictureReplaced;     // a picture replaced, of the same size; %1 its member
extern const std::string_view kPictureResized;      // the same, of another size; %1 the member, %2 x %3 was, %4 x %5 is
extern const std::string_view kCharactersLeft;      // characters that may still be typed; the count follows
extern const std::string_view kFrameOf;             // the frame on show; %1 of %2
extern const std::string_view kNoGameFolder;        // the content pages wait for a game folder
extern const std::string_view kGameFolderIs;        // the game folder chosen; its path follows
extern const std::string_view kGameFolderAboveData;  // its Data folder chosen, the folder above taken; %1 its path
extern const std::string_view kRestored;             // originals put back; %1 the count (kArchiveForms)

// What the status bar names when it says what was saved.
extern const std::string_view kBiographyWord;
extern const std::string_view kExtraWord;
extern const std::string_view kShortNameWord;
extern const std::string_view kLongNameWord;
extern const std::string_view kDescriptionWord;

// The nouns of counts, in their three forms.
extern const NounForms kFileForms;
extern const NounForms kFrameForms;
extern const NounForms kArchiveForms;
extern const NounForms kBackupForms;
extern const NounForms kTextForms;
extern const NounForms kByteForms;

// Captions.
extern const std::string_view kProgramTitle;        // the window's and the message boxes' title
extern const std::string_view kAboutVersion;        // the About box's version line; %1 the version
extern const std::string_view kAboutLicence;        // the About box's licence line
extern const std::string_view kAddingProgress;      // progress of adding to an archive
extern const std::string_view kDeletingProgress;    // progress of deleting from an archive
extern const std::string_view kReplacingProgress;   // progress of replacing a member
extern const std::string_view kExtractingProgress;  // progress of extracting; %1 of %2
extern const std::string_view kGameMenu;            // the menu after "Файл"
extern const std::string_view kChooseGameFolder;    // its item, the status bar's button and the folder dialog's title
extern const std::string_view kSaveFramePng;        // its item: the frame on the converter page saved as PNG
extern const std::string_view kSaveAllFrames;       // its item: every frame of the converter page's image, numbered
extern const std::string_view kReplaceWithPicture;  // its item and the pictures' context menus: a PNG, BMP or JPEG in
extern const std::string_view kKeepOriginals;       // its switch: keep archives' originals before their first change
extern const std::string_view kRestoreOriginals;    // its item: put the originals back
extern const std::string_view kDeleteBackups;       // its item: delete the kept originals
extern const std::string_view kBackingUpProgress;   // progress of keeping an original
extern const std::string_view kRestoringProgress;   // progress of putting an original back
extern const std::string_view kTipNameNotSaved;     // tooltips of the apply buttons, one each
extern const std::string_view kTipNickNotSaved;
extern const std::string_view kTipSaveMercTexts;
extern const std::string_view kTipReplaceBigPortrait;
extern const std::string_view kTipReplacePortrait;
extern const std::string_view kTipReplaceSmallPortrait;
extern const std::string_view kTipReplaceMediumPortrait;
extern const std::string_view kTipSaveShortName;
extern const std::string_view kTipSaveLongName;
extern const std::string_view kTipSaveDescription;
extern const std::string_view kTipReplacePicture;

// File dialog filters: "caption|pattern" pairs.
extern const std::string_view kSlfFilesFilter;
extern const std::string_view kStiFilesFilter;
extern const std::string_view kBmpPicturesFilter;
extern const std::string_view kPngPicturesFilter;
extern const std::string_view kAnyPicturesFilter;
extern const std::string_view kAllFilesFilter;

// The SLF manager's details pane and its actions beyond the page's buttons.
extern const std::string_view kSlfDetailsTitle;    // the details pane's dock
extern const std::string_view kMemberSize;         // the selected member's size; %1 the count (kByteForms)
extern const std::string_view kChooseMember;       // the pane before a member is selected
extern const std::string_view kMemberOffset;       // the selected member's offset; %1
extern const std::string_view kNoPreview;          // a member the pane cannot show
extern const std::string_view kExtractAll;         // the action: every member, bare names
extern const std::string_view kExtractAllFolders;  // the action: every member, folders recreated
extern const std::string_view kReplaceMember;      // the action: the selected member from a file
extern const std::string_view kExtractAllCaption;  // the folder dialog's title for both extract-all actions
extern const std::string_view
    kUnsafeMemberName;                         // the detail of kCannotSave: a member name no file may take; %1 the name
extern const std::string_view kDropFilesOnly;  // a folder dropped on the list; %1 its name
extern const std::string_view kReplaced;       // the status bar: a member replaced; its name follows
extern const std::string_view kSameNamesAsk;   // extract all without folders, members of one name; %1 members, %2 files
extern const std::string_view
    kSameNameReplaces;                   // a line of kSameNamesAsk's detail; %1 the later member, %2 the earlier
extern const std::string_view kAndMore;  // the last line of a list cut short; %1 how many are left out

// The details of failures, which say::Detail puts after a sentence: what was wrong (kWhy...),
// and the system's reason for its error codes (kSys...). Lower case: each follows a colon.
extern const std::string_view kWhyProgramFault;     // a call the program made wrongly
extern const std::string_view kWhyNotOrdinaryFile;  // a device, a pipe or a socket
extern const std::string_view kWhyFolderInTheWay;
extern const std::string_view kWhyLinkInTheWay;
extern const std::string_view kWhyDanglingLink;
extern const std::string_view kWhyFileInTheWay;
extern const std::string_view kWhyNoSuchFolder;  // the folder to write into; its path goes before
extern const std::string_view kWhyUnexpectedEnd;
extern const std::string_view kWhyNoFreeName;
extern const std::string_view kWhyNoTemporaryFolder;
extern const std::string_view kWhyFileTooLarge;  // %1 the most the program reads
extern const std::string_view kWhyAddToItself;
extern const std::string_view kWhyOutputIsInput;
extern const std::string_view kWhyShorterThanHeader;
extern const std::string_view kWhyNegativeEntryCount;
extern const std::string_view kWhyEntriesDoNotFit;
extern const std::string_view kWhyMemberOutside;
extern const std::string_view kWhyArchiveTooLarge;
extern const std::string_view kWhyForeignJournal;
extern const std::string_view kWhyJournalCutShort;
extern const std::string_view kWhyNotAJournal;
extern const std::string_view kWhyJournalContradicts;
extern const std::string_view kWhyJournalChecksum;
extern const std::string_view kWhyUndoFailed;
extern const std::string_view kWhyUndoDeferred;
extern const std::string_view kWhyAddNotUndone;
extern const std::string_view kWhyNoSuchMember;
extern const std::string_view kWhyMemberChanged;
extern const std::string_view kWhyMemberMoved;
extern const std::string_view kWhyUnsafeName;
extern const std::string_view kWhySameFileAsEarlier;
extern const std::string_view kWhyMemberExists;
extern const std::string_view kWhyAlreadyThere;  // a name is taken (a member, or a file where a new one was to be)
extern const std::string_view kWhySizeChanged;
extern const std::string_view kWhyFieldOutsideArchive;
extern const std::string_view kWhyFieldOutsideMember;
extern const std::string_view kWhyFieldTooLong;
extern const std::string_view kWhyTextDoesNotReadBack;
extern const std::string_view kWhyImageHeaderCut;
extern const std::string_view kWhyFrameRecordCut;
extern const std::string_view kWhyPaletteCut;
extern const std::string_view kWhyNoSuchFrame;
extern const std::string_view kWhyFrameSizeNotPicture;
extern const std::string_view kWhyFrameSizeOutOfBounds;
extern const std::string_view kWhyNegativeFrameLength;
extern const std::string_view kWhyFrameDataOutside;
extern const std::string_view kWhyFrameCannotBeCoded;
extern const std::string_view kWhyFlagsNotCoded;
extern const std::string_view kWhyImageTooLarge;
extern const std::string_view kWhyNoFrames;
extern const std::string_view kWhyTooManyFrames;
extern const std::string_view kWhyTooManyPixels;
extern const std::string_view kWhyTooManyColours;
extern const std::string_view kWhyTooFewColours;
extern const std::string_view kWhyPixelsDoNotMatch;
extern const std::string_view kWhyNoRoomForPicture;
extern const std::string_view kWhyPictureTooLarge;
extern const std::string_view kWhyPictureDataMissing;
extern const std::string_view kWhyPictureUnreadable;
extern const std::string_view kWhyPictureNotEncoded;
extern const std::string_view kWhyPictureCutShort;
extern const std::string_view kWhyNotBmpPng;
extern const std::string_view kWhyNotBmpPngJpeg;
extern const std::string_view kWhyNotBmpPngName;
extern const std::string_view kWhyNotIndexedPicture;
extern const std::string_view kWhyNoBackup;
extern const std::string_view kWhyOtherFileThere;
extern const std::string_view kWhyTooManyBackups;
extern const std::string_view kWhyUserDataUnknown;
extern const std::string_view kWhyNotEnoughRoom;
extern const std::string_view kWhyModNotAMod;
extern const std::string_view kWhyModBadLine;
extern const std::string_view kWhyModNewerVersion;
extern const std::string_view kWhyModUnsafeArchive;
extern const std::string_view kWhyModUnsafeMember;
extern const std::string_view kWhyModRepeatedChange;
extern const std::string_view kWhyModTextInChangedMember;
extern const std::string_view kWhyModTextRefused;
extern const std::string_view kWhyModBytesDoNotMatch;
extern const std::string_view kWhyModNothingChanged;
extern const std::string_view kWhyModNoOriginals;
extern const std::string_view kWhyModFindsOther;
extern const std::string_view kWhyModNameTaken;
extern const std::string_view kWhyModOriginalDiffers;
extern const std::string_view kWhyModArchiveMissing;
extern const std::string_view kWhyModArchiveOutside;
extern const std::string_view kWhyStopped;  // a cancelled operation
extern const std::string_view kWhyCannotOpen;
extern const std::string_view kWhyCannotRead;
extern const std::string_view kWhyCannotWrite;
extern const std::string_view kWhyCannotSeek;
extern const std::string_view kWhyCannotSync;
extern const std::string_view kWhyCannotClose;
extern const std::string_view kWhyCannotReplace;
extern const std::string_view kWhyDamaged;
extern const std::string_view kWhyOutOfRange;
extern const std::string_view kWhyNotFound;
extern const std::string_view kWhyTooLarge;
extern const std::string_view kWhyUnrepresentable;
extern const std::string_view kWhyInvalidArgument;
extern const std::string_view kWhySourceUnreadable;
extern const std::string_view kSysNotFound;
extern const std::string_view kSysPathNotFound;
extern const std::string_view kSysNoPermission;
extern const std::string_view kSysIsFolder;
extern const std::string_view kSysNotFolder;
extern const std::string_view kSysReadOnlyFileSystem;
extern const std::string_view kSysNameTooLong;
extern const std::string_view kSysTooManyLinks;
extern const std::string_view kSysFileTooLarge;
extern const std::string_view kSysInUse;
extern const std::string_view kSysIoError;
extern const std::string_view kSysExists;
extern const std::string_view kSysTooManyOpen;
extern const std::string_view kSysNoMemory;
extern const std::string_view kSysInvalid;
extern const std::string_view kSysUnknown;  // %1 the code

// What is wrong on a line of a translation file that cannot be read (after kCannotReadTranslation).
extern const std::string_view kPoQuoteExpected;
extern const std::string_view kPoNoClosingQuote;
extern const std::string_view kPoControlInString;
extern const std::string_view kPoHexWithoutDigits;
extern const std::string_view kPoUnknownEscape;  // %1 the letter
extern const std::string_view kPoOctalTooLarge;
extern const std::string_view kPoTextAfterString;
extern const std::string_view kPoCommentInEntry;
extern const std::string_view kPoContinuesNothing;
extern const std::string_view kPoPluralForms;
extern const std::string_view kPoContextInEntry;
extern const std::string_view kPoIdInEntry;
extern const std::string_view kPoStrWithoutId;
extern const std::string_view kPoUnexpectedText;
extern const std::string_view kPoEntryWithoutId;
extern const std::string_view kPoEntryWithoutStr;
extern const std::string_view kPoEntryNotUtf8;
extern const std::string_view kPoRepeatedEntry;
extern const std::string_view kPoCharsetNotUtf8;

}  // namespace say
