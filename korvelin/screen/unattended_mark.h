// The mark on the lower edge of the Instrument Status window while OList runs
// ask nothing, so whoever comes to the telescope sees at once that nobody is
// expected to answer.
#pragma once

#include "korvelin/context/korvelin.h"

namespace korvelin {

// Draws the mark while UnattendedOList is set, the plain frame otherwise.
void DrawUnattendedMark(Korvelin& k);

}  // namespace korvelin
