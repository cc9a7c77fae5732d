// Time and date: the UT and local clock texts, the Time window and the
// month lengths.
#pragma once

#include <string>

#include "korvelin/context/korvelin.h"
#include "formats/time_text.h"

namespace korvelin {

void BuildMonthLengths(Korvelin& k, int year);
void DrawTimeLabels(Korvelin& k);
void UpdateClock(Korvelin& k);
std::string ClockTime(Korvelin& k);            // HH:MM:SS.mmm of the PC clock now
using formats::SecondsText;                   // HH:MM:SS.mmm
double ToUTSeconds(Korvelin& k, double seconds);
std::string UTDateText(Korvelin& k);           // "MAR  5 1998"
std::string WaitKey(Korvelin& k);              // waits for a key, the clock kept current

bool IsLeapYear(int year);
// Asks at start-up and then once a minute (UpdateClock calls it) and marks
// the Time window's bottom frame "NOT SYNC" while the answer is no.
void CheckClockSync(Korvelin& k, bool force = false);
// Draws or removes the mark for the last answer (after a redraw).
void DrawSyncMark(Korvelin& k);

}  // namespace korvelin
