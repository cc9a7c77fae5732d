/*
 * Turns timer divisors into whole-hertz console tones and logs each one for later counting.
 */
#include "platform/speaker.h"

#include <algorithm>

#include "platform/console.h"

namespace platform {

void Speaker::ToneOn(int divisor) {
    int d = divisor == 0 ? 65536 : divisor < 0 ? 65536 + divisor : divisor;
    // Divisors of -65536 or below are still not positive here; they too become 65536, giving 18
    // Hz.
    if (d <= 0) d = 65536;
    StartTone(1193182 / d);
}

void Speaker::StartTone(int hz) {
    tones_.push_back(hz);
    console_.Sound(hz);
}

void Speaker::Restore() { console_.Sound(0); }

void Speaker::Bell() {
    ++bells_;
    console_.Bell();
}

int Speaker::TonesAt(int hz) const {
    return static_cast<int>(std::count(tones_.begin(), tones_.end(), hz));
}

}  // namespace platform
