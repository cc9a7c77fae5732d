// The step: every loop of both programs calls Step between any two of its
// own steps. It takes pending input without blocking, runs a trapped key's
// handler (unless the menu engine defers them), presents the screen when it
// changed and the last frame is older than about 16 ms, and may idle for at
// most maxIdle seconds (0: not at all) while no input waits. On a real
// terminal idling keeps the program near 0% CPU; on a virtual clock idling
// advances the clock.
#pragma once

#include "platform/platform.h"

namespace platform {

void Step(Platform& io, double maxIdle = 0.0);

// The step of a wait that only lets time pass (the instrument's timed
// waits, a pause), where Step's idling waits for time and not for the
// observer: the same as Step, except that a clock that skips such waits
// (the test clock) is moved on by maxIdle instead of idled.
void TimedStep(Platform& io, double maxIdle);

// Idles through the timed step until the monotonic clock has moved on by
// seconds.
void Wait(Platform& io, double seconds);

// A tone of hz for a duration in PC clock ticks (1/18.2 s), then silence.
void TimedTone(Platform& io, int hz, double ticks);

// A short busy wait proportional to the count (the window toolkit's pauses).
void Pause(Platform& io, int units);

// Seconds until the time of day reaches its next whole second (for idling
// loops that show the clock).
double UntilNextSecond(Platform& io);

}  // namespace platform
