/*
 * Keeps the Russian wording of messages, questions, menu items and failure reasons in one place as
 * constants, so that callers choose a text by name and never spell it out. A text with %1, %2 and
 * so on is a template for say::Fill, which puts the arguments in by number, so their order at the
 * call must match the numbers here. Others are fragments, made to be joined to a name, a count or
 * another sentence, and their case, end punctuation and trailing spaces are shaped for that. The
 * views point at literals and stay valid for the whole run.
 */
#include "say/sentences.h"

namespace say {

// This text and kCannotOpenPicture differ only by the exclamation mark, yet they are separate
// constants. Changing the wording of one leaves the other as it was, so look for near twins before
// editing.
const std::string_view kCannotList = "Невозможно открыть файл!";
const std::string_view kCannotOpenPicture = "Невозможно открыть файл";
const std::string_view kCannotReadArchive = "Невозможно прочитать файл";
const std::string_view kCannotSave = "Невозможно сохранить файл!";
const std::string_view kAlreadyThere = "Такой файл уже есть";
const std::string_view kCannotAdd = "Невозможно добавить в архив!";
const std::string_view kSourceUnreadable = "Добавляемый файл не читается!";
const std::string_view kCannotModify = "Невозможно модифицировать файл!";
const std::string_view kCannotGetTexts = "Невозможно получить описания";
const std::string_view kCannotChangeTexts = "Невозможно изменить описания";
const std::string_view kFileBusy = "Файл занят другой программой";
const std::string_view kForeignJournal = "Рядом с архивом лежит чужой файл восстановления";
// Lower case and without a full stop, because it is a reason to follow a colon. The question in
// kApplyJournal is a sentence of its own, and its «его» needs the journal to have been mentioned
// just before it.
const std::string_view kJournalNotThisArchive = "журнал не относится к этому архиву";
const std::string_view kApplyJournal =
    "Применить его? Если архив перенесли после прерванного добавления, это вернёт его к состоянию до добавления.";

const std::string_view kNotInArchive = "Файл не найден в архиве";
const std::string_view kNotCp1251 = "Символ нельзя сохранить в кодировке Windows-1251";
const std::string_view kNotUtf8 = "Аргумент не является текстом UTF-8";
// Takes the option first and the argument second: "--as" and "FILE" give «Параметр --as годится
// только для одного аргумента FILE».
const std::string_view kOnlyWithOne = "Параметр %1 годится только для одного аргумента %2";
const std::string_view kCannotCreate = "Невозможно создать архив!";
const std::string_view kCannotReadList = "Невозможно прочитать список файлов";
const std::string_view kWhyLink = "символическая ссылка не добавляется";
const std::string_view kWhyLineNotUtf8 = "строка не является текстом UTF-8";
const std::string_view kWhyNameEmpty = "имя нового файла архива пусто";
// The limit counts bytes in Windows-1251, where a letter takes one byte, and not bytes in UTF-8,
// where a Cyrillic letter takes two. A name of 200 Cyrillic letters is 400 bytes in UTF-8 and
// still fits; one of 256 letters does not, and %2 then shows 256.
const std::string_view kWhyNameTooLong = "имя «%1» длиннее 255 байт (%2 байт в Windows-1251)";
const std::string_view kWhyCatalogTooLong = "текст каталога длиннее 255 байт (%1 байт в Windows-1251)";
// Four slots and hardly any words of its own, so the meaning rests wholly on the order of the
// arguments. The third has to be a noun in the prepositional case, since it stands after «в», and
// the fourth is quoted as its name.
const std::string_view kWhyNotCp1251 = "«%1» (%2) в %3 «%4»";
const std::string_view kWhyNoQtBuild = "эта сборка k2tool собрана без Qt и не читает и не пишет BMP и PNG";
const std::string_view kBadPicture = "Невозможно прочитать картинку";
const std::string_view kCannotDecode = "Невозможно раскодировать изображение";
const std::string_view kNoSuchFrame = "Такого кадра в изображении нет";
const std::string_view kNoPictures = "Импорт и экспорт картинок недоступны";
const std::string_view kCannotPrint = "Невозможно вывести данные";
const std::string_view kNeedsPalette = "Картинке без палитры нужен --palette-from STI или --quantise";
const std::string_view kCannotBackUp = "Невозможно сохранить резервную копию архива";
const std::string_view kNoBackup = "Резервной копии архива нет";
const std::string_view kCannotRestore = "Невозможно восстановить оригинал архива";
// The inner part of the note that WithDone is declared to put after a sentence. The brackets are
// not in this text, and %1 takes the names already joined by commas.
const std::string_view kAlreadyReplaced = "уже заменены: %1";
const std::string_view kCannotReadBackups = "Невозможно прочитать резервные копии";

// The possible commands come in as one argument, already joined into a list. Here that list is %1,
// while in kUnknownCommand it is %2, after the word that was not understood.
const std::string_view kCommandMissing = "Не указана команда; возможные: %1";
const std::string_view kUnknownCommand = "Неизвестная команда «%1»; возможные: %2";
const std::string_view kUnknownOption = "Неизвестный параметр %1";
const std::string_view kArgumentMissing = "Не указан аргумент %1";
const std::string_view kExtraArgument = "Лишний аргумент «%1»";
const std::string_view kValueMissing = "Не указано значение параметра %1";
const std::string_view kTooFewValues = "Аргументу %1 нужно не меньше %2 значений, указано %3";
const std::string_view kOptionRepeated = "Параметр %1 можно указать только один раз";
// The third argument is a reason in lower case, such as kNotDecimal or kNegative below. For an
// offset typed as 12a the line reads «Недопустимое значение OFFSET «12a»: это не десятичное целое
// число».
const std::string_view kBadValue = "Недопустимое значение %1 «%2»: %3";
const std::string_view kNotDecimal = "это не десятичное целое число";
const std::string_view kNegative = "число не может быть отрицательным";
const std::string_view kOutOfRange = "число должно быть от %1 до %2";
const std::string_view kOddLength = "длина поля должна быть чётной";
const std::string_view kNotTrueOrFalse = "флаг принимает только значения true и false";
// The example inside the text is width first, then height: 106x98 is 106 wide and 98 high. The
// bounds repeat those of kWhyFrameSizeOutOfBounds, so the two texts have to change together.
const std::string_view kNotASize = "размер пишется как ШxВ, например 106x98, от 1 до 32767";
const std::string_view kOptionsExclusive = "Параметры %1 и %2 нельзя указывать вместе";
const std::string_view kOptionNeeds = "Параметр %1 действует только вместе с %2";
// A fragment that makes one argument out of two option names. Put into kOptionNeeds as %2 it gives
// «Параметр --dither действует только вместе с --palette-from или --quantise».
const std::string_view kEitherOption = "%1 или %2";
const std::string_view kCommandLineRefused = "Командная строка не разобрана";
const std::string_view kWhyOutputRefused = "стандартный вывод не принял данные";
// This and the next two texts keep apart three states of the picture module: not there, there but
// not loadable, and loadable but from another build. Each calls for a different remedy from the
// user, so they should not be merged into one.
const std::string_view kWhyPictureModuleMissing =
    "модуля картинок нет ни рядом с k2tool, ни там, куда его кладёт установка";
const std::string_view kWhyPictureModuleNotLoadable =
    "модуль картинок не загружается: файл повреждён, это не модуль k2tool или ему не хватает библиотек Qt";
const std::string_view kWhyPictureModuleOtherBuild =
    "модуль картинок от другой сборки k2tool: нужен тот, что собран вместе с этим k2tool";
const std::string_view kCannotReadMod = "Невозможно прочитать мод";
const std::string_view kCannotMakeMod = "Невозможно сохранить изменения как мод";
const std::string_view kCannotApplyMod = "Невозможно установить мод";
const std::string_view kCannotRevertMod = "Невозможно удалить мод";
const std::string_view kModConflicts = "Мод не подходит к игре, ничего не записано";
const std::string_view kSaveAsMod = "Сохранить изменения как мод…";
const std::string_view kInstallMod = "Установить мод…";
const std::string_view kRemoveMod = "Удалить мод…";
// The bar divides the caption that the user sees from the pattern that selects files. The
// extension therefore appears twice, and both halves have to be changed together.
const std::string_view kModFilesFilter = "Моды *.k2mod|*.k2mod";
const std::string_view kModTitle = "Название мода:";
const std::string_view kModAuthor = "Автор мода:";
const std::string_view kSaveModAsk = "Сохранить эти изменения как мод?";
const std::string_view kInstallModAsk = "Установить мод с этими изменениями?";
const std::string_view kRemoveModAsk = "Удалить мод и вернуть всё, что он изменил, как было до него?";
const std::string_view kModChangesHead = "Изменения мода:";
// These words are masculine singular to agree with «файл». kModChangeText carries its own noun,
// because what changed there is a text inside a file.
const std::string_view kModChangeAdded = "добавлен";
const std::string_view kModChangeReplaced = "заменён";
const std::string_view kModChangeDeleted = "удалён";
const std::string_view kModChangeText = "текст изменён";
// Ends in a space because the name of the file is appended straight after it. The next text ends
// the same way for a number; putting the count after «Изменений:» spares choosing a plural form,
// so 1, 3 and 11 all read correctly.
const std::string_view kModSaved = "Мод сохранён: ";
const std::string_view kModInstalled = "Мод установлен. Изменений: ";
const std::string_view kModRemoved = "Мод удалён.";
const std::string_view kFind = "Найти…";
const std::string_view kFindTitle = "Найти текст";
const std::string_view kFindBio = "биография";
const std::string_view kFindExtra = "дополнительно";
const std::string_view kFindShortName = "краткое название";
const std::string_view kFindFullName = "полное название";
const std::string_view kFindDescription = "описание";

const std::string_view kCannotReadTranslation = "Невозможно прочитать файл перевода";
const std::string_view kUnknownText = "в игре нет такого текста";
const std::string_view kRepeatedText = "этот текст уже встречался в файле выше";
// The limit comes first and the length found second: with 80 and 95 it reads «длиннее 80 символов
// (в переводе 95)». Swapped arguments would still look plausible, so take care at the call.
const std::string_view kTextTooLong = "длиннее %1 символов (в переводе %2)";
const std::string_view kLetterNotCp1251 = "символ «%1» нельзя сохранить в кодировке Windows-1251";
const std::string_view kControlInText =
    "управляющий символ «%1» (перевод строки, табуляция и т. п.) в тексте недопустим";
// The second argument is a bare number, as the ending «-й» is already in the text: 5 gives «5-й по
// счёту». The sentence tells the translator that the loss runs from that character to the end, not
// just over the one character.
const std::string_view kTextWouldChange = "символ «%1» (%2-й по счёту) и всё, что за ним, игра не прочитает";
const std::string_view kTextNotFound = "Текст не найден";
const std::string_view kLimitComment = "не длиннее %1 символов";
const std::string_view kTranslationExported = "Тексты выгружены в файл перевода: ";
const std::string_view kTranslationImported = "Перевод загружен. Изменено: %1";
// States outright that nothing was written, which matches the promise in the help of the import
// command: the whole file is checked first, and one error stops all of it.
const std::string_view kTranslationRefused = "Перевод не загружен: в файле есть ошибки, ничего не записано.";
const std::string_view kExportTranslation = "Выгрузить тексты для перевода…";
const std::string_view kImportTranslation = "Загрузить перевод…";
const std::string_view kPoFilesFilter = "Файлы перевода *.po|*.po";

const std::string_view kGameNotFound =
    "Невозможно найти игру на Вашем компьютере. Возможно, она была перемещена или удалена.";
// The names of the three archives are spelled out in the sentence. A change to the set of archives
// by which a game folder is recognised has to be repeated here by hand.
const std::string_view kNoGameArchives =
    "В папке «%1» нет архивов игры (Binarydata.slf, Faces.slf, Bigitems.slf). Выберите папку, в которую "
    "установлена игра.";
const std::string_view kGamePathNotText =
    "Невозможно прочитать путь к игре из реестра: значение \"Path\" не является строкой.";
// A bracketed addition and not a sentence, with no leading space: whoever puts it after another
// text has to supply the space.
const std::string_view kRegistryValueType = "(тип %1)";
const std::string_view kUnexpectedError = "Непредвиденная ошибка.";
const std::string_view kUnrepresentableText =
    "Текст содержит символы, которых нет в кодировке игры (Windows-1251). Ничего не записано.";
const std::string_view kNotAnArchive = "Файл повреждён или не является архивом SLF: его каталог не помещается в файле.";
const std::string_view kPictureDamaged = "Рисунок повреждён и не может быть показан.";
// Names what to do next, since a list that no longer matches the archive also makes the user's
// selection meaningless: the same row may now stand for another file.
const std::string_view kListStale =
    "Архив изменился с тех пор, как был показан его список. Список обновлён: выберите файлы ещё раз.";
const std::string_view kCannotOpenFromOutside =
    "Редактор открывает только рисунки STI и архивы SLF. Этот файл не открыт: %1";
const std::string_view kNoFrameToSave = "Нет кадра для сохранения: сначала откройте файл STI.";
const std::string_view kSaveChanges = "Сохранить изменения?";
// The editor's fuller wording of kTextWouldChange, with the same two arguments in the same order.
// It ends with a full stop so that kWriteAnyway can follow it as a question, where «Нет» means
// going back to the text and not dropping it.
const std::string_view kTextWouldLose =
    "Текст не сохранится целиком: символ «%1» (%2-й по счёту) и всё, что за ним, "
    "игра не прочитает.";
const std::string_view kWriteAnyway = "Записать всё равно? «Нет» — вернуться к правке.";
// The picture's width and height come first and the frame's second: 212, 196, 106 and 98 ask
// whether a picture of 212 × 196 should be fitted into a frame of 106 × 98. Mixing up the pairs
// would turn the question round.
const std::string_view kFitToFrame = "Рисунок %1 × %2, а кадр %3 × %4. Вписать рисунок в размер кадра?";
// Spells out what «Да» and «Нет» do, and so is tied to how its question is put. If the question
// were turned round, for instance to ask about keeping the size, these two answers would have to
// change places. The same holds for kMakePaletteDetail and kDiffuseColoursDetail.
const std::string_view kFitToFrameDetail =
    "Да — уменьшить или увеличить с сохранением пропорций; Нет — оставить размер рисунка.";
const std::string_view kMakePalette = "Составить для рисунка новую палитру?";
const std::string_view kMakePaletteDetail =
    "Да — цвета подбираются по рисунку, прозрачный цвет остаётся прежним; Нет — рисунок берёт цвета прежнего.";
const std::string_view kDiffuseColours = "Сгладить переходы между оттенками? Рисунок станет мягче, но зернистее.";
const std::string_view kDiffuseColoursDetail =
    "Да — плавные переходы для фотографий; Нет — каждая точка берёт ближайший цвет палитры.";
const std::string_view kConfirmDeleteOne = "Удалить из архива файл «%1»?";
// The first argument is a number with its noun, such as «5 файлов», and the second the list of
// names. The noun is left out of the template because its form depends on the number.
const std::string_view kConfirmDeleteMany = "Удалить из архива %1: %2?";
// This reason and the next two begin with a capital, unlike the kWhy texts, so that they can stand
// alone as a whole explanation and not as the tail of a longer line.
const std::string_view kReadOnlyReason = "Файл доступен только для чтения";
const std::string_view kNameTooLongReason = "Имя файла в архиве длиннее 255 байт";
const std::string_view kDiskFullReason = "На диске нет места";
const std::string_view kGoOnWithoutBackup =
    "Невозможно сохранить оригинал архива в резервных копиях. Продолжить без резервной копии?";
const std::string_view kConfirmRestore =
    "Вернуть архивам их оригиналы? Все изменения, сделанные в них с тех пор, пропадут.";
const std::string_view kConfirmDeleteBackups =
    "Удалить резервные копии? Вернуть оригиналы этих архивов будет уже нельзя.";
// The number and its unit are separate arguments, so the word can be chosen to suit the number: 22
// takes «байта» and 25 takes «байт».
const std::string_view kBackupsTake = "Резервные копии занимают %1 %2";
const std::string_view kNoBackups = "Резервных копий нет.";
const std::string_view kCannotDeleteBackups = "Невозможно удалить резервную копию";

const std::string_view kSavedWhat = "Сохранено: %1";
const std::string_view kNothingChanged = "Изменений нет: ничего не записано";
// Some of these results end in a colon and a space and have their value appended, while others
// carry %1 and must go through Fill. Appending to a text with %1 would leave the mark visible on
// the screen.
const std::string_view kAdded = "Добавлено: ";
const std::string_view kDeleted = "Удалено: %1";
const std::string_view kExtracted = "Извлечено: %1";
// Still reports how much was done, because files extracted before the stop are already on disk.
// kCancelledUnchanged is for the opposite case, where stopping left no trace in the archive.
const std::string_view kExtractCancelled = "Извлечение прервано. Извлечено: %1";
const std::string_view kOpenedArchive = "Открыт архив %1: %2";
const std::string_view kCancelledUnchanged = "Отменено: архив не изменён";
const std::string_view kPictureReplaced = "Рисунок заменён: %1";
// Five arguments: the name, then the old width and height, then the new ones. For a picture that
// went from 106 × 98 to 53 × 49 they end in 106, 98, 53, 49.
const std::string_view kPictureResized = "Рисунок заменён: %1, был %2 × %3, стал %4 × %5";
const std::string_view kCharactersLeft = "Осталось символов: ";
const std::string_view kFrameOf = "кадр %1 из %2";
const std::string_view kNoGameFolder = "Папка игры не выбрана: наемники и оружие недоступны.";
const std::string_view kGameFolderIs = "Папка игры: ";
// Tells the user that the folder used is not the one picked but its parent: picking C:\Game\Data
// gives C:\Game as %1.
const std::string_view kGameFolderAboveData = "Выбрана папка Data, папка игры — та, что над ней: %1";
const std::string_view kRestored = "Восстановлено: %1";

// Three of these words repeat kFindBio, kFindShortName and kFindDescription letter for letter,
// while kExtraWord is worded differently from kFindExtra. They are independent constants, so
// renaming a field for the user means changing both groups.
const std::string_view kBiographyWord = "биография";
const std::string_view kExtraWord = "доп. информация";
const std::string_view kShortNameWord = "краткое название";
const std::string_view kLongNameWord = "полное название";
const std::string_view kDescriptionWord = "описание";

// The three strings fill one, few and many in that order. The compiler cannot notice a swap, so
// check a new noun with 1, 2 and 5: «1 файл, 2 файла, 5 файлов».
const NounForms kFileForms = {"файл", "файла", "файлов"};
const NounForms kFrameForms = {"кадр", "кадра", "кадров"};
const NounForms kArchiveForms = {"архив", "архива", "архивов"};
// The adjective changes along with the noun, so the whole phrase is stored in each form.
const NounForms kBackupForms = {"резервная копия", "резервные копии", "резервных копий"};
const NounForms kTextForms = {"текст", "текста", "текстов"};
// The first and last forms are the same on purpose: Russian says «1 байт», «2 байта» and «5 байт»,
// so 21 and 25 both take «байт».
const NounForms kByteForms = {"байт", "байта", "байт"};

const std::string_view kProgramTitle = "Korvath 2 Editor";
const std::string_view kAboutVersion = "Версия %1";
const std::string_view kAboutLicence =
    "Свободная программа: распространяется на условиях GNU GPL версии 3 или более поздней.";
const std::string_view kAddingProgress = "Добавление в архив...";
const std::string_view kDeletingProgress = "Удаление из архива...";
const std::string_view kReplacingProgress = "Замена в архиве...";
// Done first, total second: 3 and 40 give «Извлечение файлов: 3 из 40».
const std::string_view kExtractingProgress = "Извлечение файлов: %1 из %2";
const std::string_view kGameMenu = "Игра";
const std::string_view kChooseGameFolder = "Выбрать папку игры…";
const std::string_view kSaveFramePng = "Сохранить кадр как PNG…";
const std::string_view kSaveAllFrames = "Сохранить все кадры…";
const std::string_view kReplaceWithPicture = "Заменить рисунком PNG, BMP или JPEG…";
const std::string_view kKeepOriginals = "Сохранять оригиналы архивов";
const std::string_view kRestoreOriginals = "Восстановить оригиналы…";
const std::string_view kDeleteBackups = "Удалить резервные копии…";
const std::string_view kBackingUpProgress = "Резервная копия архива...";
const std::string_view kRestoringProgress = "Восстановление оригинала...";
const std::string_view kTipNameNotSaved = "Имя не сохраняется";
const std::string_view kTipNickNotSaved = "Ник не сохраняется";
const std::string_view kTipSaveMercTexts = "Сохранить биографию и доп. информацию";
const std::string_view kTipReplaceBigPortrait = "Заменить большой портрет (файл STI)";
const std::string_view kTipReplacePortrait = "Заменить портрет (файл STI)";
const std::string_view kTipReplaceSmallPortrait = "Заменить маленький портрет (файл STI)";
const std::string_view kTipReplaceMediumPortrait = "Заменить средний портрет (файл STI)";
const std::string_view kTipSaveShortName = "Сохранить краткое название";
const std::string_view kTipSaveLongName = "Сохранить полное название";
const std::string_view kTipSaveDescription = "Сохранить описание";
const std::string_view kTipReplacePicture = "Заменить рисунок (файл STI)";

const std::string_view kSlfFilesFilter = "Файлы *.slf|*.slf";
const std::string_view kStiFilesFilter = "Файлы *.sti|*.sti";
const std::string_view kBmpPicturesFilter = "Рисунки *.bmp|*.bmp";
const std::string_view kPngPicturesFilter = "Рисунки *.png|*.png";
// Several patterns share one entry, separated by spaces, and the part before the bar repeats them
// for the user. A new picture format has to be added on both sides, or it will be either promised
// and hidden or shown without being named.
const std::string_view kAnyPicturesFilter = "Рисунки *.png *.bmp *.jpg *.jpeg|*.png *.bmp *.jpg *.jpeg";
const std::string_view kAllFilesFilter = "Все файлы|*.*";

const std::string_view kSlfDetailsTitle = "Сведения о файле";
const std::string_view kMemberSize = "Размер: %1";
const std::string_view kChooseMember = "Выберите файл в списке";
const std::string_view kMemberOffset = "Смещение: %1";
const std::string_view kNoPreview = "Просмотр недоступен";
const std::string_view kExtractAll = "Извлечь все файлы…";
const std::string_view kExtractAllFolders = "Извлечь все файлы с папками…";
const std::string_view kReplaceMember = "Заменить выбранный файл…";
const std::string_view kExtractAllCaption = "Папка для извлечения";
const std::string_view kUnsafeMemberName = "Имя «%1» нельзя сделать безопасным именем файла";
const std::string_view kDropFilesOnly = "В архив добавляются только файлы, а не папки: %1";
const std::string_view kReplaced = "Заменён: ";
// The second number is how many files are left once equal names have overwritten each other. With
// 10 files in the archive, 3 of them under one name, just 1 of those 3 survives, so the numbers
// are 10 and 8.
const std::string_view kSameNamesAsk =
    "У некоторых файлов архива одинаковые имена: без папок они заменят друг друга. Файлов в архиве: %1, на диске "
    "останется: %2. Извлечь все файлы с папками?";
// The first name is the file that wins and the second the one that is lost, so the order of the
// arguments carries the whole meaning.
const std::string_view kSameNameReplaces = "«%1» заменит «%2»";
// Closes a list that was cut short; %1 is the number left out, not the total. Of 25 names with 10
// shown it would be 15.
const std::string_view kAndMore = "…и ещё %1";

// From here on come reasons, not sentences. They start in lower case and have no full stop,
// because Detail sets them between a file or member name and the system's own reason, divided by
// colons.
const std::string_view kWhyProgramFault = "внутренняя ошибка программы";
const std::string_view kWhyNotOrdinaryFile = "это не обычный файл";
const std::string_view kWhyFolderInTheWay = "на месте файла стоит папка";
const std::string_view kWhyLinkInTheWay = "на этом месте стоит символическая ссылка";
const std::string_view kWhyDanglingLink = "символическая ссылка указывает на то, чего нет";
const std::string_view kWhyFileInTheWay = "на месте папки стоит файл";
const std::string_view kWhyNoSuchFolder = "такой папки нет";
const std::string_view kWhyUnexpectedEnd = "файл кончился раньше, чем ожидалось";
const std::string_view kWhyNoFreeName = "рядом не нашлось свободного имени для рабочего файла";
const std::string_view kWhyNoTemporaryFolder = "не удаётся создать папку для временных файлов";
const std::string_view kWhyFileTooLarge = "файл больше %1 байт";
const std::string_view kWhyAddToItself = "архив нельзя добавить в него самого";
const std::string_view kWhyOutputIsInput = "это один из исходных файлов, запись уничтожила бы его: выберите другое имя";
const std::string_view kWhyShorterThanHeader = "файл короче заголовка архива";
const std::string_view kWhyNegativeEntryCount = "в заголовке отрицательное число файлов: %1";
// The number of entries comes first and the file size second. It complains that the directory
// claimed by the header would need more bytes than the file has, so the number shown is what the
// header says and not a count of real files.
const std::string_view kWhyEntriesDoNotFit = "каталог из %1 записей не помещается в файле размером %2 байт";
// The three numbers let the reader check the claim: offset 900 with length 200 ends at 1100, which
// is past an archive of 1000 bytes.
const std::string_view kWhyMemberOutside = "файл лежит за пределами архива (смещение %1, длина %2, размер архива %3)";
// The size has to stay below 2 GiB, which is 2147483648 bytes, so 2147483647 is the largest that
// passes. That is also the largest value of a signed 32-bit number.
const std::string_view kWhyArchiveTooLarge = "архив вырос бы до %1 байт, а он должен оставаться меньше 2 ГиБ";
const std::string_view kWhyForeignJournal = "это чужой файл восстановления, он оставлен как есть";
const std::string_view kWhyJournalCutShort = "журнал обрезан";
const std::string_view kWhyNotAJournal = "это не журнал";
const std::string_view kWhyJournalContradicts = "журнал противоречит сам себе";
const std::string_view kWhyJournalChecksum = "контрольная сумма журнала не сходится";
// Three different outcomes of taking back a broken change. «Тоже» here presupposes that a first
// failure has already been named, so this text makes no sense alone; the next one says that the
// repair is put off until the archive is opened again.
const std::string_view kWhyUndoFailed = "прежние данные вернуть тоже не удалось";
const std::string_view kWhyUndoDeferred = "архив будет восстановлен при следующем открытии";
const std::string_view kWhyAddNotUndone = "прерванное добавление не удаётся отменить";
const std::string_view kWhyNoSuchMember = "такого файла в архиве нет";
const std::string_view kWhyMemberChanged =
    "пока шли вопросы, файл в архиве изменила другая программа; ничего не записано";
const std::string_view kWhyMemberMoved = "файл в архиве с тех пор переместился";
const std::string_view kWhyUnsafeName = "это имя нельзя сделать безопасным именем файла внутри папки";
const std::string_view kWhyAlreadyThere = "это имя уже занято";
const std::string_view kWhyMemberExists = "файл с таким именем в архиве уже есть";
const std::string_view kWhySizeChanged = "размер файла изменился, пока его добавляли";
const std::string_view kWhySameFileAsEarlier = "в тот же файл извлекается и другой файл архива с тем же именем";
const std::string_view kWhyFieldOutsideArchive = "поле не относится ни к одному архиву";
// Offset first, length second, both of the field and not of the member: offset 300 with length 160
// ends at 460 and lies outside a member of 400 bytes.
const std::string_view kWhyFieldOutsideMember = "поле (смещение %1, длина %2) выходит за пределы своего файла в архиве";
const std::string_view kWhyFieldTooLong = "текст длиннее своего поля";
const std::string_view kWhyTextDoesNotReadBack = "записанный текст читается иначе";
const std::string_view kWhyImageHeaderCut = "файл кончается внутри заголовка изображения";
const std::string_view kWhyFrameRecordCut = "файл кончается внутри описания кадра";
const std::string_view kWhyPaletteCut = "файл кончается внутри палитры";
// The number asked for comes first and the number there are second: 5 and 3 give «кадра 5 нет: в
// изображении кадров 3». It is written for numbers counted from 1, as in the help of --frame.
const std::string_view kWhyNoSuchFrame = "кадра %1 нет: в изображении кадров %2";
const std::string_view kWhyFrameSizeNotPicture = "кадр размером %1 × %2 не может быть изображением";
const std::string_view kWhyFrameSizeOutOfBounds = "размер кадра %1 × %2 вне пределов от 1 до 32767";
const std::string_view kWhyNegativeFrameLength = "отрицательная длина данных кадра";
const std::string_view kWhyFrameDataOutside = "данные кадра лежат за пределами файла";
const std::string_view kWhyFrameCannotBeCoded = "кадр размером %1 × %2 нельзя закодировать в %3 байтах";
const std::string_view kWhyFlagsNotCoded =
    "флаги %1: кодированные кадры бывают только в изображениях с флагами 40 и 41";
const std::string_view kWhyImageTooLarge = "изображение достигло бы 2 ГиБ";
const std::string_view kWhyNoFrames = "в изображении должен быть хотя бы один кадр";
// The limit is written into the text, whereas kWhyTooManyColours takes its limit as %2. A change
// of the limit in code would therefore go unseen here.
const std::string_view kWhyTooManyFrames = "в изображении может быть не больше 32767 кадров, а не %1";
const std::string_view kWhyTooManyPixels = "в изображении слишком много точек";
const std::string_view kWhyTooManyColours = "в изображении %1 цветов, а палитра вмещает не больше %2";
// One colour of the palette is the transparent one and cannot be used for the picture, so a
// palette of 1 colour leaves nothing to draw with.
const std::string_view kWhyTooFewColours = "в палитре из %1 цветов нет ни одного, кроме прозрачного, для картинки";
const std::string_view kWhyPixelsDoNotMatch = "точки картинки не соответствуют её размеру";
const std::string_view kWhyNoRoomForPicture = "не хватает памяти для картинки размером %1 × %2";
const std::string_view kWhyPictureTooLarge = "картинка %1 × %2 слишком велика: в кадре может быть не больше %3 точек";
const std::string_view kWhyPictureDataMissing = "картинка повреждена: части её данных нет";
const std::string_view kWhyPictureUnreadable = "картинку не удаётся раскодировать";
const std::string_view kWhyPictureNotEncoded = "картинку не удаётся закодировать";
const std::string_view kWhyPictureCutShort = "файл картинки обрезан";
const std::string_view kWhyNotBmpPng = "это не картинка BMP или PNG";
const std::string_view kWhyNotBmpPngJpeg = "это не картинка BMP, PNG или JPEG";
const std::string_view kWhyNotBmpPngName = "имя должно оканчиваться на .bmp или .png";
const std::string_view kWhyNotIndexedPicture = "у картинки нет палитры до 256 цветов (%1 бит на точку)";
const std::string_view kWhyNoBackup = "сохранённого оригинала нет";
const std::string_view kWhyOtherFileThere = "здесь теперь лежит другой файл, а не тот, чей оригинал сохранён";
const std::string_view kWhyTooManyBackups = "слишком много копий с одним именем";
const std::string_view kWhyUserDataUnknown = "неизвестна папка данных пользователя";
// Needed first, free second, both in bytes. The unit is named just once, so the second number must
// not be given in another one.
const std::string_view kWhyNotEnoughRoom = "нужно %1 байт, а свободно %2";
const std::string_view kWhyModNotAMod = "это не файл мода";
// The mod texts with «строка %1» point into the mod's list of changes, so the number has to be
// that of a line in the list and not of a change in some other order.
const std::string_view kWhyModBadLine = "строка %1 списка изменений испорчена";
// The mod's own version first, the newest one the program reads second: a mod of version 3 with a
// program that reads up to 2 is refused.
const std::string_view kWhyModNewerVersion = "мод версии %1, а программа читает моды до версии %2";
const std::string_view kWhyModUnsafeArchive = "строка %1: архив мода не архив SLF внутри папки игры";
const std::string_view kWhyModUnsafeMember = "строка %1: такое имя файла в архиве недопустимо";
const std::string_view kWhyModRepeatedChange = "строка %1: этот файл или текст уже изменён выше";
const std::string_view kWhyModTextInChangedMember = "строка %1: текст в файле, который мод заменяет или удаляет";
const std::string_view kWhyModTextRefused = "строка %1: такой текст поле не примет";
const std::string_view kWhyModBytesDoNotMatch = "строка %1: содержимое файла не совпадает со списком изменений";
const std::string_view kWhyModNothingChanged = "архивы не отличаются от своих оригиналов";
const std::string_view kWhyModNoOriginals = "ни у одного архива папки игры нет сохранённого оригинала";
const std::string_view kWhyModFindsOther = "в игре не то, что мод ожидает";
const std::string_view kWhyModNameTaken = "файл с таким именем уже есть";
const std::string_view kWhyModOriginalDiffers = "сохранённый оригинал не тот, из которого сделан мод";
const std::string_view kWhyModArchiveMissing = "такого архива в папке игры нет";
const std::string_view kWhyModArchiveOutside = "архив ведёт за пределы папки игры";
const std::string_view kWhyStopped = "остановлено по просьбе пользователя";
// Short reasons that name just the step that went wrong. Where a text above says more, such as
// kWhyMemberOutside with its numbers against kWhyOutOfRange, the longer one helps the user more.
const std::string_view kWhyCannotOpen = "файл не открывается";
const std::string_view kWhyCannotRead = "ошибка чтения";
const std::string_view kWhyCannotWrite = "ошибка записи";
const std::string_view kWhyCannotSeek = "ошибка перехода по файлу";
const std::string_view kWhyCannotSync = "данные не удаётся записать на диск";
const std::string_view kWhyCannotClose = "файл не закрывается";
const std::string_view kWhyCannotReplace = "файл не удаётся заменить";
const std::string_view kWhyDamaged = "файл повреждён";
const std::string_view kWhyOutOfRange = "данные лежат за пределами файла";
const std::string_view kWhyNotFound = "не найден";
const std::string_view kWhyTooLarge = "слишком большой размер";
const std::string_view kWhyUnrepresentable = "символ нельзя сохранить в кодировке Windows-1251";
const std::string_view kWhyInvalidArgument = "недопустимое значение";
const std::string_view kWhySourceUnreadable = "добавляемый файл не читается";
// The system's reasons in Russian, the last part of the line that Detail builds. They are kept
// short because on Windows the system's own text follows in brackets, as SystemReason is declared
// to do.
const std::string_view kSysNotFound = "файл не найден";
const std::string_view kSysPathNotFound = "путь не найден";
const std::string_view kSysNoPermission = "нет доступа";
const std::string_view kSysIsFolder = "это папка";
const std::string_view kSysNotFolder = "это не папка";
const std::string_view kSysReadOnlyFileSystem = "файловая система доступна только для чтения";
const std::string_view kSysNameTooLong = "слишком длинное имя";
const std::string_view kSysTooManyLinks = "слишком много ссылок";
const std::string_view kSysFileTooLarge = "файл слишком велик";
const std::string_view kSysInUse = "файл занят";
const std::string_view kSysIoError = "ошибка ввода-вывода";
const std::string_view kSysExists = "файл уже существует";
const std::string_view kSysTooManyOpen = "открыто слишком много файлов";
const std::string_view kSysNoMemory = "не хватает памяти";
const std::string_view kSysInvalid = "недопустимый аргумент";
// The fallback for a code without a text of its own. The number is kept so that the user can look
// it up: 1234 gives «системная ошибка 1234».
const std::string_view kSysUnknown = "системная ошибка %1";

const std::string_view kPoQuoteExpected = "ожидается строка в двойных кавычках";
const std::string_view kPoNoClosingQuote = "у строки нет закрывающей кавычки";
const std::string_view kPoControlInString = "управляющий символ внутри строки";
// The doubled backslash is C++ spelling for one, so the user sees \x. In the next text a single
// backslash likewise stands before %1: the letter q gives \q.
const std::string_view kPoHexWithoutDigits = "после \\x нет шестнадцатеричных цифр";
const std::string_view kPoUnknownEscape = "неизвестная управляющая последовательность \\%1";
// Octal 377 is 255, the largest value a byte can hold, so \400 would be the first code refused.
const std::string_view kPoOctalTooLarge = "восьмеричный код больше \\377";
const std::string_view kPoTextAfterString = "текст после закрывающей кавычки";
const std::string_view kPoCommentInEntry = "комментарий внутри записи";
const std::string_view kPoContinuesNothing = "строка не продолжает ни одного ключевого слова";
const std::string_view kPoPluralForms = "формы множественного числа здесь не используются";
const std::string_view kPoContextInEntry = "msgctxt внутри записи";
const std::string_view kPoIdInEntry = "msgid внутри записи";
// This and the two checks on msgid and msgstr below cover both ways an entry can be incomplete: a
// translation with no source text before it, and a source text with no translation after it.
const std::string_view kPoStrWithoutId = "msgstr без msgid перед ним";
const std::string_view kPoUnexpectedText = "непонятный текст (ожидается ключевое слово, строка или комментарий)";
const std::string_view kPoEntryWithoutId = "запись без msgid";
const std::string_view kPoEntryWithoutStr = "запись без msgstr";
const std::string_view kPoEntryNotUtf8 = "запись не является текстом UTF-8";
// Both parts make up the key: the same msgid under another msgctxt is a different entry and no
// repetition.
const std::string_view kPoRepeatedEntry = "вторая запись с теми же msgctxt и msgid";
const std::string_view kPoCharsetNotUtf8 = "в заголовке указана кодировка не UTF-8";

}  // namespace say
