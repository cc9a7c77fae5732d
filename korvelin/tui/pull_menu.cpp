#include "korvelin/tui/pull_menu.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <string>

#include "korvelin/tui/pulldown.h"
#include "korvelin/tui/window_primitives.h"
#include "platform/keyboard.h"
#include "platform/step.h"
#include "platform/text.h"

namespace korvelin {

namespace {

const std::string EscapeKey = "\x1b";
constexpr int MenuCount = 7;
// The engine waits for input at most this long between two passes.
constexpr double PassIdle = 0.05;

bool IsSeparator(const MenuItem& item) {
    std::size_t first = item.text.find_first_not_of(' ');
    return first != std::string::npos && item.text[first] == '~';
}

int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

class Engine {
public:
    Engine(Korvelin& k, MenuTable& t) : k(k), t(t) {}

    void Run(int& menuOut, int& itemOut) {
        Start(menuOut);
        // The first pass comes at once, so that a letter typed with Alt is
        // taken before anything that follows it.
        while (!Pass()) platform::Step(k.io, PassIdle);
        menuOut = resultMenu;
        itemOut = resultItem;
    }

private:
    Korvelin& k;
    MenuTable& t;
    int cm = 1, ci = 0, pm = 0, pi = 0;
    bool open = false;
    int press = 0;
    int column = 0, row = 0;
    int entryButtons = 0;
    std::array<int, MenuCount + 1> titleColumn{}, titleSpan{};
    int titles = 0;
    std::string key;
    SaveStack stack;
    int top = 0, left = 0, bottom = 0, right = 0;
    int resultMenu = 1, resultItem = 0;
    std::uint64_t keysAtPass = 0, buttonsAtPass = 0;   // input seen when the pass began

    Menu& Current() { return t.menu[static_cast<std::size_t>(cm)]; }
    int Count() { return Current().itemCount; }
    MenuItem& Item(int i) { return Current().item[static_cast<std::size_t>(i)]; }
    bool InRange(int i) { return i >= 1 && i <= Count(); }

    std::array<int, 4> Mouse(int function, int second = 0) {
        int a = function, b = second, c = 0, d = 0;
        MOUSE(k, a, b, c, d, t.mouseEnabled ? 1 : 0);
        return {a, b, c, d};
    }
    void Hide() { Mouse(2); }
    void Show() { Mouse(1); }
    // Waits until no button is down, so the press just served is not taken
    // again. A terminal can lose a release (the window loses the focus, a
    // drag ends outside it), so a key or any press or release since this
    // pass began to read its input ends the wait too. The step goes on
    // all the while.
    void WaitNoButton() {
        while (Mouse(3)[1] != 0) {
            if (k.io.keyboard.Activity() != keysAtPass || k.io.mouse.ButtonEvents() != buttonsAtPass) return;
            platform::Step(k.io, PassIdle);
        }
    }
    int HotOn(int colour) { return 16 * (colour / 16) + t.hotColour % 16; }
    int ItemColour(int i) { return Item(i).enabled ? t.barColour : t.disabledColour; }
    bool OnItemRow(int c, int r) {
        return open && r >= t.barRow + 2 && r <= t.barRow + Count() + 1 && c >= left && c <= right;
    }

    void Start(int startingMenu) {
        std::array<int, 4> state = Mouse(3);
        entryButtons = state[1];
        column = state[2] / 8 + 1;
        row = state[3] / 8 + 1;
        Mouse(5, 0);
        Mouse(6, 0);
        Mouse(6, 1);
        Hide();
        VIDTYPE(k);
        PRINTAT(k, t.barText, t.barRow, t.barColumn, t.barColour);
        FindTitles();
        PadItems();
        cm = (startingMenu >= 1 && startingMenu <= MenuCount) ? startingMenu : 1;
        if (entryButtons == 0) {
            S1();
            S2(true);
        }
        Show();
    }

