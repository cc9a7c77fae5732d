#include "korvelin/tui/menu_definition.h"

namespace korvelin {

namespace {

struct ItemDefinition {
    const char* text;
    int hot, enabled, check, level;
};

struct MenuDefinition {
    int width;
    std::initializer_list<ItemDefinition> items;
};

// The built-in menu table in MenuId order, each menu's items in the order
// of menu_ids.h; the Filter names are replaced from FILTERS.CFG.
const MenuDefinition Definitions[MenuCount] = {
    {12, {{"Open", 1, 1, 0, 1}, {"Close", 1, 0, 0, 2}, {"OList", 2, 1, 0, 2}, {"~", 0, 0, 0, 5}, {"Exit", 2, 1, 0, 1}}},
    {13,
     {{"Object Name", 1, 0, 0, 1},
      {"Catalog", 1, 0, 0, 1},
      {"Filter", 1, 0, 0, 1},
      {"~", 0, 0, 0, 5},
      {"SkyNext", 4, 0, 0, 1},
      {"Sky", 1, 0, 0, 1},
      {"SkyLast", 4, 0, 0, 1}}},
    {18,
     {{"Read Trial", 0, 0, 0, 1},
      {"~", 0, 0, 0, 5},
      {"Run OList", 5, 0, 0, 3},
      {"Run SlowMode", 1, 0, 0, 1},
      {"Test FastMode", 6, 0, 0, 1},
      {"Run FastMode-A", 14, 0, 0, 1},
      {"Run FastMode-B", 14, 0, 0, 1},
      {"Toggle AutoObject", 13, 0, 0, 1},
      {"Toggle AutoSky", 13, 0, 0, 1}}},
    {18,
     {{"Home Filters", 1, 0, 0, 1},
      {"Set Interval", 1, 0, 0, 1},
      {"Set FInterval", 1, 0, 0, 1},
      {"Set Integ", 5, 0, 0, 1},
      {"Set Scale", 5, 0, 0, 1}}},
    {3,
     {{" 1 ", 1, 0, 0, 1},
      {" 2 ", 1, 0, 0, 1},
      {" 3 ", 1, 0, 0, 1},
      {" 4 ", 1, 0, 0, 1},
      {" 5 ", 1, 0, 0, 1},
      {" 6 ", 1, 0, 0, 1},
      {" 7 ", 1, 0, 0, 1},
      {" 8 ", 1, 0, 0, 1},
      {" 9 ", 1, 0, 0, 1},
      {"10 ", 1, 0, 0, 1}}},
    {23,
     {{"Toggle Night Mode", 1, 1, 0, 1},
      {"Catalog Error Checking", 9, 0, 1, 1},
      {"Set Time Options", 1, 1, 0, 1},
      {"Unattended OList", 1, 0, -1, 1},
      {"Mount on INDI", 1, 1, 0, 1}}},
    {12, {{"Help (F1)", 1, 1, 0, 1}, {"About...", 1, 1, 0, 1}}},
};

}  // namespace

const char* const MenuBarText = "   File  Object  Run  Parms  Filter  Setup                      Help            ";

void LoadMenuDefinition(MenuTable& table) {
    for (int m = 1; m <= MenuCount; ++m) {
        const MenuDefinition& d = Definitions[m - 1];
        Menu& menu = table.menu[static_cast<std::size_t>(m)];
        menu = Menu{};
        menu.width = d.width;
        int i = 0;
        for (const ItemDefinition& item : d.items) {
            MenuItem& target = menu.item[static_cast<std::size_t>(++i)];
            target.text = item.text;
            target.hot = item.hot;
            target.enabled = item.enabled != 0;
            target.check = item.check;
            target.level = item.level;
        }
        menu.itemCount = i;
        menu.titleHot = 1;
    }
    table.menu[MenuIndex(MenuId::Filter)].titleHot = 5;
    table.barText = MenuBarText;
}

}  // namespace korvelin
