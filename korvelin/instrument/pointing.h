// Where the telescope points: the board is told the object, or the sky
// beside it, whenever that changes. A real board takes no notice; the
// simulated one shows that object's light.
#pragma once

#include <string_view>

#include "korvelin/instrument/instrument.h"

namespace korvelin {

void PointTelescope(Instrument& in, std::string_view object, bool sky);
// Where a mount points (J2000), and whether it still moves: the simulated
// board then shows what falls in the diaphragm there.
void PointTelescopeAt(Instrument& in, double raHours, double decDegrees, bool moving);

}  // namespace korvelin
