// The readings of a record line.
#include "reduce/record_readings.h"

#include <limits>

namespace reduce {

void WorkOutReadings(const RecordLine& r, std::int32_t day, RecordReadings& out) {
    out.Count = r.Readings();
    // Entries past Count keep whatever an earlier line left in `out`.
    for (int column = 0; column < out.Count; ++column) {
        std::size_t k = static_cast<std::size_t>(column);
        const Count& c = r.Counts[k];
        out.End[k] = ReadingEnd(r, day, column);
        out.JdMiddle[k] = MiddleJulianDate(out.End[k], r.Integration);
        // The integration is tested before it divides. A count of 5000 over 10 s at scale 10 gives
        // 50.
        out.Rate[k] = c.Overflowed() || r.Integration <= 0
                          ? std::numeric_limits<double>::quiet_NaN()
                          : static_cast<double>(c.Value) / r.Integration / r.Scale;
    }
}

}  // namespace reduce
