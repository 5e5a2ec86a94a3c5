#include "demo/demo.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <system_error>

#include "base/file.h"
#include "base/os_error.h"
#include "base/path.h"
#include "base/replace.h"
#include "base/text.h"
#include "edt/edt.h"
#include "slf/format.h"
#include "sti/writer.h"
#include "tables/tables.h"

namespace fs = std::filesystem;

namespace demo {

namespace {

// ---- Archives -------------------------------------------------------------------------

struct Member {
  std::string name;  // Windows-1251
  std::vector<std::uint8_t> data;
};

// Members back to back from the header, directory at the end, as a rebuild leaves them.
std::vector<std::uint8_t> BuildArchive(std::string_view catalogCp1251, const std::vector<Member>& members) {
  slf::SlfHeader header;
  std::copy_n(catalogCp1251.begin(), std::min(catalogCp1251.size(), slf::kNameBytes), header.CatalogText.begin());
  header.EntryCount = static_cast<std::int32_t>(members.size());
  header.EntryCountCopy = header.EntryCount;
  std::vector<std::uint8_t> out(slf::kHeaderSize);
  header.Serialize(out.data());
  std::vector<slf::SlfEntry> entries;
  for (const Member& m : members) {
    entries.push_back(
        slf::SlfEntry::Make(m.name, static_cast<std::int32_t>(out.size()), static_cast<std::int32_t>(m.data.size())));
    out.insert(out.end(), m.data.begin(), m.data.end());
  }
  for (const slf::SlfEntry& e : entries) {
    std::uint8_t raw[slf::kEntrySize];
    e.Serialize(raw);
    out.insert(out.end(), raw, raw + slf::kEntrySize);
  }
  return out;
}

// ---- Texts ----------------------------------------------------------------------------

// Sentences to fill the fields with. They hold the letter я in the places that the stored
// form treats specially: before a space, before other letters, and the pair "яя" before
// a space; never at the end of a sentence, where it could not be told from the end.
constexpr std::string_view kFiller[] = {
    "Эта запись создана для демонстрации редактора, настоящего текста игры здесь нет. ",
    "Служил в армии, знает своё дело и ценит хорошую оплату. ",
    "Его любимая синяя куртка пережила не одну заварушку. ",
    "Стрельба из ружья, ремонт техники и первая помощь даются ему без труда. ",
    "Говорят, что он держит слово, если ему платят вовремя. ",
    "В отряде его уважают, хотя характер у него непростой. ",
    "Перед заданием он всегда дважды проверяет снаряжение. ",
    "Ночью видит почти как днём, а в джунглях чувствует себя как дома. ",
};
constexpr std::string_view kGunFiller[] = {
    "Надёжное оружие для демонстрации редактора, настоящего описания игры здесь нет. ",
    "Лёгкое, точное и простое в обслуживании. ",
    "Его синяя рукоять узнаётся издалека. ",
    "Ремень из кожи, ствол из хорошей стали, прицел пристрелян на заводе. ",
    "Бьёт кучно на средней дистанции и редко заедает. ",
    "Патроны к нему найти нетрудно, а чистка занимает пять минут. ",
};

std::string Utf8Or(std::string_view utf8) {
  auto cp = base::Utf8ToCp1251(utf8);
  return cp ? *cp : std::string();
}

// The text cut to at most limit characters (Windows-1251 bytes). A я cannot end a stored
// text (it reads as the end), so one that would end it gives way to a full stop.
std::string Fit(std::string text, std::size_t limit) {
  if (text.size() > limit) text.resize(limit);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const char ya = static_cast<char>(0xFF);
  if (!text.empty() && text.back() == ya) text.back() = '.';
  return text;
}

// A placeholder of about target characters: a lead that makes it unique, then filler
// sentences starting at a place of its own.
template <std::size_t N>
std::string Placeholder(const std::string_view (&filler)[N], std::string_view leadUtf8, std::size_t seed,
                        std::size_t target, std::size_t limit) {
  std::string text = Utf8Or(leadUtf8);
  const std::size_t leadSize = text.size();
  for (std::size_t k = 0; text.size() < target; ++k) text += Utf8Or(filler[(seed + k) % N]);
  // Short of the field's limit a placeholder ends at a word; at the limit it is cut where
  // the field ends, to show that.
  if (target < limit && text.size() > target) {
    const std::size_t space = text.rfind(' ', target);
    if (space != std::string::npos && space > leadSize) text.resize(space);
  }
  return Fit(std::move(text), std::min(target, limit));
}

// Lengths that vary from entry to entry; every seventh reaches the field's limit.
std::size_t TargetLength(std::size_t seed, std::size_t shortest, std::size_t limit) {
  if (seed % 7 == 3) return limit;
  return shortest + (seed * 37) % (limit - shortest);
}

// Writes text into its field of member, as the editor writes one.
base::Status PutField(std::vector<std::uint8_t>& member, std::size_t offset, std::size_t length,
                      const std::string& textCp1251) {
  const std::string stored = edt::EncodeField(textCp1251, length);
  if (offset + stored.size() > member.size()) {
    return base::Status::Fail(base::ErrorKind::InvalidArgument, base::Reason::FieldOutsideMember)
        .With({static_cast<std::int64_t>(offset), static_cast<std::int64_t>(stored.size())});
  }
  std::memcpy(member.data() + offset, stored.data(), stored.size());
  // What is stored must read back as it was meant, or the demo would mislead.
  if (edt::DecodeField(member.data() + offset, length) != textCp1251)
    return base::Status::Fail(base::ErrorKind::InvalidArgument, base::Reason::TextDoesNotReadBack);
  return base::Status::Ok();
}

std::string TwoDigits(int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

base::Result<std::vector<Member>> BuildTextMembers() {
  // Room for every record that the tables name (the first member has one to spare).
  std::vector<std::uint8_t> aim(41 * tables::kMercRecordSize, 0);
  std::vector<std::uint8_t> merc(13 * tables::kMercRecordSize, 0);
  const auto roster = tables::MercRoster();
  for (std::size_t i = 0; i < roster.size(); ++i) {
    const auto derived = tables::DeriveMerc(static_cast<int>(i));
    if (!derived) continue;
    const tables::MercRow& row = roster[i];
    std::vector<std::uint8_t>& member = derived->textMember == "Aimbios.edt" ? aim : merc;
    const std::string caption(row.captionUtf8);
    const std::size_t bioLimit = tables::kBioLength / 2;
    // One biography just short of the limit, to see where the memo ends.
    const std::size_t bioTarget = i == 1 ? 380 : TargetLength(i, 120, bioLimit);
    const std::string bio = Placeholder(kFiller,
                                        caption + " — наёмник демонстрационной папки (портрет " +
                                            TwoDigits(row.portrait) + ", запись " + std::to_string(row.textRecord) +
                                            "). ",
                                        i, bioTarget, bioLimit);
    if (base::Status st = PutField(member, static_cast<std::size_t>(derived->bioOffset), tables::kBioLength, bio); !st)
      return st;
    if (derived->extraOffset) {
      const std::size_t extraLimit = tables::kExtraLength / 2;
      const std::string extra = Placeholder(kFiller, "Дополнительно о наёмнике " + caption + ": ", i + 3,
                                            TargetLength(i + 2, 40, extraLimit), extraLimit);
      if (base::Status st =
              PutField(member, static_cast<std::size_t>(*derived->extraOffset), tables::kExtraLength, extra);
          !st)
        return st;
    }
  }

  std::vector<std::uint8_t> items(68 * tables::kItemRecordSize, 0);
  const auto catalogue = tables::WeaponCatalogue();
  for (std::size_t p = 0; p < catalogue.size(); ++p) {
    const tables::WeaponRow& row = catalogue[p];
    const auto d = tables::DeriveWeapon(static_cast<int>(p));
    const std::string caption(row.captionUtf8);
    const std::size_t nameLimit = tables::kNameLength / 2;
    const std::size_t descLimit = tables::kDescLength / 2;
    // The short name starts with the caption, and says in Russian what it is even when the
    // caption is Latin; now and then one is long enough to fill its field.
    const std::string shortName =
        p % 9 == 4
            ? Fit(Utf8Or(caption + ", краткое название, длинное ровно настолько, чтобы заполнить всё поле до конца"),
                  nameLimit)
            : Utf8Or(caption + ", краткое название");
    const std::string longName =
        Placeholder(kGunFiller, caption + " — полное название (предмет " + std::to_string(row.item) + "). ", p,
                    p % 6 == 1 ? nameLimit : 30 + p % 40, nameLimit);
    const std::string desc =
        Placeholder(kGunFiller, "Описание оружия " + caption + ": ", p + 5, TargetLength(p, 60, descLimit), descLimit);
    struct Field {
      std::int32_t offset;
      std::size_t length;
      const std::string& text;
    };
    for (const Field& f :
         {Field{d->shortNameOffset, tables::kNameLength, shortName},
          Field{d->longNameOffset, tables::kNameLength, longName}, Field{d->descOffset, tables::kDescLength, desc}}) {
      if (base::Status st = PutField(items, static_cast<std::size_t>(f.offset), f.length, f.text); !st) return st;
    }
  }
  return std::vector<Member>{{"Aimbios.edt", std::move(aim)},
                             {"Mercbios.edt", std::move(merc)},
                             {std::string(tables::kWeaponTextMember), std::move(items)}};
}

// ---- Pictures -------------------------------------------------------------------------

// The one palette of every demo picture. 0 is the transparent colour; 1 to 15 are the
// shared colours of faces, guns and digits; 16 + 4k to 19 + 4k are four shades (dark,
// middle, full, pale) of the k-th of 60 hues, spread round the colour wheel so that
// neighbouring portraits look different.
enum Colour : std::uint8_t {
  kClear = 0,
  kOutline = 1,
  kWhite = 2,
  kSkin = 3,
  kSkinShade = 4,
  kEye = 5,
  kMouth = 6,
  kDigit = 7,
  kGrey = 8,
  kMetalDark = 9,
  kMetalLight = 10,
  kWood = 11,
  kSky = 12,
  kGround = 13,
  kGrid = 14,
  kShadow = 15,
};
constexpr int kHues = 60;

std::uint8_t Shade(int hue, int shade) { return static_cast<std::uint8_t>(16 + 4 * (hue % kHues) + shade); }

std::array<sti::Rgb, 256> DemoPalette() {
  std::array<sti::Rgb, 256> p{};
  p[kOutline] = {20, 20, 24};
  p[kWhite] = {255, 255, 255};
  p[kSkin] = {232, 190, 150};
  p[kSkinShade] = {190, 140, 100};
  p[kEye] = {30, 30, 70};
  p[kMouth] = {170, 40, 40};
  p[kDigit] = {255, 230, 0};
  p[kGrey] = {128, 128, 128};
  p[kMetalDark] = {60, 62, 70};
  p[kMetalLight] = {150, 152, 165};
  p[kWood] = {120, 70, 30};
  p[kSky] = {90, 140, 200};
  p[kGround] = {70, 110, 50};
  p[kGrid] = {200, 210, 230};
  p[kShadow] = {40, 50, 40};
  for (int k = 0; k < kHues; ++k) {
    const int h = (k * 23) % kHues;  // 23 is prime to 60: every hue once, neighbours far apart
    const int f = (h % 10) * 255 / 10;
    int r = 0, g = 0, b = 0;
    switch (h / 10) {
      case 0:
        r = 255, g = f, b = 0;
        break;
      case 1:
        r = 255 - f, g = 255, b = 0;
        break;
      case 2:
        r = 0, g = 255, b = f;
        break;
      case 3:
        r = 0, g = 255 - f, b = 255;
        break;
      case 4:
        r = f, g = 0, b = 255;
        break;
      default:
        r = 255, g = 0, b = 255 - f;
        break;
    }
    const auto mix = [](int c, int num, int den, int white) {
      return static_cast<std::uint8_t>((c * num + white * (den - num)) / den);
    };
    p[Shade(k, 0)] = {mix(r, 35, 100, 0), mix(g, 35, 100, 0), mix(b, 35, 100, 0)};
    p[Shade(k, 1)] = {mix(r, 70, 100, 0), mix(g, 70, 100, 0), mix(b, 70, 100, 0)};
    p[Shade(k, 2)] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
    p[Shade(k, 3)] = {mix(r, 35, 100, 255), mix(g, 35, 100, 255), mix(b, 35, 100, 255)};
  }
  return p;
}

class Canvas {
 public:
  Canvas(int width, int height, std::uint8_t fill = kClear)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

  void Set(int x, int y, std::uint8_t c) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
  }
  void Rect(int x, int y, int w, int h, std::uint8_t c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Set(i, j, c);
  }
  // The ellipse inside the box [x0, x1) x [y0, y1), in integers so that every build draws
  // the same pixels.
  void Ellipse(int x0, int y0, int x1, int y1, std::uint8_t c) {
    const long long rx = x1 - x0, ry = y1 - y0;  // doubled radii
    if (rx <= 0 || ry <= 0) return;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const long long dx = 2 * (x - x0) + 1 - rx, dy = 2 * (y - y0) + 1 - ry;
        if (dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry) Set(x, y, c);
      }
    }
  }
  // Decimal digits in a 3 x 5 pixel font, each pixel scale x scale, on a dark box.
  void Number(int x, int y, const std::string& digits, int scale, std::uint8_t c) {
    static constexpr std::array<std::uint16_t, 10> kFont = {0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9,
                                                            0x79CF, 0x79EF, 0x7292, 0x7BEF, 0x7BCF};
    const int w = static_cast<int>(digits.size()) * 4 * scale + scale;
    Rect(x, y, w, 7 * scale, kOutline);
    for (std::size_t k = 0; k < digits.size(); ++k) {
      const std::uint16_t glyph = kFont[static_cast<std::size_t>(digits[k] - '0')];
      for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 3; ++col) {
          if (glyph & (1u << (14 - (row * 3 + col)))) {
            Rect(x + scale + static_cast<int>(k) * 4 * scale + col * scale, y + scale + row * scale, scale, scale, c);
          }
        }
      }
    }
  }
  sti::FrameToWrite Frame() const { return sti::FrameToWrite{width_, height_, pixels_}; }

 private:
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

