#include "korvelin/tui/pulldown.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "korvelin/lines/filter_table.h"
#include "korvelin/tui/menu_definition.h"
#include "korvelin/tui/pull_menu.h"
#include "platform/step.h"
#include "formats/text.h"

namespace korvelin {

namespace {

// The bar text through the console output, in the colour of the bar while
// the menu is not in use.
void WriteIdleBar(Korvelin& k) {
    int attr = k.menu.barIdleColour;
    k.io.screen.SetColour((attr & 0x0F) + ((attr & 0x80) ? 16 : 0), (attr >> 4) & 0x07);
    k.io.screen.Locate(k.menu.barRow, k.menu.barColumn, false);
    k.io.screen.Write(k.menu.barText);
}

// Keeps the key traps waiting while the menu engine runs, also when the
// run is left by an exception.
struct DeferredTraps {
    explicit DeferredTraps(platform::Keyboard& keys) : keyboard(keys) { keyboard.DeferTraps(true); }
    ~DeferredTraps() { keyboard.DeferTraps(false); }
    platform::Keyboard& keyboard;
};

}  // namespace

void MENUBUILD(Korvelin& k) {
    k.io.screen.Clear();
    MenuTable& table = k.menu;
    LoadMenuDefinition(table);
    FILTERNAMES(k);
    bool night = k.state.NightMode;
    table.barRow = 1;
    table.barColumn = 1;
    table.barIdleColour = night ? 0x40 : 0x70;
    table.barColour = night ? 0x04 : 0x70;
    table.hotColour = night ? 0x0C : 0x7F;
    table.selectedColour = night ? 0x40 : 0x07;
    table.disabledColour = night ? 0x00 : 0x78;
    table.closeOnExit = true;
    table.startingMenu = static_cast<int>(MenuId::File);
    table.beepOn = true;
    table.shadowCode = night ? 0 : 4;
    for (int m = 1; m <= MenuCount; ++m) table.menu[static_cast<std::size_t>(m)].titleHot = 1;
    table.menu[MenuIndex(MenuId::Filter)].titleHot = 5;
    WriteIdleBar(k);
    table.mouseEnabled = true;
    MOUSEX(k, 0, 0, 0, 0);
}

void FILTERNAMES(Korvelin& k) {
    // Without the file (start-up has already insisted on it) the built-in
    // texts stay; so do the positions a short file does not name. Start-up
    // refuses a faulty table; one edited since gives what it holds.
    FilterTable table = ReadFilterTable(k.io.files, AcquisitionFiles::FiltersChannel);
    Menu& filters = k.menu.menu[MenuIndex(MenuId::Filter)];
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        const FilterEntry& entry = table.entries[i];
        MenuItem& item = filters.item[i + 1];
        item.text = entry.name;
        filters.width = std::max(filters.width, static_cast<int>(entry.name.size()) + 2);
        if (entry.hasHot) item.hot = entry.hot;
    }
}

void MENUSTATE(Korvelin& k) {
    int level = k.files.FileState == FilesOpen::Nothing ? 1 : k.files.FileState == FilesOpen::DataFile ? 2 : 3;
    for (int m = 1; m <= MenuCount; ++m) {
        Menu& menu = k.menu.menu[static_cast<std::size_t>(m)];
        for (int i = 1; i <= menu.itemCount; ++i) {
            MenuItem& item = menu.item[static_cast<std::size_t>(i)];
            item.enabled = item.level <= level;
        }
    }
    if (k.state.FilterPositions == 6) {
        Menu& filters = k.menu.menu[MenuIndex(MenuId::Filter)];
        for (int i = 7; i <= 10; ++i) filters.item[static_cast<std::size_t>(i)].enabled = false;
    }
    std::string ms = formats::IntegerText(k.instrument.board.IntegrationMs);
    bool wholeSeconds = ms.size() >= 3 && ms.compare(ms.size() - 3, 3, "000") == 0;
    Menu& run = k.menu.menu[MenuIndex(MenuId::Run)];
    auto set = [&](int item, bool enabled) { run.item[static_cast<std::size_t>(item)].enabled = enabled; };
    switch (k.files.FileType) {
        case HeaderKind::None:
        case HeaderKind::SlowMode:
            if (!wholeSeconds) set(RunItem::RunOList, false);
            set(RunItem::RunSlowMode, wholeSeconds);
            set(RunItem::TestFastMode, true);
            set(RunItem::RunFastModeA, k.files.FileType == HeaderKind::None);
            set(RunItem::RunFastModeB, k.files.FileType == HeaderKind::None);
            break;
        case HeaderKind::FastMode:
            set(RunItem::RunOList, false);
            set(RunItem::RunSlowMode, false);
            set(RunItem::TestFastMode, true);
            set(RunItem::RunFastModeA, true);
            set(RunItem::RunFastModeB, true);
            break;
    }
}

void MENURUN(Korvelin& k, int& menu, int& item) {
    MENUSTATE(k);
    k.io.keyboard.EmptyTypeAhead();
    menu = k.menu.startingMenu;
    item = 0;
    {
        DeferredTraps deferred(k.io.keyboard);
        PULLMENU(k, k.menu, menu, item);
    }
    k.menu.startingMenu = menu;
    MOUSEX(k, 2, 0, 0, 0);
    WriteIdleBar(k);
    MOUSEX(k, 1, 0, 0, 0);
}

int ALTHELD(Korvelin& k) { return (k.io.keyboard.ShiftFlags() & platform::AltBit) ? 1 : 0; }

int BARCLICK(Korvelin& k) {
    std::array<int, 4> r = MOUSEX(k, 3, 0, 0, 0);
    return (r[1] == 1 && r[3] / 8 + 1 == 1) ? 1 : 0;
}

std::array<int, 4> MOUSEX(Korvelin& k, double function, double second, double third, double fourth) {
    auto round = [](double v) { return static_cast<int>(formats::RoundEven(v)); };
    return k.io.mouse.Call(round(function), round(second), round(third), round(fourth));
}

std::string FILTERLETTERS(Korvelin& k, int position) {
    if (position < 1 || position > 10) return {};
    std::string letters;
    for (char c : k.menu.menu[MenuIndex(MenuId::Filter)].item[static_cast<std::size_t>(position)].text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letters.push_back(c);
    }
    return letters;
}

int FILTERFIND(Korvelin& k, std::string_view text) {
    // Only the six positions every wheel has are searched.
    for (int position = 1; position <= 6; ++position) {
        const MenuItem& filter = k.menu.menu[MenuIndex(MenuId::Filter)].item[static_cast<std::size_t>(position)];
        if (filter.text.find(text) != std::string::npos) {
            return position;
        }
    }
    return 0;
}

void MenuBeep(Korvelin& k) {
    platform::TimedTone(k.io, 700, 0.2);
    platform::TimedTone(k.io, 880, 0.3);
}

}  // namespace korvelin