    void FindTitles() {
        const std::string& text = t.barText;
        for (std::size_t i = 1; i < text.size() && titles < MenuCount; ++i) {
            if (text[i - 1] != ' ' || text[i] == ' ') continue;
            std::size_t end = text.find(' ', i);
            if (end == std::string::npos) end = text.size();
            ++titles;
            titleColumn[static_cast<std::size_t>(titles)] = static_cast<int>(i) + t.barColumn;
            titleSpan[static_cast<std::size_t>(titles)] = static_cast<int>(end - i) + 2;
        }
    }

    void PadItems() {
        for (int m = 1; m <= MenuCount; ++m) {
            Menu& menu = t.menu[static_cast<std::size_t>(m)];
            for (int i = 1; i <= menu.itemCount; ++i) {
                MenuItem& item = menu.item[static_cast<std::size_t>(i)];
                item.text = platform::PadRight(" " + platform::Trim(item.text), static_cast<std::size_t>(menu.width));
                if (IsSeparator(item)) {
                    item.hot = 0;
                    item.check = 0;
                    item.enabled = 1;
                }
            }
        }
    }

    // One pass of the engine; true when it has ended.
    bool Pass() {
        keysAtPass = k.io.keyboard.Activity();
        buttonsAtPass = k.io.mouse.ButtonEvents();
        k.io.keyboard.ClearShiftFlags();
        key = k.io.keyboard.ReadKey();
        int releases = Mouse(6, 0)[1];
        int buttons;
        int pressColumn = column, pressRow = row;
        if (entryButtons != 0) {
            buttons = entryButtons;
        } else {
            std::array<int, 4> state = Mouse(3);
            buttons = state[1];
            column = state[2] / 8 + 1;
            row = state[3] / 8 + 1;
            pressColumn = column;
            pressRow = row;
            // A press released again before this pass could see the button
            // down counts as a pass with the button down where it was pressed.
            std::array<int, 4> presses = Mouse(5, 0);
            if (!(buttons & 1) && presses[1] > 0) {
                buttons = 1;
                pressColumn = presses[2] / 8 + 1;
                pressRow = presses[3] / 8 + 1;
            }
            if (key.empty() && releases == 0 && buttons == 0) return false;
        }
        entryButtons = 0;

        if (buttons == 1) {
            if (pressRow == t.barRow) {
                for (int title = 1; title <= titles; ++title) {
                    int first = titleColumn[static_cast<std::size_t>(title)] - 1;
                    int last = first + titleSpan[static_cast<std::size_t>(title)] - 1;
                    if (pressColumn < first || pressColumn > last) continue;
                    pm = cm;
                    cm = title;
                    if (!open) {
                        press = 1;
                        open = true;
                        S1();
                        S2(false);
                        S4();
                        S6();
                    } else if (cm != pm) {
                        press = 1;
                        S1();
                        S4();
                        S6();
                    } else {
                        if (ci > 0 && Count() > 0) S7();
                        ci = 0;
                    }
                }
            } else if (OnItemRow(pressColumn, pressRow)) {
                pi = ci;
                ci = pressRow - t.barRow - 1;
                if (ci != pi) S5();
            } else if (pressRow != t.barRow + 1 && open && releases > 0) {
                S8();
                key = EscapeKey;
                return End();
            }
        }
        if (buttons == 2) {
            key = EscapeKey;
            S8();
            return End();
        }

        if (releases == 0) releases = Mouse(6, 0)[1];
        if (releases > 0) {
            press *= 2;
            bool onBar = row == t.barRow;
            bool onItem = OnItemRow(column, row);
            if (onItem) {
                // The item under the release is the one chosen, also when the
                // pointer moved on since the last pass saw the button down.
                int under = row - t.barRow - 1;
                if (under != ci) {
                    pi = ci;
                    ci = under;
                    S5();
                }
            }
            if (press == 2) {
                if (onBar && open) {
                    ci = 1;
                    S2(false);
                    if (Count() == 0) return End();
                    S5();
                } else if (onItem) {
                    if (S9()) return true;
                } else if (open) {
                    S10();
                    return End();
                }
            } else {
                if (onBar && open) {
                    open = false;
                    press = 0;
                    Hide();
                    WINCLOSE(k, stack);
                    Show();
                    key = EscapeKey;
                    return End();
                } else if (onItem) {
                    if (S9()) return true;
                } else if (open) {
                    S10();
                    return End();
                }
            }
            WaitNoButton();
        }

        return Key();
    }

