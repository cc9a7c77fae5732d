/*
 * Turns a star's name into the coordinates a mount is sent to, or into the reason there are none;
 * Ok becomes true only after the last step, so test it before using Apparent.
 */
#include "korvelin/mount/mount_target.h"

#include <cstdio>

#include "astro/apparent.h"

namespace korvelin {


MountTarget TargetFor(const astro::SkyFile& sky, std::string_view star, bool besideStar, double offsetArcsec,
                      double jdUtc) {
    MountTarget target;
    const astro::Star* found = astro::FindStar(sky, star);
    if (!found) {
        target.Why = std::string(star) + " is not in the star list";
        return target;
    }
    astro::Equatorial place = found->Position;
    if (besideStar) place = astro::OffsetInDeclination(place, offsetArcsec);
    double altitude = astro::HorizontalAt(sky.Site, place, jdUtc).Altitude;
    // The altitude is that of the offset place, though the message names the star. Exactly 0 is
    // turned down too.
    if (altitude <= 0) {
        char degrees[16];
        std::snprintf(degrees, sizeof degrees, "%.0f", altitude);
        target.Why = found->Name + " is below the horizon (altitude " + degrees + " deg)";
        return target;
    }
    target.Apparent = astro::ApparentOfDate(place, jdUtc);
    target.Ok = true;
    return target;
}

std::optional<double> JulianDateNow(platform::Clock& clock) {
    platform::WallTime ut = clock.UniversalTime();
    int year = 0, month = 0, day = 0;
    // The date comes as text, so a failed parse stops here, before a Julian date is built from
    // unread numbers.
    if (!astro::ParseClockDate(ut.Date, year, month, day)) return std::nullopt;
    return astro::JulianDateUtc(year, month, day, ut.Seconds);
}

}  // namespace korvelin
