// PULLMENU: the menu engine of the menu bar. It runs on the table and the
// settings MENUBUILD made; menu holds the starting menu on entry and the
// menu in use at the end, item the chosen item (0 = nothing chosen).
#pragma once

#include "korvelin/context/korvelin.h"

namespace korvelin {

void PULLMENU(Korvelin& k, MenuTable& table, int& menu, int& item);

}  // namespace korvelin
