#pragma once
// What the content-page and manager-page tests share: a game folder with the archives the
// pages open, text members built field by field, and a look into an archive afterwards.

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstring>
#include <string>
#include <string_view>

#include "base/text.h"
#include "edt/edt.h"
#include "slf/archive.h"
#include "support/archive_builder.h"
#include "window_fixture.h"

namespace pagetest {

using windowtest::Bytes;
using windowtest::Q;

// Windows-1251 bytes of a UTF-8 literal.
inline std::string Cp(std::string_view utf8) {
  auto cp = base::Utf8ToCp1251(utf8);
  if (!cp) qFatal("not Windows-1251: %s", std::string(utf8).c_str());
  return *cp;
}

inline QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// An EDT member of size bytes (filled with fill, to see which bytes a write touches),
// with texts stored at chosen fields.
struct EdtMember {
  explicit EdtMember(std::size_t size, std::uint8_t fill = 0) : bytes(size, fill) {}
  EdtMember& Put(std::size_t offset, std::size_t length, std::string_view textUtf8) {
    const std::string stored = edt::EncodeField(Cp(textUtf8), length);
    std::memcpy(bytes.data() + offset, stored.data(), stored.size());
    return *this;
  }
  Bytes bytes;
};

// A game folder of one test: GamePath with its Data folder.
struct GameFolder {
  windowtest::TempFolder root;
  std::filesystem::path Data(const std::string& name) const { return root / "Data" / name; }
  void Write(const std::string& name, const testsupport::ArchiveBuilder& archive) const {
    windowtest::WriteBytes(Data(name), archive.Build());
  }
  QString Path() const { return Q(root.path()); }
};

struct MemberSpan {
  std::int64_t offset = -1;
  std::int32_t length = 0;
};

// Where a member lies in an archive now (offset -1 when it is not there).
inline MemberSpan Locate(const std::filesystem::path& archive, std::string_view nameCp1251) {
  auto opened = slf::Archive::Open(archive);
  if (!opened.ok()) return {};
  auto index = opened->Find(nameCp1251);
  if (!index) return {};
  return {opened->Entry(*index).dataOffset(), opened->Entry(*index).dataLength()};
}

inline Bytes MemberBytes(const std::filesystem::path& archive, std::string_view nameCp1251) {
  const MemberSpan span = Locate(archive, nameCp1251);
  if (span.offset < 0) return {};
  const Bytes all = windowtest::ReadBytes(archive);
  return Bytes(all.begin() + span.offset, all.begin() + span.offset + span.length);
}

// The text stored in a field of a member, as a read of length bytes gives it.
inline QString StoredText(const std::filesystem::path& archive, std::string_view member, std::size_t offset,
                          std::size_t length) {
  const Bytes bytes = MemberBytes(archive, member);
  if (bytes.size() < offset + length) return QStringLiteral("<outside the member>");
  return U(base::Cp1251ToUtf8(edt::DecodeField(bytes.data() + offset, length)));
}

// The tree entry at a position counted over all entries, collapsed ones included.
inline QTreeWidgetItem* Entry(QTreeWidget* tree, int index) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it, --index) {
    if (index == 0) return *it;
  }
  return nullptr;
}

// Selects as a click does: the entry becomes current and the only one selected.
inline void Select(QTreeWidget* tree, int index) { tree->setCurrentItem(Entry(tree, index)); }

}  // namespace pagetest
