#pragma once
// The SLF manager's list of members. An entry shows its name in a form that is safe to
// look at and keeps the name as the archive stores it beside that; every operation works
// on the stored name, never on what is shown.

#include <QString>

#include <string_view>

class QListWidget;
class QListWidgetItem;

namespace app {

// Appends an entry for a member name (Windows-1251) to the list.
void AddMemberEntry(QListWidget* list, std::string_view nameCp1251);

// The member's name as the archive stores it (converted losslessly; app::ToCp1251 gives
// the stored bytes back).
QString StoredMemberName(const QListWidgetItem* entry);

}  // namespace app
