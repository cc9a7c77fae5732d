// The built-in menu definition list of the menu bar.
#pragma once

#include "korvelin/context/menu_table.h"

namespace korvelin {

extern const char* const MenuBarText;

// Loads every menu, item and check state of the built-in list.
void LoadMenuDefinition(MenuTable& table);

}  // namespace korvelin
