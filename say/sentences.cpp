#include "say/sentences.h"

namespace say {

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
const std::string_view kJournalNotThisArchive = "журнал не относится к этому архиву";
const std::string_view kApplyJournal =
    "Применить его? Если архив перенесли после прерванного добавления, это вернёт его к состоянию до добавления.";

const std::string_view kNotInArchive = "Файл не найден в архиве";
const std::string_view kNotCp1251 = "Символ нельзя сохранить в кодировке Windows-1251";
const std::string_view kNotUtf8 = "Аргумент не является текстом UTF-8";
const std::string_view kCannotCreate = "Невозможно создать архив!";
const std::string_view kCannotReadList = "Невозможно прочитать список файлов";
const std::string_view kWhyLink = "символическая ссылка не добавляется";
const std::string_view kWhyNotOrdinary = "не обычный файл";
const std::string_view kWhyLineNotUtf8 = "строка не является текстом UTF-8";
const std::string_view kBadPicture = "Невозможно прочитать картинку";
const std::string_view kCannotDecode = "Невозможно раскодировать изображение";
const std::string_view kNoSuchFrame = "Такого кадра в изображении нет";
const std::string_view kNoPictures = "Импорт и экспорт картинок недоступны";
const std::string_view kCannotPrint = "Невозможно вывести данные";
const std::string_view kNeedsPalette = "Картинке без палитры нужен --palette-from STI или --quantise";
const std::string_view kCannotBackUp = "Невозможно сохранить резервную копию архива";
const std::string_view kNoBackup = "Резервной копии архива нет";
const std::string_view kCannotRestore = "Невозможно восстановить оригинал архива";
const std::string_view kCannotReadBackups = "Невозможно прочитать резервные копии";

const std::string_view kCannotReadTranslation = "Невозможно прочитать файл перевода";
const std::string_view kUnknownText = "в игре нет такого текста";
const std::string_view kRepeatedText = "этот текст уже встречался в файле выше";
const std::string_view kTextTooLong = "длиннее %1 символов (в переводе %2)";
const std::string_view kLetterNotCp1251 = "символ «%1» нельзя сохранить в кодировке Windows-1251";
const std::string_view kControlInText = "управляющий символ «%1» (перевод строки, табуляция и т. п.) в тексте недопустим";
const std::string_view kTextWouldChange = "символ «%1» (%2-й по счёту) и всё, что за ним, игра не прочитает";
const std::string_view kLimitComment = "не длиннее %1 символов";
const std::string_view kTranslationExported = "Тексты выгружены в файл перевода: ";
const std::string_view kTranslationImported = "Перевод загружен. Изменено текстов: ";
const std::string_view kTranslationRefused = "Перевод не загружен: в файле есть ошибки, ничего не записано.";
const std::string_view kExportTranslation = "Выгрузить тексты для перевода…";
const std::string_view kImportTranslation = "Загрузить перевод…";
const std::string_view kPoFilesFilter = "Файлы перевода *.po|*.po";

const std::string_view kGameNotFound =
    "Невозможно найти игру на Вашем компьютере. Возможно, она была перемещена или удалена.";
const std::string_view kGamePathNotText =
    "Невозможно прочитать путь к игре из реестра: значение \"Path\" не является строкой.";
const std::string_view kUnexpectedError = "Непредвиденная ошибка.";
const std::string_view kUnrepresentableText =
    "Текст содержит символы, которых нет в кодировке игры (Windows-1251). Ничего не записано.";
const std::string_view kNotAnArchive =
    "Файл повреждён или не является архивом SLF: его каталог не помещается в файле.";
const std::string_view kPictureDamaged = "Рисунок повреждён и не может быть показан.";
const std::string_view kListStale =
    "Архив изменился с тех пор, как был показан его список. Список обновлён: выберите файлы ещё раз.";
const std::string_view kNoFrameToSave = "Нет кадра для сохранения: сначала откройте файл STI.";
const std::string_view kSaveChanges = "Сохранить изменения?";
const std::string_view kTextWouldLose = "Текст не сохранится целиком: символ «%1» (%2-й по счёту) и всё, что за ним, "
                                        "игра не прочитает.";
const std::string_view kWriteAnyway = "Записать всё равно? «Нет» — вернуться к правке.";
const std::string_view kFitToFrame = "Рисунок %1 × %2, а кадр %3 × %4. Вписать рисунок в размер кадра?";
const std::string_view kFitToFrameDetail = "Да — уменьшить или увеличить с сохранением пропорций; Нет — оставить размер рисунка.";
const std::string_view kMakePalette = "Составить для рисунка новую палитру?";
const std::string_view kMakePaletteDetail = "Да — цвета подбираются по рисунку, прозрачный цвет остаётся прежним; Нет — рисунок берёт цвета прежнего.";
const std::string_view kDiffuseColours = "Рассеивать ошибку цвета?";
const std::string_view kDiffuseColoursDetail = "Да — плавные переходы для фотографий; Нет — каждая точка берёт ближайший цвет палитры.";
const std::string_view kConfirmDelete = "Удалить из архива файлов: %1?";
const std::string_view kReadOnlyReason = "Файл доступен только для чтения";
const std::string_view kNameTooLongReason = "Имя файла в архиве длиннее 255 байт";
const std::string_view kDiskFullReason = "На диске нет места";
const std::string_view kGoOnWithoutBackup = "Невозможно сохранить оригинал архива в резервных копиях. Продолжить без резервной копии?";
const std::string_view kConfirmRestore = "Вернуть архивам их оригиналы? Все изменения, сделанные в них с тех пор, пропадут.";
const std::string_view kConfirmDeleteBackups = "Удалить резервные копии? Вернуть оригиналы этих архивов будет уже нельзя.";
const std::string_view kBackupsTake = "Резервные копии занимают %1 байт";
const std::string_view kNoBackups = "Резервных копий нет.";
const std::string_view kCannotDeleteBackups = "Невозможно удалить резервную копию";

const std::string_view kSaved = "Сохранено";
const std::string_view kNothingChanged = "Изменений нет: ничего не записано";
const std::string_view kAdded = "Добавлено: ";
const std::string_view kDeleted = "Удалено файлов: ";
const std::string_view kExtracted = "Извлечено файлов: ";
const std::string_view kExtractCancelled = "Извлечение прервано. Извлечено файлов: ";
const std::string_view kCancelledUnchanged = "Отменено: архив не изменён";
const std::string_view kPictureReplaced = "Рисунок заменён";
const std::string_view kPictureResized = "Рисунок заменён: был %1 × %2, стал %3 × %4";
const std::string_view kCharactersLeft = "Осталось символов: ";
const std::string_view kFrameOf = "кадр %1 из %2";
const std::string_view kNoGameFolder = "Папка игры не выбрана: наемники и оружие недоступны.";
const std::string_view kFramesSaved = "Сохранено кадров: ";
const std::string_view kGameFolderIs = "Папка игры: ";
const std::string_view kRestored = "Восстановлено архивов: ";
const std::string_view kBackupsDeleted = "Удалено резервных копий: ";

const std::string_view kProgramTitle = "Korvath 2 Editor";
const std::string_view kAddingProgress = "Добавление в архив...";
const std::string_view kDeletingProgress = "Удаление из архива...";
const std::string_view kReplacingProgress = "Замена в архиве...";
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
const std::string_view kAnyPicturesFilter = "Рисунки *.png *.bmp *.jpg *.jpeg|*.png *.bmp *.jpg *.jpeg";
const std::string_view kAllFilesFilter = "Все файлы|*.*";

const std::string_view kSlfDetailsTitle = "Сведения о файле";
const std::string_view kMemberSize = "Размер: %1 байт";
const std::string_view kMemberOffset = "Смещение: %1";
const std::string_view kNoPreview = "Просмотр недоступен";
const std::string_view kExtractAll = "Извлечь все файлы…";
const std::string_view kExtractAllFolders = "Извлечь все файлы с папками…";
const std::string_view kReplaceMember = "Заменить выбранный файл…";
const std::string_view kExtractAllCaption = "Папка для извлечения";
const std::string_view kUnsafeMemberName = "Имя «%1» нельзя сделать безопасным именем файла";
const std::string_view kDropFilesOnly = "В архив добавляются только файлы, а не папки: %1";
const std::string_view kReplaced = "Заменён: ";

}  // namespace say
