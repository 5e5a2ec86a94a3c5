#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "say/sentences.h"

namespace {

struct Entry {
  const char* name;
  std::string_view actual;
  std::string_view expected;
};

// What a user reads, written out here on its own: a slip in the table shows as a mismatch
// instead of travelling unseen to every place that says it.
const std::vector<Entry>& Entries() {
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
      {"kCannotPrint", say::kCannotPrint, "Невозможно вывести данные"},
      {"kGameNotFound", say::kGameNotFound,
       "Невозможно найти игру на Вашем компьютере. Возможно, она была перемещена или удалена."},
      {"kGamePathNotText", say::kGamePathNotText,
       "Невозможно прочитать путь к игре из реестра: значение \"Path\" не является строкой."},
      {"kUnexpectedError", say::kUnexpectedError, "Непредвиденная ошибка."},
      {"kUnrepresentableText", say::kUnrepresentableText,
       "Текст содержит символы, которых нет в кодировке игры (Windows-1251). Ничего не записано."},
      {"kNotAnArchive", say::kNotAnArchive,
       "Файл повреждён или не является архивом SLF: его каталог не помещается в файле."},
      {"kPictureDamaged", say::kPictureDamaged, "Рисунок повреждён и не может быть показан."},
      {"kListStale", say::kListStale,
       "Архив изменился с тех пор, как был показан его список. Список обновлён: выберите файлы ещё раз."},
      {"kNoFrameToSave", say::kNoFrameToSave, "Нет кадра для сохранения: сначала откройте файл STI."},
      {"kProgramTitle", say::kProgramTitle, "Korvath 2 Editor"},
      {"kAddingProgress", say::kAddingProgress, "Добавление в архив..."},
      {"kDeletingProgress", say::kDeletingProgress, "Удаление из архива..."},
      {"kReplacingProgress", say::kReplacingProgress, "Замена в архиве..."},
      {"kSlfFilesFilter", say::kSlfFilesFilter, "Файлы *.slf|*.slf"},
      {"kStiFilesFilter", say::kStiFilesFilter, "Файлы *.sti|*.sti"},
      {"kBmpPicturesFilter", say::kBmpPicturesFilter, "Рисунки *.bmp|*.bmp"},
      {"kAllFilesFilter", say::kAllFilesFilter, "Все файлы|*.*"},
  };
  return entries;
}

TEST(Sentences, EachReadsByteForByteAsWritten) {
  for (const Entry& e : Entries()) EXPECT_EQ(e.actual, e.expected) << e.name;
}

TEST(Sentences, NoTwoAreTheSame) {
  // Near-identical sentences ("...файл" and "...файл!") are distinct on purpose; a merge
  // of two of them would make one place say the other's sentence.
  const std::vector<Entry>& entries = Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      EXPECT_NE(entries[i].actual, entries[j].actual) << entries[i].name << " and " << entries[j].name;
    }
  }
}

}  // namespace