// A head and shoulders in the mercenary's colours, with the portrait number in a corner.
sti::FrameToWrite Portrait(int number, int w, int h) {
  Canvas c(w, h, Shade(number, 3));
  c.Ellipse(w / 10, h * 7 / 10, w - w / 10, h + h / 2, Shade(number, 1));             // shoulders
  c.Rect(w * 42 / 100, h * 6 / 10, w - 2 * (w * 42 / 100), h / 5, kSkinShade);        // neck
  c.Ellipse(w * 22 / 100, h / 10, w - w * 22 / 100, h * 55 / 100, Shade(number, 0));  // hair
  c.Ellipse(w * 26 / 100, h * 18 / 100, w - w * 26 / 100, h * 72 / 100, kSkin);       // face
  const int eye = std::max(1, w / 18);
  c.Rect(w * 37 / 100, h * 38 / 100, eye, eye, kEye);
  c.Rect(w - w * 37 / 100 - eye, h * 38 / 100, eye, eye, kEye);
  c.Rect(w * 42 / 100, h * 58 / 100, w - 2 * (w * 42 / 100), std::max(1, h / 30), kMouth);
  const int scale = std::max(1, std::min(w, h) / 30);
  c.Number(0, 0, TwoDigits(number), scale, kDigit);
  return c.Frame();
}

