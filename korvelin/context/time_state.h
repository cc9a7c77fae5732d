// The clock texts and month lengths kept by the time and date handling.
#pragma once

#include <array>
#include <string>

namespace korvelin {

struct TimeState {
    std::string UTTime = "          ";     // 10: HH:MM:SS blank-padded
    std::string UTDate = "          ";     // 10: MM-DD-YYYY
    std::string LocalTime = "          ";
    std::string LocalDate = "          ";
    std::array<float, 13> MonthLengths{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Whether the system clock is synchronised, and when that was last asked
    // (monotonic seconds; negative: never).
    bool ClockInSync = true;
    double SyncCheckedAt = -1.0;
};

}  // namespace korvelin
