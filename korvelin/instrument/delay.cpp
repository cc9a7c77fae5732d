// DELAY. The wait runs on the monotonic clock rather than the time of day:
// it then needs no care at midnight and a clock set back or forward while it
// runs (a time-zone change, the time service) neither ends it early nor
// holds it.
#include "korvelin/instrument/delay.h"

#include "korvelin/instrument/board_protocol.h"

namespace korvelin {

void Delay(Instrument& in, float seconds) { board_protocol::WaitSeconds(in, seconds); }

}  // namespace korvelin
