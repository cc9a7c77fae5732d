// The Count Status window's log: 11 lines, line 1 the newest.
#pragma once

#include <array>
#include <string>

namespace korvelin {

struct ReadingLog {
    static constexpr int Lines = 11;
    std::array<std::string, Lines + 1> Line{};   // 1..11
};

}  // namespace korvelin
