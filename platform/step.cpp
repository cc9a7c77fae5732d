#include "platform/step.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr double FrameInterval = 0.016;
constexpr double TickSeconds = 1.0 / 18.2;
// One pause unit of the window toolkit, in seconds.
constexpr double PauseUnit = 1.0e-6;

void Present(Platform& io, bool force) {
    if (io.screen.Version() == io.presentedVersion) return;
    double now = io.clock.Monotonic();
    if (!force && io.presentedAt >= 0 && now - io.presentedAt < FrameInterval) return;
    io.console.Present(io.screen);
    io.presentedVersion = io.screen.Version();
    io.presentedAt = now;
}
}  // namespace

void Step(Platform& io, double maxIdle) {
    io.console.Poll(io);
    io.keyboard.Tick();
    io.keyboard.ServeTraps();
    Present(io, false);
    // No idling while keys arrive or the program is taking them (a line typed
    // ahead is read at full speed), nor while an Alt letter is held back
    // (it ages by steps). Keys left waiting by a loop that does not read
    // them (a pause, a gate) do not hold the idle off.
    std::uint64_t activity = io.keyboard.Activity() + io.mouse.Events();
    bool active = activity != io.steppedActivity;
    io.steppedActivity = activity;
    if (maxIdle <= 0 || active || io.keyboard.HoldsLetter()) return;
    if (io.screen.Version() != io.presentedVersion) {
        // A frame is due soon: wake for it.
        double due = io.presentedAt + FrameInterval - io.clock.Monotonic();
        maxIdle = std::min(maxIdle, std::max(due, 0.001));
    }
    io.console.Wait(io, maxIdle);
    Present(io, false);
}

void TimedStep(Platform& io, double maxIdle) {
    if (!io.clock.SkipsTimedWaits()) {
        Step(io, maxIdle);
        return;
    }
    // Input, trapped keys and the screen as ever; only the idling is skipped.
    Step(io, 0);
    io.clock.Advance(maxIdle);
}

void Wait(Platform& io, double seconds) {
    double end = io.clock.Monotonic() + seconds;
    for (;;) {
        double left = end - io.clock.Monotonic();
        if (left <= 0) break;
        TimedStep(io, left);
    }
}

void TimedTone(Platform& io, int hz, double ticks) {
    io.speaker.StartTone(hz);
    Wait(io, ticks * TickSeconds);
    io.speaker.Restore();
}

void Pause(Platform& io, int units) { Wait(io, units * PauseUnit); }

double UntilNextSecond(Platform& io) {
    double t = io.clock.TimeOfDay();
    double next = std::floor(t) + 1.0;
    return std::max(next - t, 0.001);
}

}  // namespace platform
