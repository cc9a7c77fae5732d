#include "korvelin/tui/pull_menu.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <string>

#include "korvelin/tui/pulldown.h"
#include "korvelin/tui/window_primitives.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/step.h"
#include "formats/text.h"

namespace korvelin {

namespace {

const std::string EscapeKey = "\x1b";
// The engine waits for input at most this long between two passes.
constexpr double PassIdle = 0.05;

bool IsSeparator(const MenuItem& item) {
    std::size_t first = item.Text.find_first_not_of(' ');
    return first != std::string::npos && item.Text[first] == '~';
}

int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

class Engine {
public:
    Engine(Korvelin& korvelin, MenuTable& menuTable) : k(korvelin), table(menuTable) {}

    void Run(int& menuOut, int& itemOut) {
        Start(menuOut);
        // The first pass comes at once, so that a letter typed with Alt is
        // taken before anything that follows it.
        while (!Pass()) platform::Step(k.Io, PassIdle);
        menuOut = resultMenu;
        itemOut = resultItem;
    }

private:
    Korvelin& k;
    MenuTable& table;
    // The menu and item highlighted now and the ones highlighted before
    // (0: none), so that a move redraws only the two.
    int currentMenu = 1, currentItem = 0, previousMenu = 0, previousItem = 0;
    bool open = false;   // a pull-down is shown
    // A press on the bar that opened or changed the pull-down, followed
    // through its releases: the first release is that same press's own.
    enum class BarPress { None, Held, Released, Spent };
    BarPress barPress = BarPress::None;
    int pointerColumn = 0, pointerRow = 0;   // where the pointer was last seen
    int entryButtons = 0;
    std::array<int, MenuCount + 1> titleColumn{}, titleSpan{};
    int titles = 0;
    std::string key;
    SaveStack stack;
    int top = 0, left = 0, bottom = 0, right = 0;
    int resultMenu = 1, resultItem = 0;
    std::uint64_t keysAtPass = 0, buttonsAtPass = 0;   // input seen when the pass began

    Menu& Current() { return table.Menu[static_cast<std::size_t>(currentMenu)]; }
    int Count() { return Current().ItemCount; }
    MenuItem& Item(int i) { return Current().Item[static_cast<std::size_t>(i)]; }
    bool InRange(int i) { return i >= 1 && i <= Count(); }

    // The driver's answer, as cells; the pixel positions are of an 8 x 8 grid.
    struct Pointer {
        int Value = 0;   // the buttons down (bit 0 left, bit 1 right), or a count of presses or releases
        int Column = 0, Row = 0;
    };
    Pointer Mouse(platform::MouseFunction function, platform::MouseButton button = platform::MouseButton::Left) {
        std::array<int, 4> values{static_cast<int>(function), static_cast<int>(button), 0, 0};
        MOUSE(k, values[0], values[1], values[2], values[3], table.MouseEnabled ? 1 : 0);
        return {values[1], values[2] / 8 + 1, values[3] / 8 + 1};
    }
    void Hide() { Mouse(platform::MouseFunction::Hide); }
    void Show() { Mouse(platform::MouseFunction::Show); }
    // The buttons down now and where the pointer is.
    Pointer Status() { return Mouse(platform::MouseFunction::Status); }
    // The presses or releases of a button since the last call, and where
    // the last one was; the call clears the count.
    Pointer TakePresses(platform::MouseButton button) { return Mouse(platform::MouseFunction::Presses, button); }
    Pointer TakeReleases(platform::MouseButton button) { return Mouse(platform::MouseFunction::Releases, button); }
    // Forgets the presses and releases seen so far.
    void ForgetClicks() {
        TakePresses(platform::MouseButton::Left);
        TakeReleases(platform::MouseButton::Left);
        TakeReleases(platform::MouseButton::Right);
    }
    // The next state of a press on the bar at a release.
    static BarPress AfterRelease(BarPress press) {
        switch (press) {
            case BarPress::None: return BarPress::None;
            case BarPress::Held: return BarPress::Released;
            default: return BarPress::Spent;
        }
    }
    // Waits until no button is down, so the press just served is not taken
    // again. A terminal can lose a release (the window loses the focus, a
    // drag ends outside it), so a key or any press or release since this
    // pass began to read its input ends the wait too. The step goes on
    // all the while.
    void WaitNoButton() {
        while (Status().Value != 0) {
            if (k.Io.Keyboard.Activity() != keysAtPass || k.Io.Mouse.ButtonEvents() != buttonsAtPass) return;
            platform::Step(k.Io, PassIdle);
        }
    }
    int HotOn(int colour) { return 16 * (colour / 16) + table.HotColour % 16; }
    int ItemColour(int i) { return Item(i).Enabled ? table.BarColour : table.DisabledColour; }
    bool OnItemRow(int atColumn, int atRow) {
        return open && atRow >= table.BarRow + 2 && atRow <= table.BarRow + Count() + 1 && atColumn >= left &&
               atColumn <= right;
    }

