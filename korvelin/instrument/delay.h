// DELAY: a wait of a number of seconds.
#pragma once

#include "korvelin/instrument/instrument.h"

namespace korvelin {

void Delay(Instrument& in, float seconds);

}  // namespace korvelin
