// Where a catalogue star and the Sun are seen on a date, for pointing a
// mount and for the night's limits. A GoTo mount and its INDI driver speak
// in apparent places ("JNow": true equator and equinox of the date, with
// aberration and light deflection); the star list holds J2000 (ICRS) places.
// Both directions go through ERFA's astrometry routines, so a place brought
// to the date and back is the place again to well under a milliarcsecond.
#pragma once

#include "astro/astro.h"

namespace astro {

// The apparent place of a J2000 (ICRS) position at a moment (UTC, TT for
// the date is derived from it), without proper motion or parallax.
Equatorial ApparentOfDate(const Equatorial& j2000, double jdUtc);

// The J2000 (ICRS) position of an apparent place of the date.
Equatorial J2000OfApparent(const Equatorial& apparent, double jdUtc);

// The angle between two positions of one frame, in arcseconds.
double SeparationArcsec(const Equatorial& a, const Equatorial& b);

// A position moved by a number of arcseconds north in declination (south
// when negative); past a pole it comes down the other side.
Equatorial OffsetInDeclination(const Equatorial& position, double arcsec);

// The geocentric J2000 direction to the Sun (good to a few arcseconds).
Equatorial SunPosition(double jdUtc);

// The Sun's altitude at the site in degrees, without refraction: the night
// begins when it falls below the twilight the observer chose (-12 nautical,
// -18 astronomical).
double SunAltitude(const Site& site, double jdUtc);

}  // namespace astro