    void Start(int startingMenu) {
        Pointer state = Status();
        entryButtons = state.Value;
        pointerColumn = state.Column;
        pointerRow = state.Row;
        ForgetClicks();
        Hide();
        VIDTYPE(k);
        PRINTAT(k, table.BarText, table.BarRow, table.BarColumn, table.BarColour);
        FindTitles();
        PadItems();
        currentMenu = (startingMenu >= 1 && startingMenu <= MenuCount) ? startingMenu : 1;
        if (entryButtons == 0) {
            ShowBarSelection();
            ShowBarHotLetters(true);
        }
        Show();
    }

    void FindTitles() {
        const std::string& text = table.BarText;
        for (std::size_t i = 1; i < text.size() && titles < MenuCount; ++i) {
            if (text[i - 1] != ' ' || text[i] == ' ') continue;
            std::size_t end = text.find(' ', i);
            if (end == std::string::npos) end = text.size();
            ++titles;
            titleColumn[static_cast<std::size_t>(titles)] = static_cast<int>(i) + table.BarColumn;
            titleSpan[static_cast<std::size_t>(titles)] = static_cast<int>(end - i) + 2;
        }
    }

    void PadItems() {
        for (int m = 1; m <= MenuCount; ++m) {
            Menu& menu = table.Menu[static_cast<std::size_t>(m)];
            for (int i = 1; i <= menu.ItemCount; ++i) {
                MenuItem& item = menu.Item[static_cast<std::size_t>(i)];
                item.Text = formats::PadRight(" " + formats::Trim(item.Text), static_cast<std::size_t>(menu.Width));
                if (IsSeparator(item)) {
                    item.Hot = 0;
                    item.Check = 0;
                    item.Enabled = true;
                }
            }
        }
    }

