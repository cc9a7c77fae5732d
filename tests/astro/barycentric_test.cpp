// BJD_TDB and HJD against the values astropy 5.2 gives for the same moments
// and stars (Time.tdb plus light_travel_time at the geocentre, its built-in
// ephemeris), and Hardie's airmass against its published polynomial.
#include "astro/barycentric.h"

#include <gtest/gtest.h>

#include <cmath>

namespace astro {
namespace {

struct Reference {
    const char* Moment;
    double RaHours, DecDegrees;
    double JdUtc;
    double Bjd1, Bjd2;   // BJD_TDB as astropy's two parts
    double Hjd;
};

// Across a year's seasons, both hemispheres, a star near the pole of the
// ecliptic and one on the equator, and both sides of a leap second.
constexpr Reference Table[] = {
    {"2026-01-15 21:30:00", 22.4861, 58.4153, 2461056.395833333, 2461056.0, 0.3962315869, 2461056.395443354},
    {"2024-06-21 03:10:00", 18.6156, 38.7837, 2460482.631944444, 2460483.0, -0.3645682750, 2460482.634624480},
    {"2016-12-31 23:59:59", 6.7525, -16.7161, 2457754.499976852, 2457755.0, -0.4948411643, 2457754.504344196},
    {"2017-01-01 00:00:01", 6.7525, -16.7161, 2457754.500011574, 2457755.0, -0.4948064419, 2457754.504378918},
    {"2030-09-10 12:00:00", 0.0, 0.0, 2462755.000000000, 2462755.0, 0.0064740935, 2462755.005675932},
    {"2000-01-01 12:00:00", 12.0, -89.0, 2451545.000000000, 2451545.0, -0.0014549716, 2451544.997796110},
};

TEST(Barycentric, BjdTdbAndHjdAgreeWithAstropyToAMicroday) {
    for (const Reference& r : Table) {
        SCOPED_TRACE(r.Moment);
        Equatorial star{r.RaHours, r.DecDegrees};
        double bjd = BarycentricJulianDateTdb(r.JdUtc, star);
        EXPECT_NEAR(bjd - r.Bjd1, r.Bjd2, 1e-6);
        EXPECT_NEAR(HeliocentricJulianDate(r.JdUtc, star), r.Hjd, 1e-6);
    }
}

TEST(Airmass, HardieFollowsItsPolynomialAndStopsAt85Degrees) {
    struct Case {
        double Zenith;
        double Expected;   // 0: nothing
    } cases[] = {{0, 1.0}, {60, 1.9945}, {-60, 1.9945}, {80, 5.5979}, {85, 10.2106}, {85.5, 0}, {90, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Zenith);
        std::optional<double> x = AirmassHardie(c.Zenith);
        if (c.Expected == 0) {
            EXPECT_FALSE(x);
        } else {
            ASSERT_TRUE(x);
            EXPECT_NEAR(*x, c.Expected, 1e-4);
        }
    }
}

TEST(Airmass, TheFrameUsesTheFormulaItIsGiven) {
    Site site{50, 10, 0};
    Equatorial star{3, 20};
    double jd = 2461056.40;
    AirmassFrame young(site), hardie(site, AirmassFormula::Hardie);
    double z = 90 - HorizontalAt(site, star, jd).Altitude;
    EXPECT_NEAR(*young.AirmassAt(star, jd), *AirmassYoung(z), 1e-5);
    EXPECT_NEAR(*hardie.AirmassAt(star, jd), *AirmassHardie(z), 1e-5);
    EXPECT_NE(*young.AirmassAt(star, jd), *hardie.AirmassAt(star, jd));
}

}  // namespace
}  // namespace astro
