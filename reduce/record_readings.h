// A record line's readings worked out at once: when each integration ended,
// the Julian Date of its middle and its rate, as the night reader hands
// them on (and as the reading thread works them out ahead of it).
#pragma once

#include <array>
#include <cstdint>

#include "reduce/data_file_reader.h"
#include "reduce/reading_times.h"

namespace reduce {

struct RecordReadings {
    int Count = 0;                       // the line's readings (RecordLine::Readings)
    std::array<UtInstant, 4> End;
    std::array<double, 4> JdMiddle{};
    // Counts per second at scale 1; NaN for an overflow or an unknown integration.
    std::array<double, 4> Rate{};
};

// `day` is the Modified Julian Day of the record's date.
void WorkOutReadings(const RecordLine& record, std::int32_t day, RecordReadings& out);

// The day number of the last date a record gave: a night's records share a
// date or two.
struct DayOfDate {
    CalendarDate Date;
    std::int32_t Mjd = 0;

    std::int32_t Of(const CalendarDate& d) {
        if (!(d == Date) || !Date.Known()) {
            Date = d;
            Mjd = ModifiedJulianDay(d);
        }
        return Mjd;
    }
};

}  // namespace reduce
