#include "astro/apparent.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace astro {

namespace {

constexpr double HourToRad = ERFA_D2PI / 24.0;

// The two-part Terrestrial Time of a UTC moment.
void TerrestrialTime(double jdUtc, double& tt1, double& tt2) {
    double u1 = std::floor(jdUtc), u2 = jdUtc - std::floor(jdUtc);
    double tai1 = 0, tai2 = 0;
    eraUtctai(u1, u2, &tai1, &tai2);
    eraTaitt(tai1, tai2, &tt1, &tt2);
}

Equatorial FromRadians(double ra, double dec) {
    return {eraAnp(ra) / HourToRad, dec / ERFA_DD2R};
}

}  // namespace

Equatorial ApparentOfDate(const Equatorial& j2000, double jdUtc) {
    double tt1 = 0, tt2 = 0;
    TerrestrialTime(jdUtc, tt1, tt2);
    // TT stands in for TDB: they differ by under 2 ms.
    double ri = 0, di = 0, eo = 0;
    eraAtci13(j2000.RaHours * HourToRad, j2000.DecDegrees * ERFA_DD2R, 0, 0, 0, 0, tt1, tt2, &ri, &di, &eo);
    // CIRS right ascension counts from the CIO; the apparent one from the
    // equinox, the equation of the origins away.
    return FromRadians(ri - eo, di);
}

Equatorial J2000OfApparent(const Equatorial& apparent, double jdUtc) {
    double tt1 = 0, tt2 = 0;
    TerrestrialTime(jdUtc, tt1, tt2);
    // The equation of the origins of the date, to go from the equinox to the CIO.
    double astrom_eo = eraEo06a(tt1, tt2);
    double rc = 0, dc = 0, eo = 0;
    eraAtic13(apparent.RaHours * HourToRad + astrom_eo, apparent.DecDegrees * ERFA_DD2R, tt1, tt2, &rc, &dc, &eo);
    return FromRadians(rc, dc);
}

double SeparationArcsec(const Equatorial& a, const Equatorial& b) {
    return eraSeps(a.RaHours * HourToRad, a.DecDegrees * ERFA_DD2R, b.RaHours * HourToRad,
                   b.DecDegrees * ERFA_DD2R) / ERFA_DAS2R;
}

Equatorial OffsetInDeclination(const Equatorial& position, double arcsec) {
    double dec = position.DecDegrees + arcsec / 3600.0;
    double ra = position.RaHours;
    if (dec > 90 || dec < -90) {
        dec = dec > 90 ? 180 - dec : -180 - dec;
        ra = std::fmod(ra + 12, 24);
    }
    return {ra, dec};
}

Equatorial SunPosition(double jdUtc) {
    double tt1 = 0, tt2 = 0;
    TerrestrialTime(jdUtc, tt1, tt2);
    double pvh[2][3], pvb[2][3];
    eraEpv00(tt1, tt2, pvh, pvb);
    // The Earth's heliocentric position, turned round, points at the Sun.
    double toSun[3] = {-pvh[0][0], -pvh[0][1], -pvh[0][2]};
    double ra = 0, dec = 0;
    eraC2s(toSun, &ra, &dec);
    return FromRadians(ra, dec);
}

double SunAltitude(const Site& site, double jdUtc) {
    return HorizontalAt(site, SunPosition(jdUtc), jdUtc).Altitude;
}

}  // namespace astro
