#include "astro/barycentric.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace astro {

double BarycentricJulianDateTdb(double jdUtc, const Equatorial& star) {
    // Two-part dates throughout: the day at its start and the fraction.
    double u1 = std::floor(jdUtc), u2 = jdUtc - u1;
    double tai1 = 0, tai2 = 0, tt1 = 0, tt2 = 0;
    eraUtctai(u1, u2, &tai1, &tai2);
    eraTaitt(tai1, tai2, &tt1, &tt2);
    // TDB - TT at the geocentre; the UT1 fraction it wants is UTC's, ample
    // for a term of under 2 ms.
    double ut = u2 + 0.5;
    double tdbMinusTt = eraDtdb(tt1, tt2, ut - std::floor(ut), 0, 0, 0);
    double tdb1 = tt1, tdb2 = tt2 + tdbMinusTt / ERFA_DAYSEC;
    double heliocentric[2][3], barycentric[2][3];
    eraEpv00(tdb1, tdb2, heliocentric, barycentric);
    double s[3];
    eraS2c(star.RaHours * (ERFA_D2PI / 24.0), star.DecDegrees * ERFA_DD2R, s);
    double lightSecondsPerAu = ERFA_DAU / ERFA_CMPS;
    double delay = eraPdp(barycentric[0], s) * lightSecondsPerAu;
    return tdb1 + (tdb2 + delay / ERFA_DAYSEC);
}

}  // namespace astro
