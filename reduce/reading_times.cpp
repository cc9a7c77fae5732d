// Reading times: days from the calendar through ERFA, the rest in whole
// milliseconds so a night's times add up exactly.
#include "reduce/reading_times.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdio>

namespace reduce {

// Turns a record's date, stamp and count column into the instant its integration ended, and
// instants into Julian Dates and text. Instants stay as a day number and whole milliseconds; the
// change to a floating-point Julian Date comes last, so adding up times loses nothing. A date ERFA
// rejects gives day 0.
std::int32_t ModifiedJulianDay(const CalendarDate& date) {
    double base = 0, mjd = 0;
    if (eraCal2jd(date.Year, date.Month, date.Day, &base, &mjd) != 0) return 0;
    return static_cast<std::int32_t>(mjd);
}

CalendarDate DateOfDay(std::int32_t mjd) {
    int y = 0, m = 0, d = 0;
    double fraction = 0;
    eraJd2cal(ERFA_DJM0, static_cast<double>(mjd), &y, &m, &d, &fraction);
    return {y, m, d};
}

UtInstant Normalised(std::int32_t mjd, std::int64_t ms) {
    // Rounds down for negative times too, so the remainder stays within the day: -1 ms gives day
    // -1 and 86399999 ms.
    std::int64_t days = ms >= 0 ? ms / DayMs : -((-ms + DayMs - 1) / DayMs);
    return {static_cast<std::int32_t>(mjd + days), ms - days * DayMs};
}

double JulianDate(std::int32_t mjd, double ms) { return ERFA_DJM0 + mjd + ms / static_cast<double>(DayMs); }

UtInstant ReadingEnd(const RecordLine& record, int column) {
    return ReadingEnd(record, ModifiedJulianDay(record.Date), column);
}

UtInstant ReadingEnd(const RecordLine& record, std::int32_t day, int column) {
    // With Seconds 75600 and a 10000 ms integration, column 2 ends at 75600000 + 500 + 2 * 11000 =
    // 75622500 ms, or 21:00:22.500.
    std::int64_t ms = record.Seconds * 1000LL + StampMiddleMs + column * (record.IntegrationMs + PauseMs);
    return Normalised(day, ms);
}

double MiddleJulianDate(const UtInstant& end, double integrationSeconds) {
    // Times 500 is half the integration in milliseconds. The result may be negative just after
    // midnight, which simply lands on the previous day.
    return JulianDate(end.Mjd, static_cast<double>(end.Ms) - integrationSeconds * 500.0);
}

std::string ClockText(std::int64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3'600'000),
                  static_cast<long long>(ms / 60'000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return text;
}

std::string IsoTime(const UtInstant& t, bool milliseconds) {
    CalendarDate d = DateOfDay(t.Mjd);
    std::string clock = ClockText(t.Ms);
    // Cuts the fraction off without rounding, so 21:03:59.999 stays 21:03:59.
    if (!milliseconds) clock.resize(8);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%sZ", d.Year, d.Month, d.Day, clock.c_str());
    return text;
}

double FastModeIntegration(std::int64_t firstMs, std::int64_t lastMs, std::size_t points) {
    if (points < 2) return 0;
    // There is one gap fewer than points: 11 points over 1010 ms are 101 ms apart, giving 0.1 s.
    double spacing = static_cast<double>(lastMs - firstMs) / static_cast<double>(points - 1);
    double ms = std::round(spacing - 1.0);
    return ms > 0 ? ms / 1000.0 : 0;
}

}  // namespace reduce
