/*
 * Lets time pass by the clock's Advance or by nanosleep.
 */
#include "platform/headless_console.h"

#include <ctime>

#include "platform/platform.h"

namespace platform {

void HeadlessConsole::Wait(Platform& io, double seconds) {
    // The negated test also turns away NaN.
    if (!(seconds > 0)) return;
    if (io.Clock.IsVirtual()) {
        io.Clock.Advance(seconds);
        return;
    }
    timespec span{};
    span.tv_sec = static_cast<time_t>(seconds);
    // 2.25 seconds leaves 250000000 nanoseconds here.
    span.tv_nsec = static_cast<long>((seconds - static_cast<double>(span.tv_sec)) * 1e9);
    nanosleep(&span, nullptr);
}

}  // namespace platform
