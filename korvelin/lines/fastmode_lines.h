// The FastMode header and point lines (no line ends).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korvelin/context/acquisition_files.h"

namespace korvelin {

// Every run's points follow a header of their own; runDate is the UT date
// of the run's first point, MM-DD-YYYY, and timing what the run's point
// times are good to, after the model word.
std::vector<std::string> FastHeaderLines(std::string_view dataFileName, int hardwareType,
                                         std::string_view runDate, std::string_view timing = {});
std::string FastPointLine(const FastPoint& point);   // 29 characters for counts below 100,000

}  // namespace korvelin
