/*
 * Holds k2tool's Russian help texts as plain constants, to be handed to whatever builds the help
 * screen. A const object at namespace scope is private to its file by default, so the extern
 * declarations in the header must be seen before the definitions or the linker will not find them.
 * Each view points at a string literal, which lives until the program ends, so copies of a view
 * stay valid. Nothing is parsed or checked here: the option names, defaults and column orders
 * quoted in the texts have to be kept in step with the commands by hand.
 */
#include "say/help.h"

namespace say::help {

const std::string_view kProgram = "k2tool: архивы SLF, изображения STI и тексты EDT игры, из командной строки";
const std::string_view kHelpFlag = "вывести эту справку и выйти";
const std::string_view kVersionFlag = "вывести версию программы и выйти";
const std::string_view kOptionsHeading = "Параметры";
const std::string_view kCommandsHeading = "Команды";

const std::string_view kArchive = "архив";
const std::string_view kGameDir = "папка игры";
const std::string_view kModFile = "файл мода";
const std::string_view kKeepOriginal = "сначала сохранить оригинал архива в резервных копиях, если его там ещё нет";
// One argument with two readings: without --from it is a file on disk, with --from it is a name
// inside the archive that kPictureFrom describes. The text has to state both, since the usage line
// shows the same NAME either way.
const std::string_view kPictureName = "файл или, с --from, имя в архиве";
const std::string_view kPictureFrom = "архив, в котором лежит изображение";
const std::string_view kTableRows = "строки таблицы через табуляцию";

const std::string_view kSlf = "архивы SLF";
const std::string_view kSlfInfo = "каталог, число записей, место каталога и размер архива";
const std::string_view kSlfList = "имена файлов архива в порядке каталога";
// The order of the columns is part of the promise to scripts that split the lines at tabs, so a
// change in the output has to be made here too.
const std::string_view kSlfListLong = "смещение, длина и имя через табуляцию";
const std::string_view kSlfExtract = "извлечь файлы (все, если ни один не назван)";
const std::string_view kSlfExtractMembers = "имена файлов архива";
const std::string_view kSlfExtractDirectory = "папка, куда писать (по умолчанию текущая)";
const std::string_view kSlfExtractKeepFolders = "воссоздать папки из имён файлов";
const std::string_view kSlfAdd = "добавить файлы в конец архива";
const std::string_view kSlfAddFiles = "добавляемые файлы";
// One name cannot serve several files, hence the limit to a single FILE.
const std::string_view kSlfAddAs = "имя в архиве, для одного FILE (по умолчанию имя файла)";
const std::string_view kSlfAddFromList = "файл со списком добавляемых файлов, по одному в строке (UTF-8)";
const std::string_view kSlfCreate = "создать новый архив из файлов и папок";
const std::string_view kSlfCreateArchive = "новый архив";
const std::string_view kSlfCreatePaths = "файлы и папки (из папки берутся все файлы в ней и глубже)";
const std::string_view kSlfCreateCatalog = "текст каталога (по умолчанию пуст)";
const std::string_view kSlfCreateFromList = "файл со списком файлов и папок, по одному в строке (UTF-8)";
const std::string_view kSlfDelete = "удалить файлы из архива и пересобрать его";
const std::string_view kSlfDeleteMembers = "имена удаляемых файлов";
const std::string_view kSlfRepack = "пересобрать архив со всеми его файлами";
const std::string_view kSlfReplace = "заменить содержимое файла архива и пересобрать архив";
const std::string_view kSlfReplaceMember = "имя файла в архиве";
const std::string_view kSlfReplaceFile = "файл с новым содержимым";
const std::string_view kSlfRecover = "откатить прерванное добавление по названному журналу (для перенесённого архива)";
const std::string_view kSlfRecoverJournal = "файл журнала (*.k2journal)";

const std::string_view kSti = "изображения STI";
const std::string_view kStiInfo = "число кадров, флаги, число цветов и размеры кадров";
const std::string_view kStiExport = "сохранить кадр как BMP или PNG с палитрой";
const std::string_view kStiExportOutput = "файл .bmp или .png";
// Frames count from 1 for the user, so the first frame of an image is 1 and not 0.
const std::string_view kStiExportFrame = "номер кадра, с 1 (по умолчанию 1)";
const std::string_view kStiExportAll = "все кадры, каждый в свой файл: OUTPUT с номером кадра (_001, _002, …)";
// The compiler joins the two literals with nothing between them. The space before the first
// closing quote is what keeps «по кадру» from becoming one word.
const std::string_view kStiImport =
    "собрать STI из картинок BMP или PNG (8-битных; с --palette-from или --quantise также JPEG любых цветов), по "
    "кадру на картинку";
const std::string_view kStiImportFiles = "картинки INPUT (BMP или PNG), последним — создаваемый файл STI OUTPUT";
const std::string_view kStiImportPaletteFrom = "взять палитру этого файла STI: картинки любых цветов переводятся в неё";
const std::string_view kStiImportQuantise = "составить для картинок любых цветов новую палитру";
const std::string_view kStiImportDither = "с --palette-from или --quantise: рассеивать ошибку цвета";
const std::string_view kStiImportFit = "с --palette-from или --quantise: вписать картинки в размер ШxВ";

const std::string_view kEdt = "тексты EDT";
const std::string_view kEdtMember = "файл EDT в архиве";
const std::string_view kEdtOffset = "смещение поля от начала файла EDT";
const std::string_view kEdtLength = "длина поля в байтах, чётная";
const std::string_view kEdtRead = "прочитать текст поля";
// The write covers two bytes more than the LENGTH given: a field of 160 bytes takes up 162 from
// its offset. Whoever picks offsets by hand must leave room for them.
const std::string_view kEdtWrite = "записать текст в поле (LENGTH + 2 байта на месте)";
const std::string_view kEdtWriteText = "текст (после -- может начинаться с -)";

const std::string_view kText = "все тексты наёмников и оружия: файл перевода PO";
const std::string_view kTextExport = "выгрузить все тексты в файл PO для перевода";
const std::string_view kTextExportFile = "создаваемый файл .po";
const std::string_view kTextImport =
    "записать переведённые тексты из файла PO (сначала проверяется весь файл; при ошибке не пишется ничего)";
const std::string_view kTextImportFile = "файл .po с переводом";
// Worded apart from kKeepOriginal because the archive is named here by what it holds, the texts,
// and not as an archive the user has named.
const std::string_view kTextImportKeepOriginal =
    "сначала сохранить оригинал архива с текстами в резервных копиях, если его там ещё нет";
const std::string_view kTextFind = "найти текст во всех текстах наёмников и оружия (без учёта регистра, ё как е)";
const std::string_view kTextFindText = "искомый текст";

const std::string_view kMerc = "встроенная таблица наёмников";
const std::string_view kWeapon = "встроенная таблица оружия";

const std::string_view kBackups = "резервные копии архивов (оригиналы до первого изменения)";
const std::string_view kBackupList = "архив, копия и её размер в байтах через табуляцию";
const std::string_view kBackupListArchives = "архивы (по умолчанию все)";
const std::string_view kBackupRestore = "вернуть архивам их оригиналы";
const std::string_view kBackupRestoreArchives = "архивы";

const std::string_view kMod = "моды: изменения игры одним файлом";
const std::string_view kModMake = "сохранить изменения архивов с сохранёнными оригиналами как мод";
const std::string_view kModMakeFile = "создаваемый файл мода";
const std::string_view kModMakeTitle = "название мода";
const std::string_view kModMakeAuthor = "автор мода";
const std::string_view kModInfo = "название, автор, версия формата и изменения мода";
const std::string_view kModApply = "установить мод: все архивы сразу или ничего";
// Has to mention both halves, what would change and what stands in the way, as a mod is installed
// whole or not at all.
const std::string_view kModApplyDryRun = "только показать, что изменится и что мешает, ничего не записывая";
const std::string_view kModApplyNoBackup = "не сохранять оригиналы архивов перед изменением";
const std::string_view kModRevert = "удалить мод: вернуть изменённое им из сохранённых оригиналов";
const std::string_view kModList = "установленные моды, последний первым: название, автор, файл";

const std::string_view kDemo = "создать демонстрационную папку игры";
const std::string_view kDemoDir = "папка";

}  // namespace say::help
