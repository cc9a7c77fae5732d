// The readings of a record line.
#include "reduce/record_readings.h"

#include <limits>

namespace reduce {

void WorkOutReadings(const RecordLine& r, std::int32_t day, RecordReadings& out) {
    out.count = r.Readings();
    for (int column = 0; column < out.count; ++column) {
        std::size_t k = static_cast<std::size_t>(column);
        const Count& c = r.counts[k];
        out.end[k] = ReadingEnd(r, day, column);
        out.jdMiddle[k] = MiddleJulianDate(out.end[k], r.integration);
        out.rate[k] = c.Overflowed() || r.integration <= 0
                          ? std::numeric_limits<double>::quiet_NaN()
                          : static_cast<double>(c.value) / r.integration / r.scale;
    }
}

}  // namespace reduce
