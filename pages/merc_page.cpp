// The mercenary page.
#include <QTreeWidget>

#include "app/tform1.h"

void TForm1::ConnectMercPage() {}

void TForm1::PersListChange(QTreeWidgetItem*) {}
void TForm1::PersApplyButton1Click() {}
void TForm1::PersApplyButton2Click() {}
void TForm1::PersApplyButton3Click() {}
void TForm1::PersApplyButton4Click() {}
void TForm1::PersApplyButton5Click() {}
void TForm1::PersApplyButton6Click() {}
void TForm1::PersApplyButton7Click() {}