    bool Key() {
        if (key == "\r") {
            if (open && Count() > 0 && InRange(ci) && !Item(ci).enabled) {
                S8();
                return false;
            }
            if (open || Count() == 0) return End();
            S4();
            open = true;
            ci = 1;
            S2(false);
            S5();
            return false;
        }
        bool extended = key.size() == 2 && key[0] == '\0';
        int scan = extended ? static_cast<unsigned char>(key[1]) : 0;
        if (extended && (scan == platform::Scan::Right || scan == platform::Scan::Left)) {
            pm = cm;
            cm += scan == platform::Scan::Right ? 1 : -1;
            S1();
            if (!open) {
                S2(true);
            } else {
                ci = 1;
                if (Count() > 0) {
                    S4();
                    S5();
                } else {
                    WINCLOSE(k, stack);
                }
            }
            return false;
        }
        if (extended && open && (scan == platform::Scan::Up || scan == platform::Scan::Down)) {
            if (Count() > 0) {
                int step = scan == platform::Scan::Up ? -1 : 1;
                pi = ci;
                ci += step;
                if (InRange(ci) && IsSeparator(Item(ci))) ci += step;
                S5();
            }
            return false;
        }
        if (key == EscapeKey) {
            if (open) {
                open = false;
                Hide();
                WINCLOSE(k, stack);
                Show();
                S1();
                S8();
            }
            return End();
        }
        if (key.empty()) return false;
        if (extended) {
            S8();
            return false;
        }
        int wanted = Lower(key[0]);
        if (!open) {
            for (int title = 1; title <= titles; ++title) {
                std::size_t at = static_cast<std::size_t>(titleColumn[static_cast<std::size_t>(title)] - t.barColumn +
                                                          t.menu[static_cast<std::size_t>(title)].titleHot - 1);
                if (at >= t.barText.size() || Lower(t.barText[at]) != wanted) continue;
                pm = cm;
                cm = title;
                ci = 1;
                if (Count() > 0) S4();
                open = true;
                S2(false);
                S1();
                if (Count() == 0) return End();
                S5();
                return false;
            }
            S8();
            return false;
        }
        for (int i = 1; i <= Count(); ++i) {
            MenuItem& item = Item(i);
            std::size_t at = static_cast<std::size_t>(item.hot);
            if (!item.enabled || item.hot <= 0 || at >= item.text.size()) continue;
            if (Lower(item.text[at]) != wanted) continue;
            pi = ci;
            ci = i;
            S5();
            return End();
        }
        S8();
        return false;
    }

    // S1: the bar selection.
    void S1() {
        Hide();
        if (cm < 1) cm = MenuCount;
        if (cm > MenuCount) cm = 1;
        if (pm != 0) WriteTitle(pm, t.barColour);
        WriteTitle(cm, t.selectedColour);
        Show();
    }

    void WriteTitle(int menu, int colour) {
        if (menu < 1 || menu > titles) return;
        int column = titleColumn[static_cast<std::size_t>(menu)] - 1;
        std::size_t from = static_cast<std::size_t>(column - t.barColumn);
        if (from >= t.barText.size()) return;
        PRINTAT(k, t.barText.substr(from, static_cast<std::size_t>(titleSpan[static_cast<std::size_t>(menu)])),
                t.barRow, column, colour);
    }

    // S2: the bar hot letters, emphasised in the keyboard form.
    void S2(bool keyboardForm) {
        Hide();
        int normal = keyboardForm ? HotOn(t.barColour) : t.barColour;
        int selected = keyboardForm ? HotOn(t.selectedColour) : t.selectedColour;
        for (int title = 1; title <= titles; ++title) {
            int column = titleColumn[static_cast<std::size_t>(title)] + t.menu[static_cast<std::size_t>(title)].titleHot - 1;
            k.io.screen.PutAttr(t.barRow, column, static_cast<std::uint8_t>(title == cm ? selected : normal));
        }
        Show();
    }

