// Julian Dates, altitude, airmass and the heliocentric correction, each
// against a reference worked out here by other means: the calendar and
// sidereal-time formulas of the almanac tradition, rigorous precession by
// the angles zeta, z and theta, the spherical triangle of the hour angle, and
// a low-precision Sun for the light time.
#include "astro/astro.h"

#include <gtest/gtest.h>

#include <cmath>

namespace astro {
namespace {

constexpr double Rad = M_PI / 180.0;

// Julian Day of a Gregorian calendar date at 0h plus the day fraction.
double ReferenceJd(int y, int m, int d, double seconds) {
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    int a = y / 100;
    int b = 2 - a + a / 4;
    return std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + d + b - 1524.5 + seconds / 86400.0;
}

// Greenwich mean sidereal time in degrees (IAU 1982 expression in UT).
double ReferenceGmst(double jd) {
    double t = (jd - 2451545.0) / 36525.0;
    double g = 280.46061837 + 360.98564736629 * (jd - 2451545.0) + 0.000387933 * t * t - t * t * t / 38710000.0;
    return std::fmod(std::fmod(g, 360.0) + 360.0, 360.0);
}

// The altitude in degrees of a J2000 star: mean position precessed to the
// date, hour angle from mean sidereal time (no nutation, which moves a star
// by some seconds of arc only).
double ReferenceAltitude(double latitude, double longitude, double raHours, double decDegrees, double jd) {
    double t = (jd - 2451545.0) / 36525.0;
    double arcsec = Rad / 3600.0;
    double zeta = (2306.2181 * t + 0.30188 * t * t + 0.017998 * t * t * t) * arcsec;
    double z = (2306.2181 * t + 1.09468 * t * t + 0.018203 * t * t * t) * arcsec;
    double theta = (2004.3109 * t - 0.42665 * t * t - 0.041833 * t * t * t) * arcsec;
    double a0 = raHours * 15 * Rad, d0 = decDegrees * Rad;
    double A = std::cos(d0) * std::sin(a0 + zeta);
    double B = std::cos(theta) * std::cos(d0) * std::cos(a0 + zeta) - std::sin(theta) * std::sin(d0);
    double C = std::sin(theta) * std::cos(d0) * std::cos(a0 + zeta) + std::cos(theta) * std::sin(d0);
    double ra = std::atan2(A, B) + z;
    double dec = std::asin(C);
    double hourAngle = (ReferenceGmst(jd) + longitude) * Rad - ra;
    double phi = latitude * Rad;
    double sinH = std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec) * std::cos(hourAngle);
    return std::asin(sinH) / Rad;
}

// Young (1994) written out once more from the published coefficients.
double ReferenceAirmass(double altitude) {
    double c = std::sin(altitude * Rad);
    return (1.002432 * c * c + 0.148386 * c + 0.0096467) /
           (c * c * c + 0.149864 * c * c + 0.0102963 * c + 0.000303978);
}

TEST(JulianDate, KnownEpochsAndTheReferenceCalendar) {
    EXPECT_DOUBLE_EQ(*JulianDateUtc(2000, 1, 1, 43200), 2451545.0);
    EXPECT_DOUBLE_EQ(*JulianDateUtc(1858, 11, 17, 0), 2400000.5);
    struct Case { int Y, M, D; double S; } cases[] = {
        {1999, 12, 31, 86399.5}, {2024, 2, 29, 3600}, {2025, 3, 1, 0}, {1987, 6, 19, 43200}, {2100, 12, 31, 1}};
    for (const Case& c : cases)
        EXPECT_NEAR(*JulianDateUtc(c.Y, c.M, c.D, c.S), ReferenceJd(c.Y, c.M, c.D, c.S), 1e-8) << c.Y << "-" << c.M;
    EXPECT_FALSE(JulianDateUtc(2023, 2, 29, 0));
    EXPECT_FALSE(JulianDateUtc(2024, 13, 1, 0));
    EXPECT_FALSE(JulianDateUtc(2024, 1, 1, -1));
    EXPECT_FALSE(JulianDateUtc(2024, 1, 1, 86400.5));
}

TEST(Airmass, MatchesTheReferenceForATableOfSitesStarsAndTimes) {
    struct Case {
        const char* What;
        astro::Site Site;
        Equatorial Star;
        int Y, M, D;
        double Ut;   // hours
    } cases[] = {
        {"Vega from Greenwich", {51.4769, -0.0005, 46}, {18.61565, 38.78369}, 2024, 8, 15, 22.0},
        {"delta Cep from Kitt Peak", {31.9583, -111.5967, 2096}, {22.48619, 58.41519}, 2023, 10, 1, 4.0},
        {"alpha Cen from Siding Spring", {-31.2733, 149.0644, 1165}, {14.66014, -60.83398}, 2021, 5, 1, 12.0},
        {"Sirius from Mauna Kea, 1999", {19.8207, -155.4681, 4205}, {6.75248, -16.71612}, 1999, 1, 10, 8.0},
        {"RT Aur from Prague", {50.0755, 14.4378, 250}, {6.47614, 30.49303}, 2025, 1, 20, 20.5},
        {"Antares from Paranal, 2050", {-24.6275, -70.4044, 2635}, {16.49013, -26.43200}, 2050, 6, 21, 3.0},
        {"Polaris from Helsinki", {60.1699, 24.9384, 20}, {2.53030, 89.26411}, 2024, 12, 1, 18.25},
        {"eta Aql in the west", {40.0, -105.0, 1600}, {19.87455, 1.00566}, 2024, 9, 1, 7.0},
        {"eta Aql low in the west", {40.0, -105.0, 1600}, {19.87455, 1.00566}, 2024, 9, 1, 8.25},
    };
    for (const Case& c : cases) {
        double jd = ReferenceJd(c.Y, c.M, c.D, c.Ut * 3600);
        double refAltitude = ReferenceAltitude(c.Site.Latitude, c.Site.Longitude, c.Star.RaHours, c.Star.DecDegrees, jd);
        ASSERT_GT(refAltitude, 15) << c.What << ": the case must stand well above the horizon";
        Horizontal h = HorizontalAt(c.Site, c.Star, jd);
        EXPECT_NEAR(h.Altitude, refAltitude, 0.01) << c.What;
        std::optional<double> airmass = AirmassAt(c.Site, c.Star, jd);
        ASSERT_TRUE(airmass) << c.What;
        EXPECT_NEAR(*airmass, ReferenceAirmass(refAltitude), 0.001) << c.What << " at altitude " << refAltitude;
    }
}

TEST(Airmass, HandValuesAndTheHorizon) {
    EXPECT_NEAR(*AirmassYoung(0), 1.0, 1e-6);
    EXPECT_NEAR(*AirmassYoung(60), 1.99173, 1e-4);   // sec z is 2
    EXPECT_NEAR(*AirmassYoung(89.999), 31.7, 0.1);
    EXPECT_FALSE(AirmassYoung(90));
    EXPECT_FALSE(AirmassYoung(120));
    // A star culminates at 90 - |latitude - declination|: on the meridian at
    // the moment the local sidereal time equals its right ascension. At
    // J2000.0 itself the catalogue place is the place of the date, but for
    // nutation (seconds of arc).
    Site site{45.0, 10.0, 0};
    double jd = 2451545.0;
    double lst = LocalSiderealTime(site, jd);
    Equatorial onMeridian{lst, 20.0};
    EXPECT_NEAR(HorizontalAt(site, onMeridian, jd).Altitude, 65.0, 0.01);
    Equatorial atZenith{lst, 45.0};
    EXPECT_NEAR(*AirmassAt(site, atZenith, jd), 1.0, 1e-4);
    Equatorial belowPole{std::fmod(lst + 12, 24), -60.0};
    EXPECT_FALSE(AirmassAt(site, belowPole, jd));
}

// The Earth's heliocentric position from a low-precision Sun (good to
// 0.01 degree), in au on the J2000 equator.
void ReferenceEarth(double jd, double p[3]) {
    double t = (jd - 2451545.0) / 36525.0;
    double l0 = 280.46646 + 36000.76983 * t;
    double m = (357.52911 + 35999.05029 * t) * Rad;
    double c = (1.914602 - 0.004817 * t) * std::sin(m) + (0.019993 - 0.000101 * t) * std::sin(2 * m) +
               0.000289 * std::sin(3 * m);
    double e = 0.016708634 - 0.000042037 * t;
    double r = 1.000001018 * (1 - e * e) / (1 + e * std::cos(m + c * Rad));
    double lambda = (l0 + c - 1.396971 * t) * Rad;   // to the J2000 equinox
    double eps = 23.4392911 * Rad;
    // The Earth is opposite the Sun.
    p[0] = -r * std::cos(lambda);
    p[1] = -r * std::sin(lambda) * std::cos(eps);
    p[2] = -r * std::sin(lambda) * std::sin(eps);
}

TEST(HeliocentricJulianDate, LightTimeAlongTheLineToTheStar) {
    struct Case { Equatorial Star; int Y, M, D; } cases[] = {
        {{22.48619, 58.41519}, 2023, 10, 1}, {{6.47614, 30.49303}, 2025, 1, 20},
        {{18.0, -23.44}, 2024, 6, 21}, {{12.0, 0.0}, 2000, 3, 20}};
    for (const Case& c : cases) {
        double jd = ReferenceJd(c.Y, c.M, c.D, 0);
        double p[3];
        ReferenceEarth(jd, p);
        double ra = c.Star.RaHours * 15 * Rad, dec = c.Star.DecDegrees * Rad;
        double s[3] = {std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
        double lightTime = (p[0] * s[0] + p[1] * s[1] + p[2] * s[2]) * 149597870.7e3 / 299792458.0 / 86400.0;
        EXPECT_NEAR(HeliocentricJulianDate(jd, c.Star) - jd, lightTime, 2e-6) << c.Y;
        EXPECT_LE(std::fabs(lightTime), 0.0059);   // 1.0167 au at most
    }
}

TEST(Coordinates, RightAscensionAndDeclinationTexts) {
    struct Good { const char* Text; double Value; } ras[] = {
        {"22:29:10.27", 22 + 29 / 60.0 + 10.27 / 3600}, {"06 28 34.09", 6 + 28 / 60.0 + 34.09 / 3600},
        {"5:30", 5.5}, {"18.6156", 18.6156}, {" 00:00:00 ", 0}, {"23:59:59.9", 23 + 59 / 60.0 + 59.9 / 3600}};
    for (const Good& g : ras) {
        ASSERT_TRUE(ParseRightAscension(g.Text)) << g.Text;
        EXPECT_NEAR(*ParseRightAscension(g.Text), g.Value, 1e-9) << g.Text;
    }
    Good decs[] = {{"+58:24:54.7", 58 + 24 / 60.0 + 54.7 / 3600}, {"-00:30:00", -0.5}, {"- 16 42 58", -(16 + 42 / 60.0 + 58 / 3600.0)},
                   {"38.78369", 38.78369}, {"-90", -90}, {"+45:30.5", 45 + 30.5 / 60}};
    for (const Good& g : decs) {
        ASSERT_TRUE(ParseDeclination(g.Text)) << g.Text;
        EXPECT_NEAR(*ParseDeclination(g.Text), g.Value, 1e-9) << g.Text;
    }
    for (const char* bad : {"", "24:00:00", "12:60:00", "12:30:60", "-01:00:00", "12:30:00:01", "12::30", "1.5:30",
                            "12:30:", "abc", "12h30m"})
        EXPECT_FALSE(ParseRightAscension(bad)) << bad;
    for (const char* bad : {"+91", "+90:00:01", "45:-30", "+-45", "45:30:x", ""})
        EXPECT_FALSE(ParseDeclination(bad)) << bad;
    EXPECT_NEAR(*ParseLongitude("-111:35:48"), -(111 + 35 / 60.0 + 48 / 3600.0), 1e-9);
    EXPECT_FALSE(ParseLongitude("181"));
}

}  // namespace
}  // namespace astro
