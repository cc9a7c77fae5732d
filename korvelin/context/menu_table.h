// The menu table of the pull-down menu bar: seven menus with their items,
// and the settings MENUBUILD gives the engine.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "korvelin/context/menu_ids.h"

namespace korvelin {

struct MenuItem {
    std::string Text;
    int Hot = 0;          // position of the hot letter in the text, 0 none
    bool Enabled = false;
    int Check = 0;        // 0 plain, 1 ticked, -1 not ticked
    int Level = 1;        // availability level 1-3, 5 never
};

struct Menu {
    int ItemCount = 0;
    int Width = 0;
    int TitleHot = 1;
    std::array<MenuItem, 17> Item{};   // 1..16
};

struct MenuTable {
    std::array<korvelin::Menu, MenuCount + 1> Menu{};   // 1..7, by MenuIndex
    std::string BarText;
    int BarRow = 1;
    int BarColumn = 1;
    std::uint8_t BarIdleColour = 0x70;  // the bar while the menu is not in use
    std::uint8_t BarColour = 0x70;
    std::uint8_t HotColour = 0x7F;
    std::uint8_t SelectedColour = 0x07;
    std::uint8_t DisabledColour = 0x78;
    bool CloseOnExit = true;
    bool BeepOn = true;
    bool MouseEnabled = true;
    int ShadowCode = 4;
    int StartingMenu = static_cast<int>(MenuId::File);
};

}  // namespace korvelin
