// Is the PC clock right? Readings carry its time, and fast photometry needs
// milliseconds, so the clock is asked whether it is kept synchronised;
// while it is not, the Time window says so on its frame.
#include <string_view>

#include "korvelin/screen/time_date.h"

namespace korvelin {

namespace {

constexpr double CheckEvery = 60.0;             // seconds
constexpr std::string_view Mark = "NOT SYNC";
constexpr std::uint8_t FrameLine = 0xCD;

}  // namespace

void DrawSyncMark(Korvelin& k) {
    if (k.state.TimeWindow < 1 || k.state.TimeWindow > 10) return;
    const WindowSlot& w = k.windows.slot[k.state.TimeWindow];
    if (w.left < 0) return;
    int width = static_cast<int>(Mark.size());
    int first = (w.left + w.right) / 2 - width / 2;
    bool night = k.state.NightMode;
    // The frame's own colour, and the bright form of the window's colour.
    auto frame = night ? platform::Attribute(4, 0) : platform::Attribute(7, w.background);
    auto bright = platform::Attribute(w.foreground + 8, w.background);
    for (int i = 0; i < width; ++i) {
        int column = first + i;
        if (column <= w.left || column >= w.right) continue;
        if (k.time.clockInSync) k.io.screen.Put(w.bottom, column, FrameLine, frame);
        else k.io.screen.Put(w.bottom, column, static_cast<std::uint8_t>(Mark[i]), bright);
    }
}

void CheckClockSync(Korvelin& k, bool force) {
    double now = k.io.clock.Monotonic();
    if (!force && k.time.syncCheckedAt >= 0 && now - k.time.syncCheckedAt < CheckEvery) return;
    k.time.syncCheckedAt = now;
    bool inSync = k.io.clock.Synchronised();
    // The frame is touched only when the answer changes, so an idle screen
    // stays unchanged.
    bool changed = inSync != k.time.clockInSync;
    k.time.clockInSync = inSync;
    if (changed || force) DrawSyncMark(k);
}

}  // namespace korvelin
