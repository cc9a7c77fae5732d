// The FastMode header and point lines (no line ends).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korvelin/context/acquisition_files.h"

namespace korvelin {

// fileDate is the computer's date, MM-DD-YYYY.
std::vector<std::string> FastHeaderLines(std::string_view dataFileName, int hardwareType,
                                         std::string_view fileDate);
std::string FastPointLine(const FastPoint& point);   // 29 characters for counts below 100,000

}  // namespace korvelin
