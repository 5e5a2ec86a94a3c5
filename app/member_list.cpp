#include "app/member_list.h"

#include <QListWidget>

#include "app/seams.h"
#include "base/text.h"

namespace app {

void AddMemberEntry(QListWidget* list, std::string_view nameCp1251) {
  auto* entry = new QListWidgetItem(QString::fromStdString(base::Cp1251ToShownUtf8(nameCp1251)), list);
  entry->setData(Qt::UserRole, FromCp1251(nameCp1251));
}

QString StoredMemberName(const QListWidgetItem* entry) { return entry->data(Qt::UserRole).toString(); }

}  // namespace app
