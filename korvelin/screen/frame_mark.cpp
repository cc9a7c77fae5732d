#include "korvelin/screen/frame_mark.h"

#include <cstdint>

#include "platform/screen.h"

namespace korvelin {

namespace {

constexpr std::uint8_t FrameLine = 0xCD;

}  // namespace

void DrawFrameMark(Korvelin& k, int window, std::string_view mark, bool shown) {
    if (window < 1 || window > 10) return;
    const WindowSlot& w = k.windows.slot[window];
    if (w.left < 0) return;
    int width = static_cast<int>(mark.size());
    int first = (w.left + w.right) / 2 - width / 2;
    // The frame's own colour, and the bright form of the window's colour.
    auto frame = k.state.NightMode ? platform::Attribute(4, 0) : platform::Attribute(7, w.background);
    auto bright = platform::Attribute(w.foreground + 8, w.background);
    for (int i = 0; i < width; ++i) {
        int column = first + i;
        if (column <= w.left || column >= w.right) continue;
        if (shown) k.io.screen.Put(w.bottom, column, static_cast<std::uint8_t>(mark[i]), bright);
        else k.io.screen.Put(w.bottom, column, FrameLine, frame);
    }
}

}  // namespace korvelin
