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

bool IsLeapYear(int year);
// The kernel's view of the system clock: false when it is not synchronised
// (TIME_ERROR, STA_UNSYNC) or its estimated error exceeds 50 ms.
bool SystemClockSynchronised();
// Asks at start-up and then once a minute (UpdateClock calls it) and marks
// the Time window's bottom frame "NOT SYNC" while the answer is no.
void CheckClockSync(Korvelin& k, bool force = false);
// Draws or removes the mark for the last answer (after a redraw).
void DrawSyncMark(Korvelin& k);

}  // namespace korvelin
