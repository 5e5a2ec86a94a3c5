#pragma once
// Counts as Russian says them: the noun after a number takes one of three forms, by the
// number's last two digits (1 файл, 2 файла, 5 файлов, 11 файлов, 21 файл).

#include <cstdint>
#include <string>
#include <string_view>

namespace say {

struct NounForms {
  std::string_view one;   // 1, 21, 101
  std::string_view few;   // 2-4, 22-24
  std::string_view many;  // 0, 5-20, 25-30, 111
};

std::string_view PluralForm(std::int64_t count, const NounForms& forms);
// The number and its noun: "5 файлов".
std::string CountOf(std::int64_t count, const NounForms& forms);

}  // namespace say
