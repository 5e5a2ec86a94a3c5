/*
 * Gives a list entry two forms of a member name, and matches its stored form against an archive's
 * present contents.
 */
#include "app/member_list.h"

#include <QListWidget>

#include "app/seams.h"
#include "base/text.h"
#include "slf/archive.h"

namespace app {

void AddMemberEntry(QListWidget* list, std::string_view nameCp1251) {
  auto* entry = new QListWidgetItem(QString::fromStdString(base::Cp1251ToShownUtf8(nameCp1251)), list);
  entry->setData(Qt::UserRole, FromCp1251(nameCp1251));
}

QString StoredMemberName(const QListWidgetItem* entry) { return entry->data(Qt::UserRole).toString(); }

std::optional<std::string> StillListed(const slf::Archive& archive, std::size_t row, const QString& stored) {
  std::optional<std::string> listed = ToCp1251(stored);
  // Entry(row) is reached only once row is below EntryCount(); a name that does not convert also
  // gives nothing.
  if (row >= archive.EntryCount() || !listed || archive.Entry(row).name() != *listed) return std::nullopt;
  return listed;
}

}  // namespace app