    // One pass of the engine; true when it has ended.
    bool Pass() {
        keysAtPass = k.Io.Keyboard.Activity();
        buttonsAtPass = k.Io.Mouse.ButtonEvents();
        k.Io.Keyboard.ClearShiftFlags();
        key = k.Io.Keyboard.ReadKey();
        int releases = TakeReleases(platform::MouseButton::Left).Value;
        int buttons;
        int pressColumn = pointerColumn, pressRow = pointerRow;
        if (entryButtons != 0) {
            buttons = entryButtons;
        } else {
            Pointer state = Status();
            buttons = state.Value;
            pointerColumn = state.Column;
            pointerRow = state.Row;
            pressColumn = pointerColumn;
            pressRow = pointerRow;
            // A press released again before this pass could see the button
            // down counts as a pass with the button down where it was pressed.
            Pointer presses = TakePresses(platform::MouseButton::Left);
            if (!(buttons & 1) && presses.Value > 0) {
                buttons = 1;
                pressColumn = presses.Column;
                pressRow = presses.Row;
            }
            if (key.empty() && releases == 0 && buttons == 0) return false;
        }
        entryButtons = 0;

        if (buttons == 1) {
            if (pressRow == table.BarRow) {
                for (int title = 1; title <= titles; ++title) {
                    int first = titleColumn[static_cast<std::size_t>(title)] - 1;
                    int last = first + titleSpan[static_cast<std::size_t>(title)] - 1;
                    if (pressColumn < first || pressColumn > last) continue;
                    previousMenu = currentMenu;
                    currentMenu = title;
                    if (!open) {
                        barPress = BarPress::Held;
                        open = true;
                        ShowBarSelection();
                        ShowBarHotLetters(false);
                        OpenPullDown();
                        ShowItemHotLetters();
                    } else if (currentMenu != previousMenu) {
                        barPress = BarPress::Held;
                        ShowBarSelection();
                        OpenPullDown();
                        ShowItemHotLetters();
                    } else {
                        if (currentItem > 0 && Count() > 0) ClearHighlight();
                        currentItem = 0;
                    }
                }
            } else if (OnItemRow(pressColumn, pressRow)) {
                previousItem = currentItem;
                currentItem = pressRow - table.BarRow - 1;
                if (currentItem != previousItem) MoveHighlight();
            } else if (pressRow != table.BarRow + 1 && open && releases > 0) {
                Refuse();
                key = EscapeKey;
                return End();
            }
        }
        if (buttons == 2) {
            key = EscapeKey;
            Refuse();
            return End();
        }

        if (releases == 0) releases = TakeReleases(platform::MouseButton::Left).Value;
        if (releases > 0) {
            barPress = AfterRelease(barPress);
            bool onBar = pointerRow == table.BarRow;
            bool onItem = OnItemRow(pointerColumn, pointerRow);
            if (onItem) {
                // The item under the release is the one chosen, also when the
                // pointer moved on since the last pass saw the button down.
                int under = pointerRow - table.BarRow - 1;
                if (under != currentItem) {
                    previousItem = currentItem;
                    currentItem = under;
                    MoveHighlight();
                }
            }
            if (barPress == BarPress::Released) {
                if (onBar && open) {
                    currentItem = 1;
                    ShowBarHotLetters(false);
                    if (Count() == 0) return End();
                    MoveHighlight();
                } else if (onItem) {
                    if (ChooseOnRelease()) return true;
                } else if (open) {
                    Cancel();
                    return End();
                }
            } else {
                if (onBar && open) {
                    open = false;
                    barPress = BarPress::None;
                    Hide();
                    WINCLOSE(k, stack);
                    Show();
                    key = EscapeKey;
                    return End();
                } else if (onItem) {
                    if (ChooseOnRelease()) return true;
                } else if (open) {
                    Cancel();
                    return End();
                }
            }
            WaitNoButton();
        }

        return Key();
    }

