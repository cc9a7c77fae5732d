/*
 * Gives the system time as a Julian Date and times waits on the steady clock, so setting the
 * system clock moves NowJd but not the end of a wait.
 */
#include "robot/wall_clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace robot {

double WallClock::NowJd() {
    using namespace std::chrono;
    double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
    // The system clock counts from 1970-01-01 0h UTC, which is JD 2440587.5.
    return 2440587.5 + seconds / 86400.0;
}

void WallClock::Wait(double seconds) {
    auto end = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    // In slices, so a stop is seen within half a second.
    while (!StopAsked()) {
        auto now = std::chrono::steady_clock::now();
        if (now >= end) return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(500)));
    }
}

}  // namespace robot
