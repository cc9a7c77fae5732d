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
    if (io.Screen.Version() == io.PresentedVersion) return;
    double now = io.Clock.Monotonic();
    if (!force && io.PresentedAt >= 0 && now - io.PresentedAt < FrameInterval) return;
    io.Console.Present(io.Screen);
    io.PresentedVersion = io.Screen.Version();
    io.PresentedAt = now;
}
}  // namespace

void Step(Platform& io, double maxIdle) {
    io.Console.Poll(io);
    io.Keyboard.Tick();
    io.Keyboard.ServeTraps();
    Present(io, false);
    // No idling while keys arrive or the program is taking them (a line typed
    // ahead is read at full speed), nor while an Alt letter is held back
    // (it ages by steps). Keys left waiting by a loop that does not read
    // them (a pause, a gate) do not hold the idle off.
    std::uint64_t activity = io.Keyboard.Activity() + io.Mouse.Events();
    bool active = activity != io.SteppedActivity;
    io.SteppedActivity = activity;
    if (maxIdle <= 0 || active || io.Keyboard.HoldsLetter()) return;
    if (io.Screen.Version() != io.PresentedVersion) {
        // A frame is due soon: wake for it.
        double due = io.PresentedAt + FrameInterval - io.Clock.Monotonic();
        maxIdle = std::min(maxIdle, std::max(due, 0.001));
    }
    io.Console.Wait(io, maxIdle);
    Present(io, false);
}

void TimedStep(Platform& io, double maxIdle) {
    if (!io.Clock.SkipsTimedWaits()) {
        Step(io, maxIdle);
        return;
    }
    // Input, trapped keys and the screen as ever; only the idling is skipped.
    Step(io, 0);
    io.Clock.Advance(maxIdle);
}

void Wait(Platform& io, double seconds) {
    double end = io.Clock.Monotonic() + seconds;
    for (;;) {
        double left = end - io.Clock.Monotonic();
        if (left <= 0) break;
        TimedStep(io, left);
    }
}

void TimedTone(Platform& io, int hz, double ticks) {
    io.Speaker.StartTone(hz);
    Wait(io, ticks * TickSeconds);
    io.Speaker.Restore();
}

void Pause(Platform& io, int units) { Wait(io, units * PauseUnit); }

double UntilNextSecond(Platform& io) {
    double t = io.Clock.TimeOfDay();
    double next = std::floor(t) + 1.0;
    return std::max(next - t, 0.001);
}

}  // namespace platform
