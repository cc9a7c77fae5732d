// FastMode: back-to-back short integrations, timed and written after the run.
#pragma once

#include <vector>

#include "korvelin/context/korvelin.h"

namespace korvelin {

void RunFastMode(Korvelin& k, int mode);   // 0 test, 1 A, 2 B
// The points of a FastMode-A or -B run cut short by an end signal, with
// their times, into the data file: those not written yet.
void KeepFastModePoints(Korvelin& k);

// How many gates of a series did not follow the one before within the
// board's rhythm: seen holds, oldest first, when each gate was found ended
// (monotonic seconds), spacing the time from one gate's end to the next.
int CountSlips(const std::vector<double>& seen, double spacing);

}  // namespace korvelin
