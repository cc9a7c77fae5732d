/*
 * Prepares the table behind the menu bar and wraps the menu engine in the work needed around it.
 * MENUBUILD has to come first: it loads the definition, lays the filter names over it and sets
 * position and colours. MENURUN then refreshes the Enabled flags, hands the table to PULLMENU and
 * keeps the final menu as the next StartingMenu. This state lives in k.Menu, where the filter
 * lookups read the same item texts that FILTERNAMES replaces.
 */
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
    // Splits the attribute byte: bits 0-3 are the foreground, bit 7 adds 16 to it, bits 4-6 are
    // the background. 0x70 gives colours 0 and 7, 0x40 gives 0 and 4.
    int attr = k.Menu.BarIdleColour;
    k.Io.Screen.SetColour((attr & 0x0F) + ((attr & 0x80) ? 16 : 0), (attr >> 4) & 0x07);
    k.Io.Screen.Locate(k.Menu.BarRow, k.Menu.BarColumn, false);
    k.Io.Screen.Write(k.Menu.BarText);
}

// Keeps the key traps waiting while the menu engine runs, also when the
// run is left by an exception.
struct DeferredTraps {
    explicit DeferredTraps(platform::Keyboard& keys) : Keyboard(keys) { Keyboard.DeferTraps(true); }
    ~DeferredTraps() { Keyboard.DeferTraps(false); }
    platform::Keyboard& Keyboard;
};

}  // namespace

void MENUBUILD(Korvelin& k) {
    k.Io.Screen.Clear();
    MenuTable& table = k.Menu;
    LoadMenuDefinition(table);
    FILTERNAMES(k);
    bool night = k.State.NightMode;
    table.BarRow = 1;
    table.BarColumn = 1;
    table.BarIdleColour = night ? 0x40 : 0x70;
    table.BarColour = night ? 0x04 : 0x70;
    table.HotColour = night ? 0x0C : 0x7F;
    table.SelectedColour = night ? 0x40 : 0x07;
    table.DisabledColour = night ? 0x00 : 0x78;
    table.CloseOnExit = true;
    table.StartingMenu = static_cast<int>(MenuId::File);
    table.BeepOn = true;
    table.ShadowCode = night ? 0 : 4;
    // The loop writes TitleHot in the Filter menu too, so the 5 below has to come after it.
    for (int m = 1; m <= MenuCount; ++m) table.Menu[static_cast<std::size_t>(m)].TitleHot = 1;
    table.Menu[MenuIndex(MenuId::Filter)].TitleHot = 5;
    WriteIdleBar(k);
    table.MouseEnabled = true;
    MOUSEX(k, 0, 0, 0, 0);
}

void FILTERNAMES(Korvelin& k) {
    // Without the file (start-up has already insisted on it) the built-in
    // texts stay; so do the positions a short file does not name. Start-up
    // refuses a faulty table; one edited since gives what it holds.
    FilterTable table = ReadFilterTable(k.Io.Files, AcquisitionFiles::FiltersChannel);
    Menu& filters = k.Menu.Menu[MenuIndex(MenuId::Filter)];
    for (std::size_t i = 0; i < table.Entries.size(); ++i) {
        const FilterEntry& entry = table.Entries[i];
        MenuItem& item = filters.Item[i + 1];
        item.Text = entry.Name;
        // The width only grows: a name of 12 characters asks for at least 14, and shorter names
        // leave the width as it was.
        filters.Width = std::max(filters.Width, static_cast<int>(entry.Name.size()) + 2);
        if (entry.HasHot) item.Hot = entry.Hot;
    }
}