// A gun's side view, longer or shorter as the number says, with the number on it.
sti::FrameToWrite GunPicture(int number) {
  const int w = 113, h = 37;
  Canvas c(w, h, kClear);
  const int barrel = 20 + (number * 13) % 36;  // pistols to rifles
  const bool stock = number % 3 != 0;
  const int bodyX = stock ? 28 : 14;
  c.Rect(bodyX, 10, 34, 10, kMetalDark);                                        // body
  c.Rect(bodyX + 34, 12, std::min(barrel, w - bodyX - 34), 4, kMetalLight);     // barrel
  for (int k = 0; k < 12; ++k) c.Rect(bodyX + 6 - k / 3, 20 + k, 7, 1, kWood);  // grip
  c.Rect(bodyX + 20, 20, 6, 9 + number % 6, Shade(number, 1));                  // magazine
  if (stock) {
    c.Rect(4, 11, bodyX - 4, 8, kWood);
    c.Rect(2, 9, 4, 13, kWood);
  }
  c.Rect(bodyX + 2, 11, 30, 2, Shade(number, 2));  // a stripe in its own colour
  c.Number(w - 2 * 4 * 2 - 2 - 1, h - 7 * 2 - 1, TwoDigits(number), 2, kDigit);
  return c.Frame();
}

