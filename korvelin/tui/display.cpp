/*
 * Draws framed text windows on a character screen and keeps the edges, colours and cursor of each
 * in one of ten slots. WOPEN claims a slot and returns its number; WLOCATE then sets that window's
 * cursor, and WPRINT and WPRINTHI write there and move it on. A slot is free while its Left is -1.
 * WCLEAR blanks the screen and frees them all, so windows must be opened again before anything
 * more can be printed. Slots hold screen positions, while WLOCATE takes offsets from the window's
 * corner.
 */
#include "korvelin/tui/display.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "formats/text.h"

namespace korvelin {

namespace {

constexpr std::uint8_t FrameTopLeft = 0xC9, FrameTopRight = 0xBB, FrameBottomLeft = 0xC8,
                       FrameBottomRight = 0xBC, FrameHorizontal = 0xCD, FrameVertical = 0xBA;
constexpr char TitleLeft = static_cast<char>(0xB5);
constexpr char TitleRight = static_cast<char>(0xC6);

bool Night(const Korvelin& k) { return k.State.NightMode; }

// A window number that names an open slot; writes to anything else (window 0
// from a refused open, or a slot freed by WCLEAR) are dropped.
WindowSlot* OpenSlot(Korvelin& k, int window) {
    if (window < 1 || window > 10) return nullptr;
    WindowSlot& slot = k.Windows.Slot[window];
    return slot.Left == -1 ? nullptr : &slot;
}

void FrameColours(Korvelin& k, int background) {
    if (Night(k)) {
        k.Io.Screen.SetColour(4, 0);
    } else {
        k.Io.Screen.SetColour(7, background);
    }
}

void Print(Korvelin& k, int window, std::string_view text, bool bright) {
    WindowSlot* w = OpenSlot(k, window);
    if (!w) return;
    platform::Screen& screen = k.Io.Screen;
    // Adding 8 gives the bright form of a colour, 7 to 15 and 4 to 12, the same pairs WOPEN uses
    // for titles.
    screen.SetColour(bright ? w->Foreground + 8 : w->Foreground, w->Background);
    int c = w->CursorColumn;
    int n = static_cast<int>(text.size());
    if (c + n < w->Right) {
        screen.Locate(w->CursorRow, c, false);
        screen.Write(text);
        w->CursorColumn = c + n;
        return;
    }
    // Clipped at the right frame: the head that fits, then the text's last
    // character on the last interior column, so the end of a field stays
    // readable and the cursor never reaches the frame.
    if (n == 0) return;
    // With the cursor on 50 and the frame on 55, ABCDEFGH has a head of 4: ABCD goes on 50 to 53
    // and H on 54. A text that fits exactly comes out whole.
    int head = std::max(w->Right - c - 1, 0);
    if (head > 0) {
        screen.Locate(w->CursorRow, c, false);
        screen.Write(text.substr(0, static_cast<std::size_t>(head)));
    }
    screen.Locate(w->CursorRow, w->Right - 1, false);
    screen.Write(text.substr(text.size() - 1));
    w->CursorColumn = w->Right - 1;
}

}  // namespace

void WCLEAR(Korvelin& k) {
    ++k.Windows.Clears;
    k.Io.Screen.Clear();
    for (WindowSlot& slot : k.Windows.Slot) slot.Left = -1;
}

int WOPEN(Korvelin& k, int left, int top, int right, int bottom, int& background, int& foreground,
          std::string_view title) {
    int number = 0;
    // Counting down leaves the lowest free slot in number.
    for (int n = 10; n >= 1; --n) {
        if (k.Windows.Slot[n].Left == -1) number = n;
    }
    if (number == 0) return 0;
    if (Night(k)) {
        background = 0;
        foreground = 4;
    }
    WindowSlot& w = k.Windows.Slot[number];
    w.Left = left;
    w.Top = top;
    w.Right = right;
    w.Bottom = bottom;
    w.Background = background;
    w.Foreground = foreground;
    w.CursorColumn = left + 1;
    w.CursorRow = top + 1;

    WFRAME(k, left, top, right, bottom, background);
    platform::Screen& screen = k.Io.Screen;
    double middle = (left + right) / 2.0;
    double length = static_cast<double>(title.size());
    // The bracketed text is four characters longer than the title, so it starts two columns
    // earlier: Time between 56 and 80 has its bracket on 64 and its title on 66, where the title
    // is written again in the bright colour.
    int bracketColumn = static_cast<int>(formats::RoundEven(middle - (length + 4) / 2.0));
    int titleColumn = static_cast<int>(formats::RoundEven(middle - length / 2.0));
    FrameColours(k, background);
    screen.Locate(top, bracketColumn, false);
    screen.Write(std::string(1, TitleLeft) + " " + std::string(title) + " " + std::string(1, TitleRight));
    if (Night(k)) {
        screen.SetColour(12, 0);
    } else {
        screen.SetColour(15, background);
    }
    screen.Locate(top, titleColumn, false);
    screen.Write(title);
    return number;
}

// Blanks the whole rectangle before drawing, so nothing from an earlier window shows inside.
void WFRAME(Korvelin& k, int left, int top, int right, int bottom, int background) {
    platform::Screen& screen = k.Io.Screen;
    FrameColours(k, background);
    int width = right - left + 1;
    if (width <= 0 || bottom < top) return;
    for (int row = top; row <= bottom; ++row) {
        screen.Locate(row, left, false);
        screen.Write(std::string(static_cast<std::size_t>(width), ' '));
    }
    // A width of 1 would make the length -1, a huge number once cast.
    std::string edge(static_cast<std::size_t>(std::max(width - 2, 0)), static_cast<char>(FrameHorizontal));
    screen.Locate(top, left + 1, false);
    screen.Write(edge);
    screen.Locate(bottom, left + 1, false);
    screen.Write(edge);
    const std::string side(1, static_cast<char>(FrameVertical));
    for (int row = top + 1; row <= bottom - 1; ++row) {
        screen.Locate(row, left, false);
        screen.Write(side);
        screen.Locate(row, right, false);
        screen.Write(side);
    }
    auto corner = [&](int row, int column, std::uint8_t ch) {
        screen.Locate(row, column, false);
        screen.Write(std::string(1, static_cast<char>(ch)));
    };
    corner(top, left, FrameTopLeft);
    corner(bottom, left, FrameBottomLeft);
    corner(top, right, FrameTopRight);
    corner(bottom, right, FrameBottomRight);
}

// Offsets count from the frame's corner, so 1, 1 is the first cell inside.
void WLOCATE(Korvelin& k, int window, int columnOffset, int rowOffset) {
    WindowSlot* w = OpenSlot(k, window);
    if (!w) return;
    w->CursorColumn = w->Left + columnOffset;
    w->CursorRow = w->Top + rowOffset;
}

void WNEWLINE(Korvelin& k, int window) {
    WindowSlot* w = OpenSlot(k, window);
    if (!w) return;
    platform::Screen& screen = k.Io.Screen;
    screen.SetColour(w->Foreground, w->Background);
    // Wipes what an earlier text left between the cursor and the frame.
    int blanks = w->Right - w->CursorColumn;
    if (blanks > 0) {
        screen.Locate(w->CursorRow, w->CursorColumn, false);
        screen.Write(std::string(static_cast<std::size_t>(blanks), ' '));
    }
    if (w->CursorRow >= w->Bottom - 1) {
        // WSCROLL adds 1 to each edge, so these values name the cells inside the frame. The
        // attribute holds the background in its high four bits: 7 on 1 gives 23.
        WSCROLL(k, w->Left, w->Top, w->Right - 2, w->Bottom - 2, 1, w->Background * 16 + w->Foreground);
        w->CursorRow = w->Bottom - 1;
    } else {
        ++w->CursorRow;
    }
    w->CursorColumn = w->Left + 1;
}

void WPRINT(Korvelin& k, int window, std::string_view text) { Print(k, window, text, false); }

void WPRINTHI(Korvelin& k, int window, std::string_view text) { Print(k, window, text, true); }

void WSCROLL(Korvelin& k, int left, int top, int right, int bottom, int lines, int attribute) {
    k.Io.Screen.ScrollUp(top + 1, left + 1, bottom + 1, right + 1, lines, static_cast<std::uint8_t>(attribute));
}

}  // namespace korvelin
