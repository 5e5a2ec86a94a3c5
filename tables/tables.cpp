/*
 * Maps a position in either content page's list to the member names and byte offsets of its texts
 * and pictures. The rows are compile-time constants; the derive functions check the index, pick
 * the row and compute each record's offset as record number times record size. Nothing is read
 * from disk and no state changes, so calls can come in any order. An index is simply a row's place
 * in its table, so inserting or moving a row changes what existing indices mean.
 */
#include "tables/tables.h"

namespace tables {
namespace {

// The captions are UTF-8 here so that they read as the tree shows them; several mix
// Latin and Cyrillic letters that look alike, and each letter is the one the game uses.
constexpr MercRow Group(std::string_view caption) { return MercRow{caption, true, 0, 0, false}; }
constexpr MercRow Merc(std::string_view caption, int portrait, int record, bool extra) {
  return MercRow{caption, false, portrait, record, extra};
}

// In the first group the portrait and record numbers are equal. In the second the records count
// from 0 again, because they index another member: portrait 40 goes with record 0 and portrait 58
// with record 11.
constexpr std::array<MercRow, 54> kMercRoster = {{
    Group("AIM"),
    Merc("Рысь", 2, 2, true),
    Merc("Волк", 37, 37, true),
    Merc("Рейдер", 24, 24, true),
    Merc("Сова", 25, 25, true),
    Merc("Блад", 1, 1, true),
    Merc("Статик", 26, 26, true),
    Merc("Сдоба", 17, 17, false),
    Merc("Гас", 16, 16, true),
    Merc("Тревер", 5, 5, true),
    Merc("Стрелка", 36, 36, true),
    Merc("Иван", 7, 7, true),
    Merc("Потрошитель", 12, 12, true),
    Merc("Лысый", 31, 31, true),
    Merc("Маг", 29, 29, true),
    Merc("Лен", 27, 27, true),
    Merc("Вики", 4, 4, false),
    Merc("Док. Хуаонг", 33, 33, false),
    Merc("Денни", 28, 28, true),
    Merc("Айс", 18, 18, true),
    Merc("Фидель", 13, 13, true),
    Merc("Гвоздь", 34, 34, true),
    Merc("Тор", 35, 35, false),
    Merc("Док. Хайбл", 20, 20, true),
    Merc("Тоска", 23, 23, true),
    Merc("Злобный", 32, 32, false),
    Merc("Рыжий", 11, 11, true),
    Merc("ЭмДи", 38, 38, true),
    Merc("Игорь", 9, 9, true),
    Merc("Барри", 0, 0, false),
    Merc("Гризли", 3, 3, false),
    Merc("Хряп", 6, 6, true),
    Merc("Лиска", 14, 14, true),
    Merc("Лава", 39, 39, true),
    Merc("Анаболик", 8, 8, true),
    Merc("Паук", 19, 19, true),
    Merc("Бык", 21, 21, true),
    Merc("Тень", 10, 10, true),
    Merc("Стефан", 30, 30, true),
    Merc("Стрелок", 22, 22, true),
    Merc("Сидней", 15, 15, false),
    Group("MERC"),
    Merc("Биф", 40, 0, true),
    Merc("Кардан", 42, 2, true),
    Merc("Нервный", 41, 1, true),
    Merc("Фло", 44, 4, true),
    Merc("Бритва", 43, 3, true),
    Merc("Хоббит", 45, 5, true),
    Merc("Мясо", 50, 10, false),
    Merc("Ларри", 46, 6, true),
    Merc("Рикошет", 49, 9, false),
    Merc("Пума", 48, 8, true),
    Merc("Гастон", 58, 11, true),
    Merc("Бычок", 59, 12, true),
}};

// The last row whose texts live in the first member; the second group begins after it.
constexpr int kLastAimIndex = 40;

// List order is the order a Russian locale's caption sort produces, so the list can be
// filled straight from this table.
constexpr std::array<WeaponRow, 50> kWeaponCatalogue = {{
    {"AUG", "Gun20.sti", 20},         {"C7", "Gun23.sti", 23},           {"Calico M900", "Gun57.sti", 67},
    {"Calico M950", "Gun56.sti", 66}, {"Calico M960A", "Gun51.sti", 44}, {"Desert Eagle", "Gun07.sti", 7},
    {"FA-MAS", "Gun24.sti", 24},      {"FN Миними", "Gun34.sti", 34},    {"FN-FAL", "Gun28.sti", 28},
    {"FN-P90", "Gun15.sti", 15},      {"G II", "Gun30.sti", 30},         {"H&K 21", "Gun36.sti", 36},
    {"H&K G3A3", "Gun29.sti", 29},    {"H&K G41", "Gun21.sti", 21},      {"M14", "Gun27.sti", 27},
    {"M24", "Gun19.sti", 19},         {"MP53", "Gun13.sti", 13},         {"MP5K", "Gun09.sti", 9},
    {"PSG 1", "Gun52.sti", 45},       {"S&W 0.38", "Gun05.sti", 5},      {"TAR 21", "Gun54.sti", 47},
    {"Автомаг III", "Gun46.sti", 56}, {"АК-74", "Gun25.sti", 25},        {"АКМ", "Gun26.sti", 26},
    {"АКС-74У", "Gun14.sti", 14},     {"Барракуда", "Gun06.sti", 6},     {"Баррет М82А2", "Gun50.sti", 43},
    {"Беретта 92F", "Gun03.sti", 3},  {"Беретта 93R", "Gun04.sti", 4},   {"Винторез", "Gun55.sti", 48},
    {"Глок 17", "Gun01.sti", 1},      {"Глок 18", "Gun02.sti", 2},       {"КАВС", "Gun33.sti", 33},
    {"Клык", "Gun39.sti", 50},        {"Кольт", "Gun08.sti", 8},         {"Коммандо", "Gun12.sti", 12},
    {"М79", "Gun37.sti", 40},         {"М870", "Gun31.sti", 31},         {"Мак 10", "Gun10.sti", 10},
    {"Микро УЗИ", "Gun58.sti", 57},   {"Мини-14", "Gun22.sti", 22},      {"Миномет", "Gun00.sti", 41},
    {"ПТГ", "Gun38.sti", 51},         {"РПК-74", "Gun35.sti", 35},       {"СВД", "Gun18.sti", 18},
    {"СКС", "Gun17.sti", 17},         {"СПАС 15", "Gun32.sti", 32},      {"Тип-85", "Gun16.sti", 16},
    {"Томпсон", "Gun11.sti", 11},     {"Энфилд L85A1", "Gun53.sti", 46},
}};

// Gives file names their leading zero: 7 becomes "07". Only the last two digits survive, so 123
// would give "23"; n must not be negative.
std::string TwoDigits(int n) {
  char digits[3] = {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10), '\0'};
  return digits;
}

}  // namespace

