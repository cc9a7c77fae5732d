// The menu table of the pull-down menu bar: seven menus with their items,
// and the settings MENUBUILD gives the engine.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "korvelin/context/menu_ids.h"

namespace korvelin {

struct MenuItem {
    std::string text;
    int hot = 0;          // position of the hot letter in the text, 0 none
    bool enabled = false;
    int check = 0;        // 0 plain, 1 ticked, -1 not ticked
    int level = 1;        // availability level 1-3, 5 never
};

struct Menu {
    int itemCount = 0;
    int width = 0;
    int titleHot = 1;
    std::array<MenuItem, 17> item{};   // 1..16
};

struct MenuTable {
    std::array<Menu, MenuCount + 1> menu{};   // 1..7, by MenuIndex
    std::string barText;
    int barRow = 1;
    int barColumn = 1;
    std::uint8_t barIdleColour = 0x70;  // the bar while the menu is not in use
    std::uint8_t barColour = 0x70;
    std::uint8_t hotColour = 0x7F;
    std::uint8_t selectedColour = 0x07;
    std::uint8_t disabledColour = 0x78;
    bool closeOnExit = true;
    bool beepOn = true;
    bool mouseEnabled = true;
    int shadowCode = 4;
    int startingMenu = static_cast<int>(MenuId::File);
};

}  // namespace korvelin
