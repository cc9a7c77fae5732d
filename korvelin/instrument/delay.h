// DELAY: a wait of a number of seconds on the time-of-day clock.
#pragma once

#include "korvelin/korvelin.h"

namespace korvelin {

void Delay(Korvelin& k, float seconds);

}  // namespace korvelin
