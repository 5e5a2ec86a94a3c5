/*
 * Checks the hand-kept merc and weapon tables against the values derived from them. For each
 * table, one test walks the rows and pins which numbers occur, and another feeds chosen indexes,
 * including out-of-range ones, to DeriveMerc or DeriveWeapon and compares names and offsets with
 * literal results. A last test turns the weapon captions into sort keys to prove that table order
 * equals caption order. The tests share no state and can run in any order.
 */
#include "tables/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using tables::DeriveMerc;
using tables::DeriveWeapon;
using tables::MercRoster;
using tables::WeaponCatalogue;

TEST(MercRosterTest, GroupsAndRecordsKeepTheirInvariants) {
  const auto roster = MercRoster();
  // This must stop the test on failure, because the fixed indexes below, up to 53, would otherwise
  // read past the end.
  ASSERT_EQ(roster.size(), 54u);
  ASSERT_TRUE(roster[0].group);
  ASSERT_TRUE(roster[41].group);
  EXPECT_EQ(roster[0].captionUtf8, "AIM");
  EXPECT_EQ(roster[41].captionUtf8, "MERC");

  // A multiset ignores row order but keeps duplicates, so the 40 rows must use portraits 0 to 39
  // exactly once each.
  std::multiset<int> aimPortraits;
  for (int i = 1; i <= 40; ++i) {
    const auto& row = roster[i];
    ASSERT_FALSE(row.group) << i;
    EXPECT_EQ(row.textRecord, row.portrait) << i;
    aimPortraits.insert(row.portrait);
  }
  std::multiset<int> expectedAim;
  for (int p = 0; p <= 39; ++p) expectedAim.insert(p);
  EXPECT_EQ(aimPortraits, expectedAim);

  std::multiset<int> mercPortraits, mercRecords;
  for (int i = 42; i <= 53; ++i) {
    const auto& row = roster[i];
    ASSERT_FALSE(row.group) << i;
    // Portraits 40 to 50 map to their number less 40, so 48 gives record 8. Portraits 58 and 59
    // break that rule and take the next records, 11 and 12.
    const int expectedRecord = row.portrait == 58 ? 11 : row.portrait == 59 ? 12 : row.portrait - 40;
    EXPECT_EQ(row.textRecord, expectedRecord) << i;
    mercPortraits.insert(row.portrait);
    mercRecords.insert(row.textRecord);
  }
  // Portrait 47 is absent, and so is record 7 below, which leaves twelve values for the twelve
  // rows.
  EXPECT_EQ(mercPortraits, (std::multiset<int>{40, 41, 42, 43, 44, 45, 46, 48, 49, 50, 58, 59}));
  EXPECT_EQ(mercRecords, (std::multiset<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}));

  // An extra offset of 0 is free to mean "none" only while no row produces one.
  std::vector<int> withoutExtra;
  for (int i = 0; i < 54; ++i) {
    const auto derived = DeriveMerc(i);
    // The two group rows, 0 and 41, derive nothing and so must not be counted as rows without an
    // extra offset.
    if (!derived) continue;
    if (derived->extraOffset) {
      EXPECT_NE(*derived->extraOffset, 0) << i;
    } else {
      withoutExtra.push_back(i);
    }
  }
  EXPECT_EQ(withoutExtra, (std::vector<int>{7, 16, 17, 22, 25, 29, 30, 40, 48, 50}));
}

// One expected result per roster index. When member is null, the loop moves on before it reads
// portrait, bio or extra.
struct MercCase {
  int index;
  const char* caption;  // nullptr: no row at all
  const char* member;   // nullptr: nothing derived
  const char* portrait;
  int bio;
  int extra;  // -1: none
};