std::span<const MercRow> MercRoster() { return kMercRoster; }

// Answers for group rows too: indices 0 and 40 give Aimbios.edt, 41 and 53 give Mercbios.edt. An
// index outside the table gives an empty string.
std::string MercTextMember(int index) {
  if (index < 0 || index >= static_cast<int>(kMercRoster.size())) return {};
  return index > kLastAimIndex ? "Mercbios.edt" : "Aimbios.edt";
}

std::optional<MercDerived> DeriveMerc(int index) {
  if (index < 0 || index >= static_cast<int>(kMercRoster.size())) return std::nullopt;
  const MercRow& row = kMercRoster[static_cast<std::size_t>(index)];
  if (row.group) return std::nullopt;

  // Index 43, for example, has portrait 42 and record 2: its faces are the 42.sti files, its text
  // starts at 2 * 1120 = 2240 in Mercbios.edt, and its extra field at 2240 + 800 = 3040.
  MercDerived derived;
  derived.textMember = MercTextMember(index);
  const std::string nn = TwoDigits(row.portrait);
  derived.faceMembers = {"BIGFACES\\" + nn + ".sti", nn + ".sti", "65FACE\\" + nn + ".sti", "33FACE\\" + nn + ".sti"};
  derived.bioOffset = row.textRecord * kMercRecordSize;
  // Stays unset for a row without the extra field, so a caller can tell that case from a real
  // offset.
  if (row.hasExtra) derived.extraOffset = row.textRecord * kMercRecordSize + kExtraFieldOffset;
  return derived;
}

std::span<const WeaponRow> WeaponCatalogue() { return kWeaponCatalogue; }

// The picture name is stored in the row, not built from the item number, since the two can differ:
// Calico M900 has Gun57.sti but item 67.
std::optional<WeaponDerived> DeriveWeapon(int position) {
  if (position < 0 || position >= static_cast<int>(kWeaponCatalogue.size())) return std::nullopt;
  const WeaponRow& row = kWeaponCatalogue[static_cast<std::size_t>(position)];
  WeaponDerived derived;
  derived.picture = std::string(row.picture);
  derived.shortNameOffset = row.item * kItemRecordSize;
  // Item 67 starts at 67 * 800 = 53600, so its long name is at 53760 and its description at 53920.
  // A write of a field's length plus 2 stays in its slot: 158 of 160 bytes for a name, 478 of 480
  // for the description.
  derived.longNameOffset = derived.shortNameOffset + 160;
  derived.descOffset = derived.shortNameOffset + 320;
  return derived;
}

}  // namespace tables
