// KORVELIN's side of the instrument: what the board is set to shows in the
// Instrument Status window, a notice goes to the message line, a counted
// gate goes to the reading engine, and every long wait of the board looks
// for the ESC of a reading sequence.
#pragma once

#include "korvelin/context/korvelin.h"

namespace korvelin {

// Hands the instrument KORVELIN's observer and watch. Initialise does it
// first; a test that drives the board without Initialise calls it itself.
void ConnectInstrument(Korvelin& k);

}  // namespace korvelin
