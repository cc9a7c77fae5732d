// What a reading and a request become as INDI property values, free of the
// properties themselves: the numbers PMX_READING shows for a reading, the
// milliseconds a requested integration runs for, and how long each text a
// client may set can be.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "indi/photometer.h"

namespace pmx_indi {

inline constexpr int MaxIntegrationMs = 32000;   // the gate timer's longest accepted time

// PMX_READING's elements and PMX_READING_UT's text.
struct ReadingValues {
    double Count = 0;
    double Rate = 0;       // pulses a second at scale 1: the count over the seconds and the scale
    double JulianDate = 0;
    double Overflow = 0;   // 1 when the count is only the counter's floor
    std::string UtIso;
};
ReadingValues ValuesOf(const Reading& reading);

// The whole milliseconds a gate of that many seconds (or milliseconds)
// runs for, rounded half to even: the range check and the board take the
// same number. Nothing when the gate would be shorter than 1 ms, longer
// than the gate timer holds, or is no number.
std::optional<int> IntegrationFromSeconds(double seconds);
std::optional<int> IntegrationFromMilliseconds(double milliseconds);

// The longest text an element of a text property takes, by what it is for
// (the data file's columns, a file name); 0 for an element the driver does
// not know, which takes MaxAnyText.
inline constexpr std::size_t MaxAnyText = 256;
std::size_t TextLimit(std::string_view property, std::string_view element);

}  // namespace pmx_indi
