#include "korvelin/instrument/pointing.h"

namespace korvelin {

void PointTelescope(Instrument& in, std::string_view object, bool sky) {
    if (in.io.ports) in.io.ports->PointAt(object, sky);
}

void PointTelescopeAt(Instrument& in, double raHours, double decDegrees, bool moving) {
    if (in.io.ports) in.io.ports->PointAtPlace(raHours, decDegrees, moving);
}

}  // namespace korvelin
