#pragma once
// The SLF manager's list of members. An entry shows its name in a form that is safe to
// look at and keeps the name as the archive stores it beside that; every operation works
// on the stored name, never on what is shown.

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class QListWidget;
class QListWidgetItem;

namespace slf {
class Archive;
}

namespace app {

// Appends an entry for a member name (Windows-1251) to the list.
void AddMemberEntry(QListWidget* list, std::string_view nameCp1251);

// The member's name as the archive stores it (converted losslessly; app::ToCp1251 gives
// the stored bytes back).
QString StoredMemberName(const QListWidgetItem* entry);

// The stored name (Windows-1251) of the member listed at row, when archive as it is now
// still holds that member there; nothing when it does not. A change since the listing (a
// rebuild on another page) may have moved every member.
std::optional<std::string> StillListed(const slf::Archive& archive, std::size_t row, const QString& stored);

}  // namespace app
