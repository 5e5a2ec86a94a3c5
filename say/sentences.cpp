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
const std::string_view kBadPicture = "Невозможно прочитать картинку";
const std::string_view kCannotDecode = "Невозможно раскодировать изображение";
const std::string_view kNoSuchFrame = "Такого кадра в изображении нет";
const std::string_view kNoPictures = "Импорт и экспорт картинок недоступны";
const std::string_view kCannotPrint = "Невозможно вывести данные";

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

const std::string_view kProgramTitle = "Korvath 2 Editor";
const std::string_view kAddingProgress = "Добавление в архив...";
const std::string_view kDeletingProgress = "Удаление из архива...";
const std::string_view kReplacingProgress = "Замена в архиве...";

const std::string_view kSlfFilesFilter = "Файлы *.slf|*.slf";
const std::string_view kStiFilesFilter = "Файлы *.sti|*.sti";
const std::string_view kBmpPicturesFilter = "Рисунки *.bmp|*.bmp";
const std::string_view kAllFilesFilter = "Все файлы|*.*";

}  // namespace say