void MENUSTATE(Korvelin& k) {
    // This pass rewrites the Enabled flag of every counted item, so the special cases further down
    // must follow it or they would be lost.
    int level = k.Files.FileState == FilesOpen::Nothing ? 1 : k.Files.FileState == FilesOpen::DataFile ? 2 : 3;
    for (int m = 1; m <= MenuCount; ++m) {
        Menu& menu = k.Menu.Menu[static_cast<std::size_t>(m)];
        for (int i = 1; i <= menu.ItemCount; ++i) {
            MenuItem& item = menu.Item[static_cast<std::size_t>(i)];
            item.Enabled = item.Level <= level;
        }
    }
    if (k.State.FilterPositions == 6) {
        Menu& filters = k.Menu.Menu[MenuIndex(MenuId::Filter)];
        for (int i = 7; i <= 10; ++i) filters.Item[static_cast<std::size_t>(i)].Enabled = false;
    }
    std::string ms = formats::IntegerText(k.Instrument.Board.IntegrationMs);
    // True when the text ends in three zeros: 2000 passes, 1500 does not, and 0 fails because its
    // text is too short.
    bool wholeSeconds = ms.size() >= 3 && ms.compare(ms.size() - 3, 3, "000") == 0;
    Menu& run = k.Menu.Menu[MenuIndex(MenuId::Run)];
    auto set = [&](int item, bool enabled) { run.Item[static_cast<std::size_t>(item)].Enabled = enabled; };
    switch (k.Files.FileType) {
        case HeaderKind::None:
        case HeaderKind::SlowMode:
            // RunOList is only ever switched off here; with whole seconds it keeps the result of
            // the level test, while the other four flags are replaced.
            if (!wholeSeconds) set(RunItem::RunOList, false);
            set(RunItem::RunSlowMode, wholeSeconds);
            set(RunItem::TestFastMode, true);
            set(RunItem::RunFastModeA, k.Files.FileType == HeaderKind::None);
            set(RunItem::RunFastModeB, k.Files.FileType == HeaderKind::None);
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
    k.Io.Keyboard.EmptyTypeAhead();
    menu = k.Menu.StartingMenu;
    item = 0;
    {
        // The inner block ends the deferral as soon as the engine returns, before the pointer and
        // the bar are touched.
        DeferredTraps deferred(k.Io.Keyboard);
        PULLMENU(k, k.Menu, menu, item);
    }
    k.Menu.StartingMenu = menu;
    // Function 2 hides the mouse pointer and function 1 shows it again, so the bar is not written
    // underneath a visible pointer.
    MOUSEX(k, 2, 0, 0, 0);
    WriteIdleBar(k);
    MOUSEX(k, 1, 0, 0, 0);
}

int ALTHELD(Korvelin& k) { return (k.Io.Keyboard.ShiftFlags() & platform::AltBit) ? 1 : 0; }

int BARCLICK(Korvelin& k) {
    std::array<int, 4> r = MOUSEX(k, 3, 0, 0, 0);
    // r[1] is the button state and r[3] the vertical position in units of 8 per text row: 0 to 7
    // is row 1, 8 is already row 2. Only the left button alone counts.
    return (r[1] == 1 && r[3] / 8 + 1 == 1) ? 1 : 0;
}

std::array<int, 4> MOUSEX(Korvelin& k, double function, double second, double third, double fourth) {
    // Halves go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4.
    auto round = [](double v) { return static_cast<int>(formats::RoundEven(v)); };
    return k.Io.Mouse.Call(round(function), round(second), round(third), round(fourth));
}

std::string FILTERLETTERS(Korvelin& k, int position) {
    if (position < 1 || position > 10) return {};
    std::string letters;
    for (char c : k.Menu.Menu[MenuIndex(MenuId::Filter)].Item[static_cast<std::size_t>(position)].Text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letters.push_back(c);
    }
    return letters;
}

int FILTERFIND(Korvelin& k, std::string_view text) {
    // Only the six positions every wheel has are searched.
    for (int position = 1; position <= 6; ++position) {
        const MenuItem& filter = k.Menu.Menu[MenuIndex(MenuId::Filter)].Item[static_cast<std::size_t>(position)];
        // A case-sensitive search anywhere in the name; the lowest matching position wins, and an
        // empty text matches position 1.
        if (filter.Text.find(text) != std::string::npos) {
            return position;
        }
    }
    return 0;
}

void MenuBeep(Korvelin& k) {
    platform::TimedTone(k.Io, 700, 0.2);
    platform::TimedTone(k.Io, 880, 0.3);
}

}  // namespace korvelin
