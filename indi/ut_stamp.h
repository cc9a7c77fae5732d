// The times the driver gives a reading: the UT date and time of day as the
// data file writes them (formats/time_text.h), the Julian Date and an ISO
// 8601 text for clients.
#pragma once

#include <string>

namespace pmx_indi {

struct UtStamp {
    std::string Date;        // MM-DD-YYYY
    double Seconds = 0;      // since UT midnight
};

double JulianDate(const UtStamp& stamp);
std::string IsoText(const UtStamp& stamp);      // 1998-03-05T21:04:05.123Z

}  // namespace pmx_indi
