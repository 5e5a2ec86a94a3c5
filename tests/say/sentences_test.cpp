/*
 * Pins the wording of the say:: sentences and of the counted nouns that users read. A hand-written
 * table pairs the sentence constants with their expected Russian text; one test compares the two
 * sides of each row, and another compares the constants among themselves so that no two read
 * alike. Both take the table from the same function, which builds it on the first call and hands
 * out a reference afterwards, so they may run in any order. The plural test stands apart with its
 * own small table, and checks how CountOf joins a number to the right form of a noun.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "say/sentences.h"

namespace {

// One row of the table. It owns no text: the name is a string literal and the two views point at
// characters kept elsewhere, literals on the expected side. Rows can therefore be kept for the
// whole run and copied cheaply, but a row must not be filled from a temporary std::string, whose
// characters would be gone by the time a test reads them.
struct Entry {
  // The constant's identifier as text, used only in failure messages. Nothing ties it to the
  // constant beside it, so when a constant is renamed this string has to be changed by hand, or a
  // failure will point at the old name.
  const char* name;
  // What the program says, taken from the say:: constant itself. Both table tests read this side:
  // the first holds it against the expected text, the second against the other rows.
  std::string_view actual;
  // What it should say, spelled out again as a literal. Writing say::kSomething here too would
  // make the comparison succeed for whatever text the constant holds, so the repetition is what
  // gives the check its worth. Change it only when the wording is meant to change.
  std::string_view expected;
};

// What a user reads, written out here on its own: a slip in the table shows as a mismatch
// instead of travelling unseen to every place that says it.
const std::vector<Entry>& Entries() {
  // Built once, on the first call, and kept until the program ends. Nothing here discovers
  // constants by itself: a new sentence is checked only after a row is added for it. Placeholders
  // such as %1 stay unfilled and are compared as plain characters, so renumbering them counts as a
  // change. Trailing spaces count as well, as in "Добавлено: ", and so does the difference between
  // three dots in "Добавление в архив..." and the single character in "Загрузить перевод…". Long
  // texts are split into adjacent literals, which the compiler joins with nothing between them, so
  // the space at the break must be written.
  static const std::vector<Entry> entries = {
      {"kCannotList", say::kCannotList, "Невозможно открыть файл!"},
      {"kCannotOpenPicture", say::kCannotOpenPicture, "Невозможно открыть файл"},
      {"kCannotReadArchive", say::kCannotReadArchive, "Невозможно прочитать файл"},
      {"kCannotSave", say::kCannotSave, "Невозможно сохранить файл!"},
      {"kAlreadyThere", say::kAlreadyThere, "Такой файл уже есть"},
      {"kCannotAdd", say::kCannotAdd, "Невозможно добавить в архив!"},
      {"kSourceUnreadable", say::kSourceUnreadable, "Добавляемый файл не читается!"},
      {"kCannotModify", say::kCannotModify, "Невозможно модифицировать файл!"},
      {"kCannotGetTexts", say::kCannotGetTexts, "Невозможно получить описания"},
      {"kCannotChangeTexts", say::kCannotChangeTexts, "Невозможно изменить описания"},
      {"kFileBusy", say::kFileBusy, "Файл занят другой программой"},
      {"kForeignJournal", say::kForeignJournal, "Рядом с архивом лежит чужой файл восстановления"},
      {"kJournalNotThisArchive", say::kJournalNotThisArchive, "журнал не относится к этому архиву"},
      {"kApplyJournal", say::kApplyJournal,
       "Применить его? Если архив перенесли после прерванного добавления, это вернёт его к состоянию до добавления."},
      {"kNotInArchive", say::kNotInArchive, "Файл не найден в архиве"},
      {"kNotCp1251", say::kNotCp1251, "Символ нельзя сохранить в кодировке Windows-1251"},
      {"kNotUtf8", say::kNotUtf8, "Аргумент не является текстом UTF-8"},
      {"kBadPicture", say::kBadPicture, "Невозможно прочитать картинку"},
      {"kCannotDecode", say::kCannotDecode, "Невозможно раскодировать изображение"},
      {"kNoSuchFrame", say::kNoSuchFrame, "Такого кадра в изображении нет"},
      {"kNoPictures", say::kNoPictures, "Импорт и экспорт картинок недоступны"},
      {"kNeedsPalette", say::kNeedsPalette, "Картинке без палитры нужен --palette-from STI или --quantise"},
      {"kCannotPrint", say::kCannotPrint, "Невозможно вывести данные"},
      {"kCannotBackUp", say::kCannotBackUp, "Невозможно сохранить резервную копию архива"},
      {"kNoBackup", say::kNoBackup, "Резервной копии архива нет"},
      {"kCannotRestore", say::kCannotRestore, "Невозможно восстановить оригинал архива"},
      {"kCannotReadBackups", say::kCannotReadBackups, "Невозможно прочитать резервные копии"},
      {"kCommandMissing", say::kCommandMissing, "Не указана команда; возможные: %1"},
      {"kUnknownCommand", say::kUnknownCommand, "Неизвестная команда «%1»; возможные: %2"},
      {"kUnknownOption", say::kUnknownOption, "Неизвестный параметр %1"},
      {"kArgumentMissing", say::kArgumentMissing, "Не указан аргумент %1"},
      {"kExtraArgument", say::kExtraArgument, "Лишний аргумент «%1»"},
      {"kValueMissing", say::kValueMissing, "Не указано значение параметра %1"},
      {"kTooFewValues", say::kTooFewValues, "Аргументу %1 нужно не меньше %2 значений, указано %3"},
      {"kOptionRepeated", say::kOptionRepeated, "Параметр %1 можно указать только один раз"},
      {"kBadValue", say::kBadValue, "Недопустимое значение %1 «%2»: %3"},
      {"kNotDecimal", say::kNotDecimal, "это не десятичное целое число"},
      {"kNegative", say::kNegative, "число не может быть отрицательным"},
      {"kOutOfRange", say::kOutOfRange, "число должно быть от %1 до %2"},
      {"kOddLength", say::kOddLength, "длина поля должна быть чётной"},
      {"kNotTrueOrFalse", say::kNotTrueOrFalse, "флаг принимает только значения true и false"},
      {"kNotASize", say::kNotASize, "размер пишется как ШxВ, например 106x98, от 1 до 32767"},
      {"kOptionsExclusive", say::kOptionsExclusive, "Параметры %1 и %2 нельзя указывать вместе"},
      {"kOptionNeeds", say::kOptionNeeds, "Параметр %1 действует только вместе с %2"},
      {"kEitherOption", say::kEitherOption, "%1 или %2"},
      {"kCommandLineRefused", say::kCommandLineRefused, "Командная строка не разобрана"},
      {"kWhyOutputRefused", say::kWhyOutputRefused, "стандартный вывод не принял данные"},
      {"kWhyPictureModuleMissing", say::kWhyPictureModuleMissing,
       "модуля картинок нет ни рядом с k2tool, ни там, куда его кладёт установка"},
      {"kWhyPictureModuleNotLoadable", say::kWhyPictureModuleNotLoadable,
       "модуль картинок не загружается: файл повреждён, это не модуль k2tool или ему не хватает библиотек Qt"},
      {"kWhyPictureModuleOtherBuild", say::kWhyPictureModuleOtherBuild,
       "модуль картинок от другой сборки k2tool: нужен тот, что собран вместе с этим k2tool"},
      {"kGameNotFound", say::kGameNotFound,
       "Невозможно найти игру на Вашем компьютере. Возможно, она была перемещена или удалена."},
      {"kNoGameArchives", say::kNoGameArchives,
       "В папке «%1» нет архивов игры (Binarydata.slf, Faces.slf, Bigitems.slf). Выберите папку, в которую "
       "установлена игра."},
      {"kGamePathNotText", say::kGamePathNotText,
       "Невозможно прочитать путь к игре из реестра: значение \"Path\" не является строкой."},
      {"kRegistryValueType", say::kRegistryValueType, "(тип %1)"},
      {"kUnexpectedError", say::kUnexpectedError, "Непредвиденная ошибка."},
      {"kUnrepresentableText", say::kUnrepresentableText,
       "Текст содержит символы, которых нет в кодировке игры (Windows-1251). Ничего не записано."},
      {"kNotAnArchive", say::kNotAnArchive,
       "Файл повреждён или не является архивом SLF: его каталог не помещается в файле."},
      {"kPictureDamaged", say::kPictureDamaged, "Рисунок повреждён и не может быть показан."},
      {"kListStale", say::kListStale,
       "Архив изменился с тех пор, как был показан его список. Список обновлён: выберите файлы ещё раз."},
      {"kCannotOpenFromOutside", say::kCannotOpenFromOutside,
       "Редактор открывает только рисунки STI и архивы SLF. Этот файл не открыт: %1"},
      {"kNoFrameToSave", say::kNoFrameToSave, "Нет кадра для сохранения: сначала откройте файл STI."},
      {"kProgramTitle", say::kProgramTitle, "Korvath 2 Editor"},
      {"kAboutVersion", say::kAboutVersion, "Версия %1"},
      {"kAboutLicence", say::kAboutLicence,
       "Свободная программа: распространяется на условиях GNU GPL версии 3 или более поздней."},
      {"kAddingProgress", say::kAddingProgress, "Добавление в архив..."},
      {"kDeletingProgress", say::kDeletingProgress, "Удаление из архива..."},
      {"kReplacingProgress", say::kReplacingProgress, "Замена в архиве..."},
      {"kCannotReadTranslation", say::kCannotReadTranslation, "Невозможно прочитать файл перевода"},
      {"kUnknownText", say::kUnknownText, "в игре нет такого текста"},
      {"kRepeatedText", say::kRepeatedText, "этот текст уже встречался в файле выше"},
      {"kTextTooLong", say::kTextTooLong, "длиннее %1 символов (в переводе %2)"},
      {"kLetterNotCp1251", say::kLetterNotCp1251, "символ «%1» нельзя сохранить в кодировке Windows-1251"},
      {"kControlInText", say::kControlInText,
       "управляющий символ «%1» (перевод строки, табуляция и т. п.) в тексте недопустим"},
      {"kTextWouldChange", say::kTextWouldChange, "символ «%1» (%2-й по счёту) и всё, что за ним, игра не прочитает"},
      {"kLimitComment", say::kLimitComment, "не длиннее %1 символов"},
      {"kTranslationExported", say::kTranslationExported, "Тексты выгружены в файл перевода: "},
      {"kTranslationImported", say::kTranslationImported, "Перевод загружен. Изменено: %1"},
      {"kTranslationRefused", say::kTranslationRefused,
       "Перевод не загружен: в файле есть ошибки, ничего не записано."},
      {"kExportTranslation", say::kExportTranslation, "Выгрузить тексты для перевода…"},
      {"kImportTranslation", say::kImportTranslation, "Загрузить перевод…"},
      {"kPoFilesFilter", say::kPoFilesFilter, "Файлы перевода *.po|*.po"},
      {"kSlfFilesFilter", say::kSlfFilesFilter, "Файлы *.slf|*.slf"},
      {"kStiFilesFilter", say::kStiFilesFilter, "Файлы *.sti|*.sti"},
      {"kBmpPicturesFilter", say::kBmpPicturesFilter, "Рисунки *.bmp|*.bmp"},
      {"kPngPicturesFilter", say::kPngPicturesFilter, "Рисунки *.png|*.png"},
      {"kAnyPicturesFilter", say::kAnyPicturesFilter, "Рисунки *.png *.bmp *.jpg *.jpeg|*.png *.bmp *.jpg *.jpeg"},
      {"kAllFilesFilter", say::kAllFilesFilter, "Все файлы|*.*"},
      {"kSaveChanges", say::kSaveChanges, "Сохранить изменения?"},
      {"kTextWouldLose", say::kTextWouldLose,
       "Текст не сохранится целиком: символ «%1» (%2-й по счёту) и всё, что за ним, игра не прочитает."},
      {"kWriteAnyway", say::kWriteAnyway, "Записать всё равно? «Нет» — вернуться к правке."},
      {"kFitToFrame", say::kFitToFrame, "Рисунок %1 × %2, а кадр %3 × %4. Вписать рисунок в размер кадра?"},
      {"kFitToFrameDetail", say::kFitToFrameDetail,
       "Да — уменьшить или увеличить с сохранением пропорций; Нет — оставить размер рисунка."},
      {"kMakePalette", say::kMakePalette, "Составить для рисунка новую палитру?"},
      {"kMakePaletteDetail", say::kMakePaletteDetail,
       "Да — цвета подбираются по рисунку, прозрачный цвет остаётся прежним; Нет — рисунок берёт цвета прежнего."},
      {"kDiffuseColours", say::kDiffuseColours,
       "Сгладить переходы между оттенками? Рисунок станет мягче, но зернистее."},
      {"kDiffuseColoursDetail", say::kDiffuseColoursDetail,
       "Да — плавные переходы для фотографий; Нет — каждая точка берёт ближайший цвет палитры."},
      {"kConfirmDeleteOne", say::kConfirmDeleteOne, "Удалить из архива файл «%1»?"},
      {"kConfirmDeleteMany", say::kConfirmDeleteMany, "Удалить из архива %1: %2?"},
      {"kReadOnlyReason", say::kReadOnlyReason, "Файл доступен только для чтения"},
      {"kNameTooLongReason", say::kNameTooLongReason, "Имя файла в архиве длиннее 255 байт"},
      {"kDiskFullReason", say::kDiskFullReason, "На диске нет места"},
      {"kGoOnWithoutBackup", say::kGoOnWithoutBackup,
       "Невозможно сохранить оригинал архива в резервных копиях. Продолжить без резервной копии?"},
      {"kConfirmRestore", say::kConfirmRestore,
       "Вернуть архивам их оригиналы? Все изменения, сделанные в них с тех пор, пропадут."},
      {"kConfirmDeleteBackups", say::kConfirmDeleteBackups,
       "Удалить резервные копии? Вернуть оригиналы этих архивов будет уже нельзя."},
      {"kBackupsTake", say::kBackupsTake, "Резервные копии занимают %1 %2"},
      {"kNoBackups", say::kNoBackups, "Резервных копий нет."},
      {"kCannotDeleteBackups", say::kCannotDeleteBackups, "Невозможно удалить резервную копию"},
      {"kSavedWhat", say::kSavedWhat, "Сохранено: %1"},
      {"kNothingChanged", say::kNothingChanged, "Изменений нет: ничего не записано"},
      {"kAdded", say::kAdded, "Добавлено: "},
      {"kDeleted", say::kDeleted, "Удалено: %1"},
      {"kExtracted", say::kExtracted, "Извлечено: %1"},
      {"kExtractCancelled", say::kExtractCancelled, "Извлечение прервано. Извлечено: %1"},
      {"kOpenedArchive", say::kOpenedArchive, "Открыт архив %1: %2"},
      {"kCancelledUnchanged", say::kCancelledUnchanged, "Отменено: архив не изменён"},
      {"kPictureReplaced", say::kPictureReplaced, "Рисунок заменён: %1"},
      {"kPictureResized", say::kPictureResized, "Рисунок заменён: %1, был %2 × %3, стал %4 × %5"},
      {"kCharactersLeft", say::kCharactersLeft, "Осталось символов: "},
      {"kFrameOf", say::kFrameOf, "кадр %1 из %2"},
      {"kNoGameFolder", say::kNoGameFolder, "Папка игры не выбрана: наемники и оружие недоступны."},
      {"kGameFolderIs", say::kGameFolderIs, "Папка игры: "},
      {"kGameFolderAboveData", say::kGameFolderAboveData, "Выбрана папка Data, папка игры — та, что над ней: %1"},
      {"kExtractingProgress", say::kExtractingProgress, "Извлечение файлов: %1 из %2"},
      {"kGameMenu", say::kGameMenu, "Игра"},
      {"kChooseGameFolder", say::kChooseGameFolder, "Выбрать папку игры…"},
      {"kSaveFramePng", say::kSaveFramePng, "Сохранить кадр как PNG…"},
      {"kSaveAllFrames", say::kSaveAllFrames, "Сохранить все кадры…"},
      {"kReplaceWithPicture", say::kReplaceWithPicture, "Заменить рисунком PNG, BMP или JPEG…"},
      {"kRestored", say::kRestored, "Восстановлено: %1"},
      {"kBiographyWord", say::kBiographyWord, "биография"},
      {"kExtraWord", say::kExtraWord, "доп. информация"},
      {"kShortNameWord", say::kShortNameWord, "краткое название"},
      {"kLongNameWord", say::kLongNameWord, "полное название"},
      {"kDescriptionWord", say::kDescriptionWord, "описание"},
      {"kKeepOriginals", say::kKeepOriginals, "Сохранять оригиналы архивов"},
      {"kRestoreOriginals", say::kRestoreOriginals, "Восстановить оригиналы…"},
      {"kDeleteBackups", say::kDeleteBackups, "Удалить резервные копии…"},
      {"kBackingUpProgress", say::kBackingUpProgress, "Резервная копия архива..."},
      {"kRestoringProgress", say::kRestoringProgress, "Восстановление оригинала..."},
      {"kTipNameNotSaved", say::kTipNameNotSaved, "Имя не сохраняется"},
      {"kTipNickNotSaved", say::kTipNickNotSaved, "Ник не сохраняется"},
      {"kTipSaveMercTexts", say::kTipSaveMercTexts, "Сохранить биографию и доп. информацию"},
      {"kTipReplaceBigPortrait", say::kTipReplaceBigPortrait, "Заменить большой портрет (файл STI)"},
      {"kTipReplacePortrait", say::kTipReplacePortrait, "Заменить портрет (файл STI)"},
      {"kTipReplaceSmallPortrait", say::kTipReplaceSmallPortrait, "Заменить маленький портрет (файл STI)"},
      {"kTipReplaceMediumPortrait", say::kTipReplaceMediumPortrait, "Заменить средний портрет (файл STI)"},
      {"kTipSaveShortName", say::kTipSaveShortName, "Сохранить краткое название"},
      {"kTipSaveLongName", say::kTipSaveLongName, "Сохранить полное название"},
      {"kTipSaveDescription", say::kTipSaveDescription, "Сохранить описание"},
      {"kTipReplacePicture", say::kTipReplacePicture, "Заменить рисунок (файл STI)"},
      {"kSlfDetailsTitle", say::kSlfDetailsTitle, "Сведения о файле"},
      {"kMemberSize", say::kMemberSize, "Размер: %1"},
      {"kChooseMember", say::kChooseMember, "Выберите файл в списке"},
      {"kMemberOffset", say::kMemberOffset, "Смещение: %1"},
      {"kNoPreview", say::kNoPreview, "Просмотр недоступен"},
      {"kExtractAll", say::kExtractAll, "Извлечь все файлы…"},
      {"kExtractAllFolders", say::kExtractAllFolders, "Извлечь все файлы с папками…"},
      {"kReplaceMember", say::kReplaceMember, "Заменить выбранный файл…"},
      {"kExtractAllCaption", say::kExtractAllCaption, "Папка для извлечения"},
      {"kUnsafeMemberName", say::kUnsafeMemberName, "Имя «%1» нельзя сделать безопасным именем файла"},
      {"kDropFilesOnly", say::kDropFilesOnly, "В архив добавляются только файлы, а не папки: %1"},
      {"kReplaced", say::kReplaced, "Заменён: "},
      {"kOnlyWithOne", say::kOnlyWithOne, "Параметр %1 годится только для одного аргумента %2"},
      {"kCannotCreate", say::kCannotCreate, "Невозможно создать архив!"},
      {"kCannotReadList", say::kCannotReadList, "Невозможно прочитать список файлов"},
      {"kWhyLink", say::kWhyLink, "символическая ссылка не добавляется"},
      {"kWhyLineNotUtf8", say::kWhyLineNotUtf8, "строка не является текстом UTF-8"},
      {"kWhyNameEmpty", say::kWhyNameEmpty, "имя нового файла архива пусто"},
      {"kWhyNameTooLong", say::kWhyNameTooLong, "имя «%1» длиннее 255 байт (%2 байт в Windows-1251)"},
      {"kWhyCatalogTooLong", say::kWhyCatalogTooLong, "текст каталога длиннее 255 байт (%1 байт в Windows-1251)"},
      {"kWhyNotCp1251", say::kWhyNotCp1251, "«%1» (%2) в %3 «%4»"},
      {"kWhyNoQtBuild", say::kWhyNoQtBuild, "эта сборка k2tool собрана без Qt и не читает и не пишет BMP и PNG"},
      {"kWhyAlreadyThere", say::kWhyAlreadyThere, "это имя уже занято"},
      {"kWhyMemberExists", say::kWhyMemberExists, "файл с таким именем в архиве уже есть"},
      {"kWhySizeChanged", say::kWhySizeChanged, "размер файла изменился, пока его добавляли"},
      {"kSameNamesAsk", say::kSameNamesAsk,
       "У некоторых файлов архива одинаковые имена: без папок они заменят друг друга. Файлов в архиве: %1, на диске "
       "останется: %2. Извлечь все файлы с папками?"},
      {"kSameNameReplaces", say::kSameNameReplaces, "«%1» заменит «%2»"},
      {"kAndMore", say::kAndMore, "…и ещё %1"},
  };
  // The reference stays valid for both tests because the vector is static, and it is const so that
  // neither test can alter the rows that the other one reads.
  return entries;
}

// Compares contents, not addresses: two string views are equal when their lengths and all their
// bytes agree. No case folding, trimming or Unicode normalisation takes place, so "ё" against "е",
// or a missing final "!", is a mismatch. Some of these wordings, such as "На диске нет места" and
// "Файл занят другой программой", are also written out as expected results in the Detail tests, so
// rewording one of them means changing the expectation there too.
TEST(Sentences, EachReadsByteForByteAsWritten) {
  // EXPECT rather than ASSERT, so a mismatch does not stop the loop and a single run lists all the
  // sentences that differ, each with its constant's name.
  for (const Entry& e : Entries()) EXPECT_EQ(e.actual, e.expected) << e.name;
}

// Looks only at the program's side of the rows, so it would still notice two constants given the
// same text even if the expected column had been changed to match. It also fails when one constant
// is entered twice in the table. Two places that really need the same words should therefore share
// one constant and one row.
TEST(Sentences, NoTwoAreTheSame) {
  // Near-identical sentences ("...файл" and "...файл!") are distinct on purpose; a merge
  // of two of them would make one place say the other's sentence.
  const std::vector<Entry>& entries = Entries();
  // For the last row the inner loop starts at the table's size and does nothing. The bounds are
  // written without subtracting from size(), which is unsigned and would wrap round to a huge
  // number for an empty table.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Starting at i + 1 keeps a sentence from being compared with itself, which would always fail,
    // and visits each pair once. With four rows the pairs are 0-1, 0-2, 0-3, 1-2, 1-3 and 2-3: six
    // comparisons instead of sixteen.
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      // Both names are printed, since the text alone would not tell which two constants have come
      // to say the same thing. Three identical sentences give three failures, one for each pair.
      EXPECT_NE(entries[i].actual, entries[j].actual) << entries[i].name << " and " << entries[j].name;
    }
  }
}

// The noun after a number by its last two digits; the teens always take the third form.
TEST(Plural, FormFollowsTheLastDigits) {
  // The counts are chosen around the places where the form changes. 1, 21 and 101 take the first
  // form; 2, 4, 22 and 1004 the second; 0, 5, 25 and 208 the third. 11, 12 and 14 end in digits
  // that would otherwise choose the first or second form, yet take the third, and 111 and 112 show
  // that the rule looks at the last two digits and not just at numbers below twenty.
  const struct {
    // Printed without grouping: 1004 is expected as "1004", with no space or other separator after
    // the thousands.
    std::int64_t count;
    // This noun has three different forms, "файл", "файла" and "файлов", so this column is the one
    // that tells all three choices apart.
    std::string_view files;
    // Here the first and third forms are both "байт" and only the second, "байта", differs. This
    // column alone would not notice 21 being given the third form; it checks that a noun with two
    // equal forms still passes through the same choice.
    std::string_view bytes;
  } cases[] = {
      {0, "0 файлов", "0 байт"},       {1, "1 файл", "1 байт"},         {2, "2 файла", "2 байта"},
      {4, "4 файла", "4 байта"},       {5, "5 файлов", "5 байт"},       {11, "11 файлов", "11 байт"},
      {12, "12 файлов", "12 байт"},    {14, "14 файлов", "14 байт"},    {21, "21 файл", "21 байт"},
      {22, "22 файла", "22 байта"},    {25, "25 файлов", "25 байт"},    {101, "101 файл", "101 байт"},
      {111, "111 файлов", "111 байт"}, {112, "112 файлов", "112 байт"}, {1004, "1004 файла", "1004 байта"},
      {208, "208 файлов", "208 байт"},
  };
  // The row type has no name, so the loop has to use auto. The count is printed on failure because
  // it identifies the row.
  for (const auto& c : cases) {
    // The expected text includes the number and the space, so this checks the whole phrase that
    // CountOf puts together and not only the choice of noun.
    EXPECT_EQ(say::CountOf(c.count, say::kFileForms), c.files) << c.count;
    // The same count with another set of forms: the choice must depend on the number alone, while
    // the words come from the second argument.
    EXPECT_EQ(say::CountOf(c.count, say::kByteForms), c.bytes) << c.count;
  }
  // A form may be more than one word. Here the adjective changes together with the noun, so the
  // whole phrase "резервные копии" is the second form. This is also the only check of 3, which the
  // table above leaves out.
  EXPECT_EQ(say::CountOf(3, say::kBackupForms), "3 резервные копии");
  // The first form of the same phrase, with both words in the singular. Together with the line
  // above it shows that the forms are kept in the order one, few, many.
  EXPECT_EQ(say::CountOf(1, say::kBackupForms), "1 резервная копия");
}

}  // namespace
