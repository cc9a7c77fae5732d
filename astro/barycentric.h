// Barycentric Julian Date in Barycentric Dynamical Time (BJD_TDB), the time
// scale timing work is given in today: the moment on the TDB scale at which
// the light of a reading would have reached the solar system's barycentre.
#pragma once

#include "astro/astro.h"

namespace astro {

// BJD_TDB of a moment given as JD (UTC): UTC to TT by the leap seconds of
// ERFA's table, TT to TDB at the geocentre, and the light time along the
// line to the star across the Earth's barycentric position (the Roemer
// delay). The observer's place on the Earth (at most 21 ms) and the
// relativistic delays (microseconds) are left out: good to a few times
// 1e-7 day.
double BarycentricJulianDateTdb(double jdUtc, const Equatorial& star);

}  // namespace astro
