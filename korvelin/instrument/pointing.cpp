/*
 * Passes the telescope's target, as an object or as coordinates, to the port bus; without a bus
 * nothing happens.
 */
#include "korvelin/instrument/pointing.h"

namespace korvelin {

void PointTelescope(Instrument& in, std::string_view object, bool sky) {
    if (in.Io.Ports) in.Io.Ports->PointAt(object, sky);
}

void PointTelescopeAt(Instrument& in, double raHours, double decDegrees, bool moving) {
    if (in.Io.Ports) in.Io.Ports->PointAtPlace(raHours, decDegrees, moving);
}

}  // namespace korvelin
