/*
 * Writes a word, or the plain frame line, over the same middle cells of a window's bottom row, so
 * hiding a mark takes a text of the same length as showing it did.
 */
#include "korvelin/screen/frame_mark.h"

#include <cstdint>

#include "platform/screen.h"

namespace korvelin {

namespace {

constexpr std::uint8_t FrameLine = 0xCD;

}  // namespace

void DrawFrameMark(Korvelin& k, int window, std::string_view mark, bool shown) {
    if (window < 1 || window > 10) return;
    const WindowSlot& w = k.Windows.Slot[window];
    if (w.Left < 0) return;
    int width = static_cast<int>(mark.size());
    int first = (w.Left + w.Right) / 2 - width / 2;
    // The frame's own colour, and the bright form of the window's colour.
    auto frame = k.State.NightMode ? platform::Attribute(4, 0) : platform::Attribute(7, w.Background);
    auto bright = platform::Attribute(w.Foreground + 8, w.Background);
    for (int i = 0; i < width; ++i) {
        int column = first + i;
        // Corners and anything outside stay untouched: with Left 10, Right 16 and eight letters,
        // first is 13 - 4 = 9, and only columns 11 to 15 are written.
        if (column <= w.Left || column >= w.Right) continue;
        if (shown) k.Io.Screen.Put(w.Bottom, column, static_cast<std::uint8_t>(mark[i]), bright);
        else k.Io.Screen.Put(w.Bottom, column, FrameLine, frame);
    }
}

}  // namespace korvelin
