// The time options of the Setup menu.
#pragma once

#include <string>

#include "korvelin/context/korvelin.h"

namespace korvelin {

void SetTimeOptions(Korvelin& k);

}  // namespace korvelin

namespace korvelin {

// The UT date (MM-DD-YYYY) and time of day (seconds) of a moment on the
// monotonic clock, past or present: the PC clock read once, carried back
// (or on) to the moment, put on UT by the time options, across midnight
// and the month's and year's ends as needed.
struct UTMoment {
    std::string Date;
    double Seconds = 0;
};
UTMoment UTAt(Korvelin& k, double monotonic);

}  // namespace korvelin
