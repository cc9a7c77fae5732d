// The OList run: an observing list worked through entry by entry.
#pragma once

#include "korvelin/context/korvelin.h"

namespace korvelin {

void RunOListCommand(Korvelin& k);
void OListStep(Korvelin& k);
// The loop inside RunReadings while OListRun is 1.
void RunOListLoop(Korvelin& k);

}  // namespace korvelin