// A ball crossing a grid, on frames of growing and shrinking size; the middle one is
// larger than the converter page shows at once.
std::vector<sti::FrameToWrite> AnimationFrames() {
  const std::array<std::pair<int, int>, 5> sizes = {{{160, 120}, {320, 240}, {640, 480}, {480, 360}, {240, 180}}};
  std::vector<sti::FrameToWrite> frames;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    const auto [w, h] = sizes[k];
    Canvas c(w, h, kSky);
    c.Rect(0, h * 3 / 4, w, h - h * 3 / 4, kGround);
    for (int x = 0; x < w; x += 20) c.Rect(x, 0, 1, h * 3 / 4, kGrid);
    for (int y = 0; y < h * 3 / 4; y += 20) c.Rect(0, y, w, 1, kGrid);
    // Transparent corners, so that both kinds of run occur in every row.
    c.Rect(0, 0, w / 10, h, kClear);
    const int d = h / 4;
    const int x = w / 10 + static_cast<int>(k) * (w - w / 10 - d) / 4;
    const int y = h * 3 / 4 - d - (k % 2 == 0 ? 0 : h / 6);
    c.Ellipse(x + d / 8, h * 3 / 4 - d / 8, x + d + d / 8, h * 3 / 4 + d / 8, kShadow);
    c.Ellipse(x, y, x + d, y + d, Shade(static_cast<int>(k) * 11, 2));
    c.Number(w / 10 + 4, 4, std::to_string(k + 1), std::max(1, h / 60), kDigit);
    frames.push_back(c.Frame());
  }
  return frames;
}

