#include "platform/terminal/renderer.h"

#include "platform/cp437.h"

namespace platform::terminal {

namespace {
// PC colour order (blue 1, green 2, red 4) to ANSI order (red 1, green 2, blue 4).
int Ansi(int pc) { return (pc & 0x02) | ((pc & 0x01) << 2) | ((pc & 0x04) >> 2); }

// How light the eight base colours look, darkest first: black, blue, red,
// magenta, green, cyan, brown, grey (indexed by the PC colour number).
constexpr int Lightness[8] = {0, 1, 4, 5, 2, 3, 6, 7};

// A terminal without colours shows what a monochrome display showed: a
// cell whose background is at least as light as its letters in reverse
// video (the menu bar, a chosen item, black on red in night mode), bright
// letters bold, blink as blink. Dark grey letters are the dim ones
// (disabled items) and stay plain.
std::string MonochromeSgr(std::uint8_t attr) {
    int foreground = attr & 0x0F;
    int background = (attr >> 4) & 0x07;
    std::string sgr = "\x1b[0";
    if (background != 0 && Lightness[background] >= Lightness[foreground & 0x07]) sgr += ";7";
    if ((foreground & 0x08) && foreground != 0x08) sgr += ";1";
    if (attr & 0x80) sgr += ";5";
    return sgr + "m";
}

}  // namespace

std::string AttributeSgr(std::uint8_t attr, int colours) {
    if (colours < 8) return MonochromeSgr(attr);
    int foreground = attr & 0x0F;
    int background = (attr >> 4) & 0x07;
    bool bright = foreground & 0x08;
    std::string sgr = "\x1b[0";
    if (bright && colours < 16) sgr += ";1";
    if (attr & 0x80) sgr += ";5";
    int fgBase = bright && colours >= 16 ? 90 : 30;
    sgr += ";" + std::to_string(fgBase + Ansi(foreground & 0x07));
    sgr += ";" + std::to_string(40 + Ansi(background));
    sgr += "m";
    return sgr;
}

void Renderer::MoveTo(std::string& out, int row, int column) {
    if (row == row_ && column == column_) return;
    if (row == row_ && column > column_ && column_ > 0 && column - column_ <= 4) {
        // A short hop along the row: CUF is shorter than a full move.
        out += "\x1b[" + std::to_string(column - column_) + "C";
    } else {
        out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    }
    row_ = row;
    column_ = column;
}

void Renderer::SetPen(std::string& out, std::uint8_t attr) {
    if (pen_ == attr) return;
    out += AttributeSgr(attr, options_.Colours);
    pen_ = attr;
}

void Renderer::Glyph(std::string& out, std::uint8_t ch) {
    if (options_.Utf8) {
        AppendUtf8(out, Cp437ToUnicode(ch));
    } else {
        out += Cp437ToAscii(ch);
    }
}

std::string Renderer::Frame(const Screen& screen) {
    std::string out;
    bool full = !valid_;
    if (full) {
        // Unknown contents: start from a clean terminal in the screen's
        // default colours (the area outside 80 x 25 stays in them).
        out += "\x1b[0m\x1b[2J";
        pen_ = -1;
        row_ = column_ = 0;
        cursorRow_ = cursorColumn_ = 0;
    }
    bool hidden = false;
    for (int r = 1; r <= Screen::Rows; ++r) {
        for (int c = 1; c <= Screen::Columns; ++c) {
            Cell cell = screen.Get(r, c);
            Cell& last = last_[(r - 1) * Screen::Columns + (c - 1)];
            if (!full && cell == last) continue;
            if (!hidden && cursorShown_) {
                // Hide the cursor while drawing, so it does not flicker across.
                out += "\x1b[?25l";
                hidden = true;
            }
            MoveTo(out, r, c);
            SetPen(out, cell.Attr);
            Glyph(out, cell.Ch);
            last = cell;
            if (c < Screen::Columns) {
                column_ = c + 1;
            } else {
                // At the last column the terminal's wrap is pending: the
                // position is not to be trusted.
                row_ = column_ = 0;
            }
        }
    }
    bool wantCursor = screen.CursorVisible();
    if (wantCursor) {
        int r = screen.TextRow();
        int c = screen.TextColumn() > Screen::Columns ? Screen::Columns : screen.TextColumn();
        if (hidden || !cursorShown_ || r != cursorRow_ || c != cursorColumn_) {
            MoveTo(out, r, c);
            out += "\x1b[?25h";
        }
        cursorRow_ = r;
        cursorColumn_ = c;
    } else if (cursorShown_ && !hidden) {
        out += "\x1b[?25l";
    } else if (full) {
        out += "\x1b[?25l";
    }
    cursorShown_ = wantCursor;
    valid_ = true;
    return out;
}

std::string Renderer::SmallWindowNotice(int rows, int columns) {
    std::string out = "\x1b[0m\x1b[2J\x1b[1;1H\x1b[?25l";
    std::string text = "Window too small: " + std::to_string(columns) + " x " + std::to_string(rows) +
                       ", needs 80 x 25.";
    // Fit the notice into whatever width there is.
    if (columns > 0 && static_cast<int>(text.size()) > columns) text = text.substr(0, columns);
    out += text;
    valid_ = false;
    cursorShown_ = false;
    pen_ = -1;
    row_ = column_ = 0;
    return out;
}

}  // namespace platform::terminal
