// The weapon page.
#include <QTreeWidget>

#include "app/tform1.h"

void TForm1::ConnectWeaponPage() {}

void TForm1::WeaponListChange(QTreeWidgetItem*) {}
void TForm1::WeaponApplyButton1Click() {}
void TForm1::WeaponApplyButton2Click() {}
void TForm1::WeaponApplyButton3Click() {}
void TForm1::WeaponApplyButton4Click() {}
