// The output pages: selection of records by date range and the picture of the clicked row.

#include "mainwindow.h"

void TForm1::BitBtn1Click() {}

void TForm1::BitBtn5Click() {}

void TForm1::DBGrid1CellClick() {}

void TForm1::DBGrid2CellClick() {}