base::Result<std::vector<std::uint8_t>> Sti(const std::array<sti::Rgb, 256>& palette,
                                            std::vector<sti::FrameToWrite> frames) {
  auto bytes = sti::EncodeSti(palette, frames);
  if (!bytes) return bytes.status();
  return std::move(*bytes);
}

}  // namespace

base::Result<std::vector<DemoFile>> BuildDemoGame() {
  const std::array<sti::Rgb, 256> palette = DemoPalette();
  std::vector<DemoFile> files;

  auto texts = BuildTextMembers();
  if (!texts) return texts.status();
  files.push_back({"Data/Binarydata.slf", BuildArchive(Utf8Or("Демонстрационные тексты"), *texts)});

  // The sizes of the mercenary page's four portrait controls.
  static constexpr std::array<std::pair<int, int>, 4> kFaceSizes = {{{89, 81}, {41, 33}, {33, 25}, {17, 17}}};
  std::vector<Member> faces;
  for (int i = 0; i < static_cast<int>(tables::MercRoster().size()); ++i) {
    const auto d = tables::DeriveMerc(i);
    if (!d) continue;
    const int number = tables::MercRoster()[static_cast<std::size_t>(i)].portrait;
    for (std::size_t k = 0; k < 4; ++k) {
      auto sti = Sti(palette, {Portrait(number, kFaceSizes[k].first, kFaceSizes[k].second)});
      if (!sti) return sti.status();
      faces.push_back({d->faceMembers[k], std::move(*sti)});
    }
  }
  files.push_back({"Data/Faces.slf", BuildArchive(Utf8Or("Демонстрационные портреты"), faces)});

  std::vector<Member> guns;
  for (const tables::WeaponRow& row : tables::WeaponCatalogue()) {
    const int number = (row.picture[3] - '0') * 10 + (row.picture[4] - '0');
    auto sti = Sti(palette, {GunPicture(number)});
    if (!sti) return sti.status();
    guns.push_back({std::string(row.picture), std::move(*sti)});
  }
  files.push_back({"Data/Bigitems.slf", BuildArchive(Utf8Or("Демонстрационное оружие"), guns)});

  auto animation = Sti(palette, AnimationFrames());
  if (!animation) return animation.status();
  files.push_back({"Animation.sti", std::move(*animation)});
  return files;
}

base::Status WriteDemoGame(const fs::path& dir) {
  auto files = BuildDemoGame();
  if (!files) return files.status();
  for (const DemoFile& f : *files) {
    const fs::path target = dir / base::PathFromUtf8(f.relativePath);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return base::Status::Fail(base::ErrorKind::OpenFailed).In(target.parent_path()).System(base::ErrorOf(ec));
    if (base::Status st = base::WriteFileWhole(target, f.bytes); !st) return st;
  }
  return base::Status::Ok();
}

}  // namespace demo
