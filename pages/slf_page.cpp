// The SLF manager page.
#include "app/tform1.h"

void TForm1::ConnectSlfPage() {}

void TForm1::SlfOpenButtonClick() {}
void TForm1::SlfExtractButtonClick() {}
void TForm1::SlfAddButtonClick() {}
void TForm1::SlfDeleteButtonClick() {}
