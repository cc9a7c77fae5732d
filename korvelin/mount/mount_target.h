// Where the mount is sent for an OList entry: the star's J2000 place from
// the star list (SKY.CFG), moved north for the sky beside it, checked
// against the horizon and brought to the apparent place of the date.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "astro/sky_file.h"
#include "platform/clock.h"

namespace korvelin {

struct MountTarget {
    bool Ok = false;
    astro::Equatorial Apparent;   // of the date, for the mount
    std::string Why;                        // when not ok
};

// The target for a star, or for the sky offsetArcsec north of it.
MountTarget TargetFor(const astro::SkyFile& sky, std::string_view star, bool besideStar,
                      double offsetArcsec, double jdUtc);

// The clock's universal time as a Julian date; nothing when its date cannot be read.
std::optional<double> JulianDateNow(platform::Clock& clock);

}  // namespace korvelin
