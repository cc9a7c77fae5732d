// Monotonic seconds: the clock of the console's deadlines, of the key
// decoder's pauses and of the bell's spacing.
#pragma once

#include <ctime>

namespace platform::terminal {

inline double MonotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

}  // namespace platform::terminal
