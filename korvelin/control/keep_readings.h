// The way out on an end signal (SIGHUP, SIGTERM, SIGINT): every reading
// already taken goes into the data file before the program ends.
#pragma once

#include "korvelin/context/korvelin.h"

namespace korvelin {

// Writes what the program holds and has not written: the record of the
// interval in progress (with the comment typed so far when the comments
// question was waiting), an OList's pending record, and the points of a
// FastMode run counted so far with their times.
void KeepReadings(Korvelin& k);

}  // namespace korvelin
