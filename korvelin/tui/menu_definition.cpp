/*
 * Holds the built-in menus as a constant table and copies them into the MenuTable that the program
 * works with. LoadMenuDefinition empties each menu, fills it from its table entry and then sets
 * the bar text and the hot letters of the titles. Later changes touch only the MenuTable, so
 * loading again brings back the starting texts, ticks and enabled states. Menus and items count
 * from 1 there, with entry 0 left alone.
 */
#include "korvelin/tui/menu_definition.h"

namespace korvelin {

namespace {

// Availability levels (MenuItem::Level): 1 to 3 as the observer's level
// allows, a separator never.
constexpr int Never = 5;

// The defaults describe a disabled item of level 1 without a tick, so the table names only what
// differs. Designated initializers must keep this field order.
struct ItemDefinition {
    const char* Text;
    // Counted from 1 in Text. PULLMENU puts a blank in front, so the number is also the index
    // there: 2 in Exit is the x.
    int Hot = 0;             // position of the hot letter, 0 none
    bool Enabled = false;    // as the run starts
    // PULLMENU turns the sign round when the item is chosen, so 0 stays without a tick.
    int Check = 0;           // 1 ticked, -1 not ticked, 0 no tick
    int Level = 1;
};

struct MenuDefinition {
    // Must be at least one more than the longest text, for the blank in front: Toggle AutoObject
    // has 17 characters and its menu 18.
    int Width;
    std::initializer_list<ItemDefinition> Items;
};

// The built-in menu table in MenuId order, each menu's items in the order
// of menu_ids.h; the Filter names are replaced from FILTERS.CFG.
const MenuDefinition Definitions[MenuCount] = {
    {.Width = 12,
     .Items = {{.Text = "Open", .Hot = 1, .Enabled = true},
               {.Text = "Close", .Hot = 1, .Level = 2},
               {.Text = "OList", .Hot = 2, .Enabled = true, .Level = 2},
               {.Text = "~", .Level = Never},
               {.Text = "Exit", .Hot = 2, .Enabled = true}}},
    {.Width = 13,
     .Items = {{.Text = "Object Name", .Hot = 1},
               {.Text = "Catalog", .Hot = 1},
               {.Text = "Filter", .Hot = 1},
               {.Text = "~", .Level = Never},
               {.Text = "SkyNext", .Hot = 4},
               {.Text = "Sky", .Hot = 1},
               {.Text = "SkyLast", .Hot = 4}}},
    {.Width = 18,
     .Items = {{.Text = "Read Trial"},
               {.Text = "~", .Level = Never},
               {.Text = "Run OList", .Hot = 5, .Level = 3},
               {.Text = "Run SlowMode", .Hot = 1},
               {.Text = "Test FastMode", .Hot = 6},
               {.Text = "Run FastMode-A", .Hot = 14},
               {.Text = "Run FastMode-B", .Hot = 14},
               {.Text = "Toggle AutoObject", .Hot = 13},
               {.Text = "Toggle AutoSky", .Hot = 13}}},
    {.Width = 18,
     .Items = {{.Text = "Home Filters", .Hot = 1},
               {.Text = "Set Interval", .Hot = 6},
               {.Text = "Set FInterval", .Hot = 5},
               {.Text = "Set Integ", .Hot = 5},
               {.Text = "Set Scale", .Hot = 5}}},
    {.Width = 3,
     .Items = {{.Text = " 1 ", .Hot = 1},
               {.Text = " 2 ", .Hot = 1},
               {.Text = " 3 ", .Hot = 1},
               {.Text = " 4 ", .Hot = 1},
               {.Text = " 5 ", .Hot = 1},
               {.Text = " 6 ", .Hot = 1},
               {.Text = " 7 ", .Hot = 1},
               {.Text = " 8 ", .Hot = 1},
               {.Text = " 9 ", .Hot = 1},
               {.Text = "10 ", .Hot = 1}}},
    {.Width = 23,
     .Items = {{.Text = "Toggle Night Mode", .Hot = 1, .Enabled = true},
               {.Text = "Catalog Error Checking", .Hot = 9, .Check = 1},
               {.Text = "Set Time Options", .Hot = 1, .Enabled = true},
               {.Text = "Unattended OList", .Hot = 1, .Check = -1},
               {.Text = "Mount on INDI", .Hot = 1, .Enabled = true}}},
    {.Width = 12, .Items = {{.Text = "Help (F1)", .Hot = 1, .Enabled = true}, {.Text = "About...", .Hot = 1, .Enabled = true}}},
};

}  // namespace

// PULLMENU splits this at the blanks, so each title must be one word, and the titles must stand in
// the order of the menus.
const char* const MenuBarText = "   File  Object  Run  Parms  Filter  Setup                      Help            ";

void LoadMenuDefinition(MenuTable& table) {
    for (int m = 1; m <= MenuCount; ++m) {
        const MenuDefinition& d = Definitions[m - 1];
        Menu& menu = table.Menu[static_cast<std::size_t>(m)];
        menu = Menu{};
        menu.Width = d.Width;
        int i = 0;
        for (const ItemDefinition& item : d.Items) {
            MenuItem& target = menu.Item[static_cast<std::size_t>(++i)];
            target.Text = item.Text;
            target.Hot = item.Hot;
            target.Enabled = item.Enabled;
            target.Check = item.Check;
            target.Level = item.Level;
        }
        menu.ItemCount = i;
        menu.TitleHot = 1;
    }
    // File already answers to F and is found first, so Filter takes its fifth letter, e.
    table.Menu[MenuIndex(MenuId::Filter)].TitleHot = 5;
    table.BarText = MenuBarText;
}

}  // namespace korvelin