    void DrawItem(int i, int colour) {
        MenuItem& item = Item(i);
        if (IsSeparator(item)) {
            std::string line = std::string(1, '\xC3') +
                               std::string(static_cast<std::size_t>(Current().width), '\xC4') + '\xB4';
            PRINTAT(k, line, top + i, left, t.barColour);
            return;
        }
        std::string text = item.text;
        if (item.check > 0 && !text.empty()) text[0] = '\x07';
        PRINTAT(k, text, top + i, left + 1, colour);
    }

    // S4: open the current menu's pull-down in place of the one shown.
    void S4() {
        Hide();
        WINCLOSE(k, stack);
        top = t.barRow + 1;
        left = titleColumn[static_cast<std::size_t>(cm)] - 1;
        bottom = top + Count() + 1;
        right = left + Current().width + 1;
        if (Count() > 0) {
            WINOPEN(k, "", 0, top, left, bottom, right, t.barColour, 2, t.shadowCode, 0, stack);
            for (int i = 1; i <= Count(); ++i) DrawItem(i, ItemColour(i));
        }
        pi = 1;
        Show();
    }

    // S5: move the highlight to the current item.
    void S5() {
        Hide();
        if (ci > Count()) ci = 1;
        if (ci < 1) ci = Count();
        if (InRange(pi) && !IsSeparator(Item(pi))) DrawItem(pi, ItemColour(pi));
        if (InRange(ci) && !IsSeparator(Item(ci))) DrawItem(ci, t.selectedColour);
        S6();
        Show();
    }

    // S6: the pull-down's hot letters; disabled items show none.
    void S6() {
        Hide();
        for (int i = 1; i <= Count(); ++i) {
            MenuItem& item = Item(i);
            if (!item.enabled || item.hot == 0) continue;
            int attr = HotOn(i == ci ? t.selectedColour : t.barColour);
            k.io.screen.PutAttr(top + i, left + 1 + item.hot, static_cast<std::uint8_t>(attr));
        }
        Show();
    }

    // S7: no item highlighted.
    void S7() {
        Hide();
        if (InRange(ci)) DrawItem(ci, ItemColour(ci));
        pi = 1;
        ci = 0;
        S6();
        Show();
    }

    void S8() {
        if (t.beepOn) MenuBeep(k);
    }

    // S9: a release on an item chooses it when it is enabled.
    bool S9() {
        if (InRange(ci) && Item(ci).enabled) return End();
        press = 2;
        S8();
        return false;
    }

    // S10: cancel.
    void S10() {
        press = 0;
        Hide();
        WINCLOSE(k, stack);
        Show();
        open = false;
        S8();
        key = EscapeKey;
    }

    bool End() {
        Hide();
        resultMenu = cm;
        int out = ci;
        if (!InRange(ci) || key == EscapeKey || IsSeparator(Item(ci))) out = 0;
        if (out > 0) {
            MenuItem& chosen = Item(out);
            if (chosen.check == -2) {
                for (int i = 1; i <= Count(); ++i) {
                    if (i != out && Item(i).check > 0) Item(i).check = -Item(i).check;
                }
            }
            if (chosen.check != 2) chosen.check = -chosen.check;
        }
        resultItem = out;
        if (t.closeOnExit) WINCLOSE(k, stack);
        stack = SaveStack{};
        Show();
        Mouse(6, 0);
        Mouse(6, 1);
        for (int m = 1; m <= MenuCount; ++m) {
            Menu& menu = t.menu[static_cast<std::size_t>(m)];
            for (int i = 1; i <= menu.itemCount; ++i) {
                MenuItem& item = menu.item[static_cast<std::size_t>(i)];
                item.text = platform::Trim(item.text);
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
