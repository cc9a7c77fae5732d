#include "indi/ut_stamp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pmx_indi {

namespace {

struct Civil {
    int year = 1970, month = 1, day = 1;
};

Civil Parse(const std::string& date) {
    Civil c;
    if (date.size() >= 10) {
        c.month = std::atoi(date.substr(0, 2).c_str());
        c.day = std::atoi(date.substr(3, 2).c_str());
        c.year = std::atoi(date.substr(6, 4).c_str());
    }
    return c;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(Civil c) {
    int y = c.year - (c.month <= 2 ? 1 : 0);
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    long long doy = (153 * (c.month + (c.month > 2 ? -3 : 9)) + 2) / 5 + c.day - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Whole milliseconds first, so 45296.123 held as 45296.12299.. reads .123.
long long Milliseconds(double seconds) { return static_cast<long long>(std::floor(seconds * 1000.0 + 1e-6)); }

}  // namespace

std::string TimeText(double secondsOfDay) {
    long long ms = Milliseconds(secondsOfDay);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return text;
}

std::string DateWords(const std::string& date) {
    static constexpr const char* Months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    Civil c = Parse(date);
    if (c.month < 1 || c.month > 12) return date;
    char text[32];
    std::snprintf(text, sizeof text, "%s %2d %04d", Months[c.month - 1], c.day, c.year);
    return text;
}

double JulianDate(const UtStamp& stamp) {
    // 1970-01-01T00:00 UT is JD 2440587.5.
    return 2440587.5 + static_cast<double>(DaysFromCivil(Parse(stamp.Date))) + stamp.Seconds / 86400.0;
}

std::string IsoText(const UtStamp& stamp) {
    Civil c = Parse(stamp.Date);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%sZ", c.year, c.month, c.day, TimeText(stamp.Seconds).c_str());
    return text;
}

}  // namespace pmx_indi