    bool Key() {
        if (key == "\r") {
            if (open && Count() > 0 && InRange(currentItem) && !Item(currentItem).Enabled) {
                Refuse();
                return false;
            }
            if (open || Count() == 0) return End();
            OpenPullDown();
            open = true;
            currentItem = 1;
            ShowBarHotLetters(false);
            MoveHighlight();
            return false;
        }
        bool extended = key.size() == 2 && key[0] == '\0';
        int scan = extended ? static_cast<unsigned char>(key[1]) : 0;
        if (extended && (scan == platform::Scan::Right || scan == platform::Scan::Left)) {
            previousMenu = currentMenu;
            currentMenu += scan == platform::Scan::Right ? 1 : -1;
            ShowBarSelection();
            if (!open) {
                ShowBarHotLetters(true);
            } else {
                currentItem = 1;
                if (Count() > 0) {
                    OpenPullDown();
                    MoveHighlight();
                } else {
                    WINCLOSE(k, stack);
                }
            }
            return false;
        }
        if (extended && open && (scan == platform::Scan::Up || scan == platform::Scan::Down)) {
            if (Count() > 0) {
                int step = scan == platform::Scan::Up ? -1 : 1;
                previousItem = currentItem;
                currentItem += step;
                if (InRange(currentItem) && IsSeparator(Item(currentItem))) currentItem += step;
                MoveHighlight();
            }
            return false;
        }
        if (key == EscapeKey) {
            if (open) {
                open = false;
                Hide();
                WINCLOSE(k, stack);
                Show();
                ShowBarSelection();
                Refuse();
            }
            return End();
        }
        if (key.empty()) return false;
        if (extended) {
            Refuse();
            return false;
        }
        int wanted = Lower(key[0]);
        if (!open) {
            for (int title = 1; title <= titles; ++title) {
                const std::size_t slot = static_cast<std::size_t>(title);
                std::size_t at = static_cast<std::size_t>(titleColumn[slot] - table.BarColumn +
                                                          table.Menu[slot].TitleHot - 1);
                if (at >= table.BarText.size() || Lower(table.BarText[at]) != wanted) continue;
                previousMenu = currentMenu;
                currentMenu = title;
                currentItem = 1;
                if (Count() > 0) OpenPullDown();
                open = true;
                ShowBarHotLetters(false);
                ShowBarSelection();
                if (Count() == 0) return End();
                MoveHighlight();
                return false;
            }
            Refuse();
            return false;
        }
        for (int i = 1; i <= Count(); ++i) {
            MenuItem& item = Item(i);
            std::size_t at = static_cast<std::size_t>(item.Hot);
            if (!item.Enabled || item.Hot <= 0 || at >= item.Text.size()) continue;
            if (Lower(item.Text[at]) != wanted) continue;
            previousItem = currentItem;
            currentItem = i;
            MoveHighlight();
            return End();
        }
        Refuse();
        return false;
    }

    // The bar: the current menu's title selected, the previous one plain.
    void ShowBarSelection() {
        Hide();
        if (currentMenu < 1) currentMenu = MenuCount;
        if (currentMenu > MenuCount) currentMenu = 1;
        if (previousMenu != 0) WriteTitle(previousMenu, table.BarColour);
        WriteTitle(currentMenu, table.SelectedColour);
        Show();
    }

    void WriteTitle(int menu, int colour) {
        if (menu < 1 || menu > titles) return;
        int column = titleColumn[static_cast<std::size_t>(menu)] - 1;
        std::size_t from = static_cast<std::size_t>(column - table.BarColumn);
        if (from >= table.BarText.size()) return;
        PRINTAT(k, table.BarText.substr(from, static_cast<std::size_t>(titleSpan[static_cast<std::size_t>(menu)])),
                table.BarRow, column, colour);
    }

    // The bar's hot letters, emphasised in the keyboard form.
    void ShowBarHotLetters(bool keyboardForm) {
        Hide();
        int normal = keyboardForm ? HotOn(table.BarColour) : table.BarColour;
        int selected = keyboardForm ? HotOn(table.SelectedColour) : table.SelectedColour;
        for (int title = 1; title <= titles; ++title) {
            const std::size_t slot = static_cast<std::size_t>(title);
            int column = titleColumn[slot] + table.Menu[slot].TitleHot - 1;
            auto attr = static_cast<std::uint8_t>(title == currentMenu ? selected : normal);
            k.Io.Screen.PutAttr(table.BarRow, column, attr);
        }
        Show();
    }

    void DrawItem(int i, int colour) {
        MenuItem& item = Item(i);
        if (IsSeparator(item)) {
            std::string line = std::string(1, '\xC3') +
                               std::string(static_cast<std::size_t>(Current().Width), '\xC4') + '\xB4';
            PRINTAT(k, line, top + i, left, table.BarColour);
            return;
        }
        std::string text = item.Text;
        if (item.Check > 0 && !text.empty()) text[0] = '\x07';
        PRINTAT(k, text, top + i, left + 1, colour);
    }

