#include "korvelin/screen/unattended_mark.h"

#include <cstdint>
#include <string_view>

#include "platform/screen.h"

namespace korvelin {

namespace {

constexpr std::string_view Mark = " UNATTENDED OLIST ";
constexpr std::uint8_t FrameLine = 0xCD;

}  // namespace

void DrawUnattendedMark(Korvelin& k) {
    if (k.state.StatusWindow < 1 || k.state.StatusWindow > 10) return;
    const WindowSlot& w = k.windows.slot[k.state.StatusWindow];
    if (w.left < 0) return;
    int width = static_cast<int>(Mark.size());
    int first = (w.left + w.right) / 2 - width / 2;
    bool night = k.state.NightMode;
    // The frame's own colour, and the bright form of the window's colour.
    auto frame = night ? platform::Attribute(4, 0) : platform::Attribute(7, w.background);
    auto bright = platform::Attribute(w.foreground + 8, w.background);
    bool on = k.state.UnattendedOList;
    for (int i = 0; i < width; ++i) {
        int column = first + i;
        if (column <= w.left || column >= w.right) continue;
        if (on) k.io.screen.Put(w.bottom, column, static_cast<std::uint8_t>(Mark[i]), bright);
        else k.io.screen.Put(w.bottom, column, FrameLine, frame);
    }
}

}  // namespace korvelin
