// When each reading was taken. A record line carries one time: the moment
// the first of its integrations ended, cut to the whole second (KORVELIN
// stamps the line with the gate's end as HH:MM:SS), so the end lies
// somewhere in the second the stamp begins and is taken at its middle,
// half a second after the stamp. Every integration of an interval is
// preceded by the reading engine's one-second pause, so the k-th count of a
// packed line (k = 0 to 3) ended k x (integration + 1 s) after the first. A
// FastMode point's time is the moment its gate ended. Reports and pictures
// use the middle of each integration: its end less half the integration.
#pragma once

#include <cstdint>
#include <string>

#include "reduce/data_file_reader.h"

namespace reduce {

// The one-second pause before every SlowMode integration.
inline constexpr std::int64_t PauseMs = 1000;
// Where in the stamped second a record's first integration is taken to end.
inline constexpr std::int64_t StampMiddleMs = 500;
inline constexpr std::int64_t DayMs = 86'400'000;

// A UT moment as a day and the milliseconds into it (0 to one day).
struct UtInstant {
    std::int32_t Mjd = 0;          // Modified Julian Day (JD - 2400000.5) of the date
    std::int64_t Ms = 0;
};

// The Modified Julian Day of a calendar date; the date of one.
std::int32_t ModifiedJulianDay(const CalendarDate& date);
CalendarDate DateOfDay(std::int32_t mjd);

// A day and any number of milliseconds from its midnight (past the next
// midnight, or before this one), as a proper instant.
UtInstant Normalised(std::int32_t mjd, std::int64_t ms);

// The Julian Date of a day and milliseconds into it.
double JulianDate(std::int32_t mjd, double ms);

// The end of the integration of count column `column` (0 to 3) of a record;
// `day` is the Modified Julian Day of its date.
UtInstant ReadingEnd(const RecordLine& record, int column);
UtInstant ReadingEnd(const RecordLine& record, std::int32_t day, int column);

// The Julian Date of the middle of an integration that ended at `end`.
double MiddleJulianDate(const UtInstant& end, double integrationSeconds);

// ISO 8601 in UT: "2026-01-15T21:03:59Z", with ".123" before the Z when
// `milliseconds`.
std::string IsoTime(const UtInstant& t, bool milliseconds);
// "HH:MM:SS.mmm" of the milliseconds into a day.
std::string ClockText(std::int64_t ms);

// A FastMode run's integration from its point spacing: KORVELIN spaces the
// points by the integration and one millisecond. Whole milliseconds; 0 when
// a run of one point does not tell.
double FastModeIntegration(std::int64_t firstMs, std::int64_t lastMs, std::size_t points);

}  // namespace reduce