    // Opens the current menu's pull-down in place of the one shown.
    void OpenPullDown() {
        Hide();
        WINCLOSE(k, stack);
        top = table.BarRow + 1;
        left = titleColumn[static_cast<std::size_t>(currentMenu)] - 1;
        bottom = top + Count() + 1;
        right = left + Current().Width + 1;
        if (Count() > 0) {
            WINOPEN(k, "", 0, top, left, bottom, right, table.BarColour, 2, table.ShadowCode, 0, stack);
            for (int i = 1; i <= Count(); ++i) DrawItem(i, ItemColour(i));
        }
        previousItem = 1;
        Show();
    }

    // Moves the highlight from the previous item to the current one.
    void MoveHighlight() {
        Hide();
        if (currentItem > Count()) currentItem = 1;
        if (currentItem < 1) currentItem = Count();
        if (InRange(previousItem) && !IsSeparator(Item(previousItem))) {
            DrawItem(previousItem, ItemColour(previousItem));
        }
        if (InRange(currentItem) && !IsSeparator(Item(currentItem))) DrawItem(currentItem, table.SelectedColour);
        ShowItemHotLetters();
        Show();
    }

    // The pull-down's hot letters; disabled items show none.
    void ShowItemHotLetters() {
        Hide();
        for (int i = 1; i <= Count(); ++i) {
            MenuItem& item = Item(i);
            if (!item.Enabled || item.Hot == 0) continue;
            int attr = HotOn(i == currentItem ? table.SelectedColour : table.BarColour);
            k.Io.Screen.PutAttr(top + i, left + 1 + item.Hot, static_cast<std::uint8_t>(attr));
        }
        Show();
    }

    // No item highlighted.
    void ClearHighlight() {
        Hide();
        if (InRange(currentItem)) DrawItem(currentItem, ItemColour(currentItem));
        previousItem = 1;
        currentItem = 0;
        ShowItemHotLetters();
        Show();
    }

    // A refused action: the beep, when the table asks for it.
    void Refuse() {
        if (table.BeepOn) MenuBeep(k);
    }

    // A release on an item chooses it when it is enabled.
    bool ChooseOnRelease() {
        if (InRange(currentItem) && Item(currentItem).Enabled) return End();
        barPress = BarPress::Released;
        Refuse();
        return false;
    }

    // Cancelled: the pull-down closes and the run ends with no item.
    void Cancel() {
        barPress = BarPress::None;
        Hide();
        WINCLOSE(k, stack);
        Show();
        open = false;
        Refuse();
        key = EscapeKey;
    }

    bool End() {
        Hide();
        resultMenu = currentMenu;
        int out = currentItem;
        if (!InRange(currentItem) || key == EscapeKey || IsSeparator(Item(currentItem))) out = 0;
        // A ticked item chosen turns unticked and back; a plain one stays.
        if (out > 0) Item(out).Check = -Item(out).Check;
        resultItem = out;
        if (table.CloseOnExit) WINCLOSE(k, stack);
        stack = SaveStack{};
        Show();
        TakeReleases(platform::MouseButton::Left);
        TakeReleases(platform::MouseButton::Right);
        for (int m = 1; m <= MenuCount; ++m) {
            Menu& menu = table.Menu[static_cast<std::size_t>(m)];
            for (int i = 1; i <= menu.ItemCount; ++i) {
                MenuItem& item = menu.Item[static_cast<std::size_t>(i)];
                item.Text = formats::Trim(item.Text);
            }
        }
        WaitNoButton();
        return true;
    }
};

}  // namespace

void PULLMENU(Korvelin& k, MenuTable& table, int& menu, int& item) {
    Engine engine(k, table);
    engine.Run(menu, item);
}

}  // namespace korvelin
