// The texts of a time of day and a date as the programs' files write them.
#pragma once

#include <string>

namespace formats {

// HH:MM:SS.mmm of seconds since midnight, cut (not rounded) to the millisecond.
std::string SecondsText(double seconds);
// "MAR  5 1998" of a "MM-DD-YYYY" date: the data file header's form.
std::string DateWords(const std::string& date);

}  // namespace formats
