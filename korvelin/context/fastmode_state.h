// FastMode's buffers: the counts of the current run and the end time of the last one.
#pragma once

#include <cstdint>
#include <vector>

namespace korvelin {

struct FastModeState {
    std::vector<std::int32_t> FastCounts;   // indices 0..FInterval
    int PointIndex = 0;
    float PointSpacing = 0;
    double EndTime = 0;                      // UT seconds since midnight at the end of the last run
    int Slips = 0;                           // points whose gate did not follow within the rhythm
};

}  // namespace korvelin