TEST(MercRosterTest, DerivesMembersAndOffsets) {
  const MercCase cases[] = {
      {0, "AIM", nullptr, nullptr, 0, -1},
      {41, "MERC", nullptr, nullptr, 0, -1},
      {-1, nullptr, nullptr, nullptr, 0, -1},
      {54, nullptr, nullptr, nullptr, 0, -1},
      {1, "Рысь", "Aimbios.edt", "02", 2240, 3040},
      {29, "Барри", "Aimbios.edt", "00", 0, -1},
      {40, "Сидней", "Aimbios.edt", "15", 15 * 1120, -1},
      {42, "Биф", "Mercbios.edt", "40", 0, 800},
      {53, "Бычок", "Mercbios.edt", "59", 13440, 14240},
      {17, "Док. Хуаонг", "Aimbios.edt", "33", 33 * 1120, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const auto derived = DeriveMerc(c.index);
    // Indexes -1 and 54 have a null caption, which keeps them from being used to index the roster.
    if (c.caption) {
      EXPECT_EQ(MercRoster()[c.index].captionUtf8, c.caption);
    }
    if (!c.member) {
      EXPECT_FALSE(derived.has_value());
      continue;
    }
    ASSERT_TRUE(derived.has_value());
    EXPECT_EQ(derived->textMember, c.member);
    EXPECT_EQ(tables::MercTextMember(c.index), c.member);
    // The portrait number stays text because the file names need its leading zero: "02" gives
    // "BIGFACES\02.sti".
    const std::string nn = c.portrait;
    EXPECT_EQ(derived->faceMembers[0], "BIGFACES\\" + nn + ".sti");
    EXPECT_EQ(derived->faceMembers[1], nn + ".sti");
    EXPECT_EQ(derived->faceMembers[2], "65FACE\\" + nn + ".sti");
    EXPECT_EQ(derived->faceMembers[3], "33FACE\\" + nn + ".sti");
    // The offset is the text record times 1120: row 53 has record 12, giving 13440. Where an extra
    // offset exists in these cases, it lies 800 further on, here 14240.
    EXPECT_EQ(derived->bioOffset, c.bio);
    if (c.extra < 0) {
      EXPECT_FALSE(derived->extraOffset.has_value());
    } else {
      ASSERT_TRUE(derived->extraOffset.has_value());
      EXPECT_EQ(*derived->extraOffset, c.extra);
    }
  }
  // The member switches right after the last row of the first group, group row included.
  EXPECT_EQ(tables::MercTextMember(40), "Aimbios.edt");
  // Row 41 still has a text member although DeriveMerc(41) returns nothing.
  EXPECT_EQ(tables::MercTextMember(41), "Mercbios.edt");
}

TEST(WeaponCatalogueTest, ItemsAndPicturesKeepTheirInvariants) {
  const auto catalogue = WeaponCatalogue();
  ASSERT_EQ(catalogue.size(), 50u);

  std::set<int> items;
  std::set<std::string> pictures;
  std::vector<int> unpaired;
  for (std::size_t pos = 0; pos < catalogue.size(); ++pos) {
    const auto& row = catalogue[pos];
    items.insert(row.item);
    pictures.insert(std::string(row.picture));
    // Three letters, two digits and ".sti" make nine characters. Checking this first keeps the
    // fixed positions in the substr calls within the string.
    ASSERT_EQ(row.picture.size(), 9u) << pos;
    ASSERT_EQ(row.picture.substr(0, 3), "Gun") << pos;
    ASSERT_EQ(row.picture.substr(5), ".sti") << pos;
    const int pictureNumber = std::stoi(std::string(row.picture.substr(3, 2)));
    // Items up to 36 share their number with their picture. Higher items have no such rule, so
    // their positions are collected and compared with a fixed list.
    if (row.item <= 36) {
      EXPECT_EQ(pictureNumber, row.item) << pos;
    } else {
      unpaired.push_back(static_cast<int>(pos));
    }
  }

  std::set<int> expectedItems = {40, 41, 43, 44, 45, 46, 47, 48, 50, 51, 56, 57, 66, 67};
  for (int i = 1; i <= 36; ++i) expectedItems.insert(i);
  EXPECT_EQ(items, expectedItems);  // a set of 50 from 50 rows: distinct as well

  std::set<std::string> expectedPictures;
  for (int n = 0; n <= 39; ++n)
    expectedPictures.insert("Gun" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".sti");
  expectedPictures.insert("Gun46.sti");
  for (int n = 50; n <= 58; ++n) expectedPictures.insert("Gun" + std::to_string(n) + ".sti");
  // The expected names number 40 + 1 + 9 = 50, so no two rows can share a picture.
  EXPECT_EQ(pictures, expectedPictures);

  EXPECT_EQ(unpaired, (std::vector<int>{2, 3, 4, 18, 20, 21, 26, 29, 33, 36, 39, 41, 42, 49}));
}

// Only the short name offset is stored, since the long name and description are expected 160 and
// 320 after it.
struct WeaponCase {
  int position;
  const char* caption;  // nullptr: no row
  const char* picture;
  int shortName;
};

TEST(WeaponCatalogueTest, DerivesPictureAndOffsets) {
  const WeaponCase cases[] = {
      {30, "Глок 17", "Gun01.sti", 800},
      {41, "Миномет", "Gun00.sti", 32800},
      {2, "Calico M900", "Gun57.sti", 53600},
      {21, "Автомаг III", "Gun46.sti", 44800},
      {22, "АК-74", "Gun25.sti", 20000},
      {-1, nullptr, nullptr, 0},
      {50, nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    const auto derived = DeriveWeapon(c.position);
    if (!c.caption) {
      EXPECT_FALSE(derived.has_value());
      continue;
    }
    ASSERT_TRUE(derived.has_value());
    EXPECT_EQ(WeaponCatalogue()[c.position].captionUtf8, c.caption);
    EXPECT_EQ(derived->picture, c.picture);
    // Offsets follow the item number, not the picture: position 2 shows Gun57.sti, yet its offset
    // is 67 * 800 = 53600.
    EXPECT_EQ(derived->shortNameOffset, c.shortName);
    EXPECT_EQ(derived->longNameOffset, c.shortName + 160);
    EXPECT_EQ(derived->descOffset, c.shortName + 320);
  }

  int smallest = 1 << 30, largest = -1;
  for (int pos = 0; pos < 50; ++pos) {
    const auto d = DeriveWeapon(pos);
    ASSERT_TRUE(d.has_value());
    smallest = std::min({smallest, d->shortNameOffset, d->longNameOffset, d->descOffset});
    largest = std::max({largest, d->shortNameOffset, d->longNameOffset, d->descOffset});
  }
  EXPECT_EQ(smallest, 800);
  // The highest item is 67, so its description offset, 67 * 800 + 320, is the largest one.
  EXPECT_EQ(largest, 53920);
}

// The list may be filled in table order only because a Russian locale's caption sort
// would leave that order as it is: letters without regard to case, hyphens ignored,
// space before digits before letters, Latin before Cyrillic.
std::vector<int> SortKey(std::string_view utf8) {
  // Each kept character becomes one number, and vectors compare element by element, so the spaced
  // ranges (0, 50, 100, 200, 300) rank character classes before the characters within them.
  std::vector<int> key;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    char32_t cp = lead;
    if (lead >= 0xC0) {  // every caption character fits in two bytes
      // Joins five bits of the lead byte with six of the next: D0 90 gives 0x410, the Cyrillic А.
      // The text must not end after a lead byte.
      cp = ((lead & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
      i += 2;
    } else {
      ++i;
    }
    if (cp == U'-') continue;
    if (cp == U' ') key.push_back(0);
    else if (cp >= U'0' && cp <= U'9') key.push_back(100 + static_cast<int>(cp - U'0'));
    else if (cp >= U'A' && cp <= U'Z') key.push_back(200 + static_cast<int>(cp - U'A'));
    else if (cp >= U'a' && cp <= U'z') key.push_back(200 + static_cast<int>(cp - U'a'));
    else if (cp >= U'А' && cp <= U'Я') key.push_back(300 + static_cast<int>(cp - U'А'));
    else if (cp >= U'а' && cp <= U'я') key.push_back(300 + static_cast<int>(cp - U'а'));
    else key.push_back(50);  // other punctuation: between space and digits
  }
  return key;
}

TEST(WeaponCatalogueTest, TableOrderIsTheLocaleSortOrder) {
  const auto catalogue = WeaponCatalogue();
  for (std::size_t pos = 1; pos < catalogue.size(); ++pos) {
    // The comparison is strict, so two neighbours differing only in case or hyphens would fail
    // too. "Автомаг III" starts 300, 302 and "АК-74" starts 300, 310, which puts the first one
    // ahead.
    EXPECT_LT(SortKey(catalogue[pos - 1].captionUtf8), SortKey(catalogue[pos].captionUtf8))
        << catalogue[pos - 1].captionUtf8 << " / " << catalogue[pos].captionUtf8;
  }
  // A plain byte order would swap these two.
  EXPECT_GT(std::string_view("Автомаг III"), std::string_view("АК-74"));
}

}  // namespace
