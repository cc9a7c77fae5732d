/*
 * Keeps a grid of character and attribute cells with a write position, both counted from 1. Write
 * puts text through Put at that position and scrolls the band when it runs past the bottom row;
 * Locate, SetColour and SetScrollBand set what it works with. Changes to cells end in Touch, and
 * single-cell access outside the grid is ignored.
 */
#include "platform/screen.h"

#include <algorithm>

namespace platform {

namespace {
bool Inside(int row, int column) {
    return row >= 1 && row <= Screen::Rows && column >= 1 && column <= Screen::Columns;
}
int Index(int row, int column) { return (row - 1) * Screen::Columns + (column - 1); }
}  // namespace

Cell Screen::Get(int row, int column) const {
    if (!Inside(row, column)) return Cell{};
    return cells_[Index(row, column)];
}

void Screen::Put(int row, int column, std::uint8_t ch, std::uint8_t attr) {
    if (!Inside(row, column)) return;
    Cell& c = cells_[Index(row, column)];
    // Writing the same cell again skips Touch, so repainting identical text is no change.
    if (c.Ch == ch && c.Attr == attr) return;
    c = Cell{ch, attr};
    Touch();
}

void Screen::PutAttr(int row, int column, std::uint8_t attr) {
    if (!Inside(row, column)) return;
    Cell& c = cells_[Index(row, column)];
    if (c.Attr == attr) return;
    c.Attr = attr;
    Touch();
}

void Screen::Clear() {
    cells_.fill(Cell{' ', attr_});
    row_ = 1;
    column_ = 1;
    Touch();
}

void Screen::SetColour(int foreground, int background) {
    // As on the PC, a foreground of 16 or more adds blink.
    std::uint8_t blink = foreground >= 16 ? 0x80 : 0;
    // Foreground 20 on background 1 gives 0x80, 0x10 and 0x04, together 0x94.
    attr_ = static_cast<std::uint8_t>(blink | ((background & 0x07) << 4) | (foreground & 0x0F));
}

void Screen::Locate(int row, int column, bool cursorVisible) {
    row_ = std::clamp(row, 1, Rows);
    column_ = std::clamp(column, 1, Columns);
    if (cursorVisible_ != cursorVisible) Touch();
    cursorVisible_ = cursorVisible;
}

void Screen::Write(std::string_view text, bool lineEnd) {
    for (char c : text) {
        // The wrap waits for a further character, so a text that just fills the bottom row does
        // not scroll by itself.
        if (column_ > Columns) {
            // Text past the last column wraps to the next line of the band.
            column_ = 1;
            if (row_ >= bandBottom_) {
                ScrollUp(bandTop_, 1, bandBottom_, Columns, 1, attr_);
            } else {
                ++row_;
            }
        }
        Put(row_, column_, static_cast<std::uint8_t>(c), attr_);
        ++column_;
    }
    if (lineEnd) {
        column_ = 1;
        if (row_ >= bandBottom_) {
            ScrollUp(bandTop_, 1, bandBottom_, Columns, 1, attr_);
            // A position that Locate set below the band comes back to its last row.
            row_ = bandBottom_;
        } else {
            ++row_;
        }
    }
    if (column_ > Columns) column_ = Columns + 1;  // the next character wraps
}

void Screen::ScrollUp(int top, int left, int bottom, int right, int lines, std::uint8_t fill) {
    top = std::max(top, 1);
    left = std::max(left, 1);
    bottom = std::min(bottom, Rows);
    right = std::min(right, Columns);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;  // 0 clears the rectangle, as the BIOS does
    // Rows are copied in place from the top down, so each source row is read before it is
    // overwritten.
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            int from = r + lines;
            Cell value = from <= bottom ? cells_[Index(from, c)] : Cell{' ', fill};
            cells_[Index(r, c)] = value;
        }
    }
    Touch();
}

void Screen::SetScrollBand(int firstRow, int lastRow) {
    bandTop_ = std::clamp(firstRow, 1, Rows);
    // Clamping against bandTop_ keeps at least one row: 10 and 5 give the band 10 to 10.
    bandBottom_ = std::clamp(lastRow, bandTop_, Rows);
    row_ = bandTop_;
    column_ = 1;
}

void Screen::ResetScrollBand() {
    bandTop_ = 1;
    bandBottom_ = Rows;
}

// Setting the text mode again clears the screen, as on the PC.
void Screen::ResetDisplay() {
    ResetScrollBand();
    attr_ = 0x07;
    cursorVisible_ = false;
    // Clear comes last because it fills with attr_, and its Touch covers the cursor change too.
    Clear();
}

std::string Screen::RowText(int row) const {
    std::string text;
    if (row < 1 || row > Rows) return text;
    text.reserve(Columns);
    for (int c = 1; c <= Columns; ++c) text.push_back(static_cast<char>(cells_[Index(row, c)].Ch));
    return text;
}

std::string Screen::Text() const {
    std::string text;
    for (int r = 1; r <= Rows; ++r) {
        text += RowText(r);
        if (r < Rows) text.push_back('\n');
    }
    return text;
}

bool Screen::Contains(std::string_view text) const {
    for (int r = 1; r <= Rows; ++r) {
        // Each row is searched alone, so text running over a row's end is not found.
        if (RowText(r).find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace platform
