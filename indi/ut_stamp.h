// The times the driver gives a reading: the UT date and time of day as the
// data file writes them, the Julian Date and an ISO 8601 text for clients.
#pragma once

#include <string>

#include "platform/clock.h"

namespace pmx_indi {

struct UtStamp {
    std::string Date;        // MM-DD-YYYY
    double Seconds = 0;      // since UT midnight
};

std::string TimeText(double secondsOfDay);      // HH:MM:SS.mmm
std::string DateWords(const std::string& date); // "MAR  5 1998", the data file header's form
double JulianDate(const UtStamp& stamp);
std::string IsoText(const UtStamp& stamp);      // 1998-03-05T21:04:05.123Z

}  // namespace pmx_indi
