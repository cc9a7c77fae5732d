/*
 * Turns a UT date and the seconds of its day into a Julian Date or an ISO 8601 text, both by way
 * of the same date parser.
 */
#include "indi/ut_stamp.h"

#include <cstdio>

#include "astro/astro.h"
#include "formats/time_text.h"

namespace pmx_indi {

double JulianDate(const UtStamp& stamp) {
    int year = 1970, month = 1, day = 1;
    astro::ParseClockDate(stamp.Date, year, month, day);
    // A result of 0 stands for a date that gave no Julian Date.
    return astro::JulianDateUtc(year, month, day, stamp.Seconds).value_or(0.0);
}

std::string IsoText(const UtStamp& stamp) {
    int year = 1970, month = 1, day = 1;
    astro::ParseClockDate(stamp.Date, year, month, day);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%sZ", year, month, day,
                  formats::SecondsText(stamp.Seconds).c_str());
    return text;
}

}  // namespace pmx_indi
