#include "korvelin/tui/menu_definition.h"

namespace korvelin {

namespace {

// Availability levels (MenuItem::level): 1 to 3 as the observer's level
// allows, a separator never.
constexpr int Never = 5;

struct ItemDefinition {
    const char* text;
    int hot = 0;             // position of the hot letter, 0 none
    bool enabled = false;    // as the run starts
    int check = 0;           // 1 ticked, -1 not ticked, 0 no tick
    int level = 1;
};

struct MenuDefinition {
    int width;
    std::initializer_list<ItemDefinition> items;
};

// The built-in menu table in MenuId order, each menu's items in the order
// of menu_ids.h; the Filter names are replaced from FILTERS.CFG.
const MenuDefinition Definitions[MenuCount] = {
    {.width = 12,
     .items = {{.text = "Open", .hot = 1, .enabled = true},
               {.text = "Close", .hot = 1, .level = 2},
               {.text = "OList", .hot = 2, .enabled = true, .level = 2},
               {.text = "~", .level = Never},
               {.text = "Exit", .hot = 2, .enabled = true}}},
    {.width = 13,
     .items = {{.text = "Object Name", .hot = 1},
               {.text = "Catalog", .hot = 1},
               {.text = "Filter", .hot = 1},
               {.text = "~", .level = Never},
               {.text = "SkyNext", .hot = 4},
               {.text = "Sky", .hot = 1},
               {.text = "SkyLast", .hot = 4}}},
    {.width = 18,
     .items = {{.text = "Read Trial"},
               {.text = "~", .level = Never},
               {.text = "Run OList", .hot = 5, .level = 3},
               {.text = "Run SlowMode", .hot = 1},
               {.text = "Test FastMode", .hot = 6},
               {.text = "Run FastMode-A", .hot = 14},
               {.text = "Run FastMode-B", .hot = 14},
               {.text = "Toggle AutoObject", .hot = 13},
               {.text = "Toggle AutoSky", .hot = 13}}},
    {.width = 18,
     .items = {{.text = "Home Filters", .hot = 1},
               {.text = "Set Interval", .hot = 6},
               {.text = "Set FInterval", .hot = 5},
               {.text = "Set Integ", .hot = 5},
               {.text = "Set Scale", .hot = 5}}},
    {.width = 3,
     .items = {{.text = " 1 ", .hot = 1},
               {.text = " 2 ", .hot = 1},
               {.text = " 3 ", .hot = 1},
               {.text = " 4 ", .hot = 1},
               {.text = " 5 ", .hot = 1},
               {.text = " 6 ", .hot = 1},
               {.text = " 7 ", .hot = 1},
               {.text = " 8 ", .hot = 1},
               {.text = " 9 ", .hot = 1},
               {.text = "10 ", .hot = 1}}},
    {.width = 23,
     .items = {{.text = "Toggle Night Mode", .hot = 1, .enabled = true},
               {.text = "Catalog Error Checking", .hot = 9, .check = 1},
               {.text = "Set Time Options", .hot = 1, .enabled = true},
               {.text = "Unattended OList", .hot = 1, .check = -1},
               {.text = "Mount on INDI", .hot = 1, .enabled = true}}},
    {.width = 12, .items = {{.text = "Help (F1)", .hot = 1, .enabled = true}, {.text = "About...", .hot = 1, .enabled = true}}},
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
            target.enabled = item.enabled;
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
