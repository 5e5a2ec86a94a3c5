#pragma once
// The built-in tables of the two content pages, indexed by tree position.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tables {

// Field lengths in bytes that the pages read (a write covers length + 2).
constexpr std::size_t kBioLength = 768;
constexpr std::size_t kExtraLength = 288;
constexpr std::size_t kNameLength = 156;
constexpr std::size_t kDescLength = 476;
// The characters the window's controls let one type into each kind of field.
constexpr int kBioTypingLimit = 380;
constexpr int kExtraTypingLimit = 140;
constexpr int kNameTypingLimit = 74;
constexpr int kDescTypingLimit = 224;
constexpr std::int32_t kMercRecordSize = 1120;
constexpr std::int32_t kExtraFieldOffset = 800;
constexpr std::int32_t kItemRecordSize = 800;

struct MercRow {
  std::string_view captionUtf8;  // as the tree shows it
  bool group = false;
  int portrait = 0;    // 0..59, mercenary rows only
  int textRecord = 0;  // record number inside the text member
  bool hasExtra = false;
};

// 54 rows in tree order: "AIM" (0), its 40 mercenaries, "MERC" (41), its 12 mercenaries.
std::span<const MercRow> MercRoster();

struct MercDerived {
  std::string textMember;                   // "Aimbios.edt" or "Mercbios.edt"
  std::array<std::string, 4> faceMembers;   // BIGFACES\NN.sti, NN.sti, 65FACE\NN.sti, 33FACE\NN.sti
  std::int32_t bioOffset = 0;               // inside the member
  std::optional<std::int32_t> extraOffset;  // inside the member, when the row has one
};
// Nothing for a group row or an index outside 0..53.
std::optional<MercDerived> DeriveMerc(int index);
std::string MercTextMember(int index);

struct WeaponRow {
  std::string_view captionUtf8;
  std::string_view picture;  // "GunNN.sti"
  int item = 0;              // item record in "Itmdsc25.edt"
};

// 50 rows in list order.
std::span<const WeaponRow> WeaponCatalogue();

struct WeaponDerived {
  std::string picture;
  std::int32_t shortNameOffset = 0;  // inside "Itmdsc25.edt"
  std::int32_t longNameOffset = 0;
  std::int32_t descOffset = 0;
};
std::optional<WeaponDerived> DeriveWeapon(int position);

inline constexpr std::string_view kWeaponTextMember = "Itmdsc25.edt";
// Game-relative archive paths as the pages spell them.
inline constexpr std::string_view kMercTextArchive = "\\Data\\Binarydata.slf";
inline constexpr std::string_view kMercFacesArchive = "\\Data\\Faces.slf";
inline constexpr std::string_view kWeaponTextArchive = "\\Data\\BINARYDATA.SLf";
inline constexpr std::string_view kWeaponImagesArchive = "\\Data\\Bigitems.slf";

}  // namespace tables
