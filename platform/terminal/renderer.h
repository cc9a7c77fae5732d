// Turns the Screen into the bytes a terminal needs to show it: only the cells
// that differ from the last frame sent, with cursor moves and colour changes
// only where needed. Pure: it writes nothing itself.
#pragma once

#include <array>
#include <string>

#include "platform/screen.h"

namespace platform::terminal {

struct RenderOptions {
    bool Utf8 = true;   // UTF-8 glyphs, else ASCII look-alikes
    int Colours = 16;   // below 16: bright foregrounds as bold; below 8: monochrome
};

class Renderer {
public:
    explicit Renderer(RenderOptions options = {}) : options_(options) {}

    // The bytes that bring the terminal from the last frame to this one.
    // The first frame (and the first after Invalidate) clears the terminal
    // and draws every cell.
    std::string Frame(const Screen& screen);

    // The terminal's contents are unknown (resize, resumed after a stop,
    // something else wrote to it): the next frame draws everything.
    void Invalidate() { valid_ = false; }

    // A short notice for a window too small for 80 x 25; the next frame
    // draws everything again.
    std::string SmallWindowNotice(int rows, int columns);

    const RenderOptions& Options() const { return options_; }

private:
    void MoveTo(std::string& out, int row, int column);
    void SetPen(std::string& out, std::uint8_t attr);
    void Glyph(std::string& out, std::uint8_t ch);

    RenderOptions options_;
    std::array<Cell, Screen::Rows * Screen::Columns> last_{};
    bool valid_ = false;
    // What the terminal is known to have: the cursor position (0 = unknown),
    // the pen (-1 = unknown) and the cursor's visibility and place.
    int row_ = 0, column_ = 0;
    int pen_ = -1;
    bool cursorShown_ = false;
    int cursorRow_ = 0, cursorColumn_ = 0;
};

// The SGR sequence for a PC attribute byte; on a terminal of fewer than 8
// colours reverse video, bold and blink stand for the colours.
std::string AttributeSgr(std::uint8_t attr, int colours);

}  // namespace platform::terminal
