// Is the PC clock right? Readings carry its time, and fast photometry needs
// milliseconds, so the clock is asked whether it is kept synchronised;
// while it is not, the Time window says so on its frame.
#include <string_view>

#include "korvelin/screen/frame_mark.h"
#include "korvelin/screen/time_date.h"

namespace korvelin {

namespace {

constexpr double CheckEvery = 60.0;             // seconds
constexpr std::string_view Mark = "NOT SYNC";

}  // namespace

void DrawSyncMark(Korvelin& k) {
    DrawFrameMark(k, k.State.TimeWindow, Mark, !k.Time.ClockInSync);
}

void CheckClockSync(Korvelin& k, bool force) {
    double now = k.Io.Clock.Monotonic();
    if (!force && k.Time.SyncCheckedAt >= 0 && now - k.Time.SyncCheckedAt < CheckEvery) return;
    k.Time.SyncCheckedAt = now;
    bool inSync = k.Io.Clock.Synchronised();
    // The frame is touched only when the answer changes, so an idle screen
    // stays unchanged.
    bool changed = inSync != k.Time.ClockInSync;
    k.Time.ClockInSync = inSync;
    if (changed || force) DrawSyncMark(k);
}

}  // namespace korvelin
