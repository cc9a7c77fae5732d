#include "korvelin/instrument/pointing.h"

namespace korvelin {

void PointTelescope(Instrument& in, std::string_view object, bool sky) {
    if (in.io.ports) in.io.ports->PointAt(object, sky);
}

}  // namespace korvelin
