#include "astro/apparent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace astro {
namespace {

double Jd(int y, int m, int d, double hours) { return *JulianDateUtc(y, m, d, hours * 3600); }

// The Sun culminates at 90 - |latitude - declination| and is lowest at
// -(90 - latitude - declination) near the solstice; at Greenwich its transit
// is within a few minutes of 12h UT.
TEST(SunAltitude, CulminationAndLowestAtTheSolsticeAtGreenwich) {
    Site greenwich{51.4769, 0, 0};
    EXPECT_NEAR(SunAltitude(greenwich, Jd(2026, 6, 21, 12.03)), 90 - 51.4769 + 23.43, 0.05);
    EXPECT_NEAR(SunAltitude(greenwich, Jd(2026, 6, 22, 0.03)), -(90 - 51.4769 - 23.43), 0.05);
    // At the March equinox the Sun sets at about 18h local time: altitude near 0.
    EXPECT_NEAR(SunAltitude(greenwich, Jd(2026, 3, 20, 18.1)), 0, 1.0);
}

TEST(ApparentPlace, GoesToTheDateAndBack) {
    Equatorial delCep{22.486186, 58.415194};
    double jd = Jd(2026, 9, 15, 21);
    Equatorial now = ApparentOfDate(delCep, jd);
    // Twenty-six years of precession move a star at this place by about a
    // quarter of a degree; aberration adds up to 20 arcseconds.
    double moved = SeparationArcsec(delCep, now);
    EXPECT_GT(moved, 600);
    EXPECT_LT(moved, 1500);
    Equatorial back = J2000OfApparent(now, jd);
    EXPECT_LT(SeparationArcsec(delCep, back), 0.001);
}

TEST(OffsetInDeclination, MovesNorthAndOverThePole) {
    Equatorial star{5, 30};
    EXPECT_NEAR(SeparationArcsec(star, OffsetInDeclination(star, 60)), 60, 1e-6);
    Equatorial nearPole = OffsetInDeclination({1, 89.99}, 72);
    EXPECT_NEAR(nearPole.DecDegrees, 89.99, 1e-9);
    EXPECT_NEAR(nearPole.RaHours, 13, 1e-9);
}

}  // namespace
}  // namespace astro
