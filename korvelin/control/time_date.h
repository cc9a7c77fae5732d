// Time and date: the UT and local clock texts, the Time window, the month
// lengths and the time options.
#pragma once

#include <string>

#include "korvelin/korvelin.h"

namespace korvelin {

void BuildMonthLengths(Korvelin& k, int year);
void DrawTimeLabels(Korvelin& k);
void UpdateClock(Korvelin& k);
std::string ClockTime(Korvelin& k);            // HH:MM:SS.mmm of the PC clock now
std::string SecondsText(double seconds);       // HH:MM:SS.mmm
double ToUTSeconds(Korvelin& k, double seconds);
std::string UTDateText(Korvelin& k);           // "MAR  5 1998"
std::string WaitKey(Korvelin& k);              // waits for a key, the clock kept current
void SetTimeOptions(Korvelin& k);

}  // namespace korvelin
