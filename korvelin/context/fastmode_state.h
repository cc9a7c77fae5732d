// FastMode's buffers: the counts of the current run, when each of its gates
// ended, and the end time of the last run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvelin {

struct FastModeState {
    std::vector<std::int32_t> FastCounts;   // indices 0..FInterval
    int PointIndex = 0;
    float PointSpacing = 0;
    double EndTime = 0;                      // UT seconds since midnight at the end of the last run
    int Slips = 0;                           // points whose gate did not follow within the rhythm

    // The run in progress, by sample number modulo FInterval (FastMode-B
    // samples on over its points): when the program triggered each gate and
    // saw it end, on the monotonic clock, and whether it overflowed the
    // counter.
    std::vector<double> Triggered;
    std::vector<double> Seen;
    std::vector<std::uint8_t> Overflowed;
    long long Samples = 0;                   // gates counted so far in the run
    // The run writes its points to the data file (FastMode-A and -B with a
    // file open); Written of them are there.
    bool Recording = false;
    int Written = 0;
    // UT seconds since midnight of the points kept, point r at [r - 1]:
    // each point carries the time its own gate ended.
    std::vector<double> PointTimes;
    // The UT date (MM-DD-YYYY) of the run's first point, what its times are
    // good to (for the run's header), and whether that header is written.
    std::string RunDate;
    std::string RunTiming;
    bool RunHeaderWritten = false;
    // The gates' triggers from the other side: the clock read just before
    // each (by sample number, as Triggered).
    std::vector<double> TriggeredBefore;
    // Each kept point's gate ended no more than this many seconds before
    // the time it carries (point r at [r - 1]).
    std::vector<double> PointBounds;
    // What a gate that counts nothing takes over: the previous point's
    // value and whether it was an overflow.
    double CarriedValue = 0;
    bool CarriedOverflow = false;
};

}  // namespace korvelin
