/*
 * Checks the reader of the sky text file and the lookups that work on the record it fills.
 * ParseSkyFile turns text held in memory into a SkyFile or gives one error message; the star,
 * magnitude, light-curve and occultation functions are then asked about that record. Two tests go
 * through ReadSkyFile and a directory instead, one with files it writes itself and one with the
 * site directory of the source tree. The tests that use Sample address its stars by index, so the
 * order of its blocks matters.
 */
#include "astro/sky_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace astro {
namespace {

// The text varies what the reader must accept: names and values in either case, a tab before STAR,
// sexagesimal and decimal positions, a star without ROLE, and an occultation that writes its
// star's name in another case. A star added before Algol shifts the indices used below, and one
// added anywhere changes the asserted count of three.
constexpr std::string_view Sample = R"(* a small sky
latitude = +49:12:00
LONGITUDE = 16.5
HEIGHT = 300
OBSCODE = xyz
SCINTILLATION = ON
EPSILON = -0.03
MU = 1.02
BAND6 = V
band2 = none
SKY_V = 150
EXTINCTION_V = 0.21
ZEROPOINT_V = 17.5
COLOUR_V = 0.03

STAR = Del Cep
RA = 22:29:10.27
DEC = +58:24:54.7
V = 3.48
BV = 0.60
VR = 0.45
ROLE = variable
CHART = X26986
PERIOD = 5.366
EPOCH = 2436075.445
AMPLITUDE = 0.89
SHAPE = SINE
	STAR = HD 213306 long name
RA = 22.48
DEC = 58.2
V = 5.36
BV = 0.35
ROLE = COMPARISON
STAR = Algol
RA = 03:08:10.13
DEC = +40:57:20.3
V = 2.09
BV = -0.05
SHAPE = ECLIPSE
PERIOD = 2.867
EPOCH = 2445641.554
DEPTH = 1.3
WIDTH = 0.14
OCCULTATION = algol
DATE = 2025-02-10
DISAPPEAR = 23:59:30.0
REAPPEAR = 00:00:10.5
)";

// A refusal is recorded with its message, but the caller still gets a record and carries on.
// ASSERT_TRUE cannot stand here, because it returns without a value and so needs a void function.
SkyFile ParseGood(std::string_view text) {
    SkyFile sky;
    std::string error;
    EXPECT_TRUE(ParseSkyFile(text, "SKY.CFG", sky, error)) << error;
    return sky;
}

TEST(SkyFile, ReadsTheSiteBandsStarsAndEvents) {
    SkyFile sky = ParseGood(Sample);
    // Sexagesimal values are put together by division (49 + 12/60), so they are compared with a
    // tolerance; plain decimals must come out exactly as the compiler reads the same digits.
    EXPECT_NEAR(sky.Site.Latitude, 49.2, 1e-12);
    EXPECT_EQ(sky.Site.Longitude, 16.5);
    EXPECT_EQ(sky.Site.Height, 300);
    EXPECT_EQ(sky.Obscode, "XYZ");
    EXPECT_TRUE(sky.Scintillation);
    EXPECT_EQ(sky.Epsilon, -0.03);
    EXPECT_EQ(sky.Mu, 1.02);
    // Sample has no BAND3 line, so V at position 3 is what the record holds when the file is
    // silent. Position 6 comes from the file.
    EXPECT_EQ(sky.BandAtPosition[3], Band::V);
    EXPECT_EQ(sky.BandAtPosition[6], Band::V);
    // NONE leaves a position without a band, the same state as position 7, which the file never
    // mentions.
    EXPECT_FALSE(sky.BandAtPosition[2]);
    EXPECT_FALSE(sky.BandAtPosition[7]);
    // Bands is indexed by the numeric value of the Band enumerator, so it depends on the order of
    // that enumeration.
    const BandTerms& v = sky.Bands[static_cast<int>(Band::V)];
    EXPECT_EQ(v.Sky, 150);
    EXPECT_EQ(v.Extinction, 0.21);
    EXPECT_EQ(v.ZeroPoint, 17.5);
    EXPECT_EQ(v.ColourTerm, 0.03);
    ASSERT_EQ(sky.Stars.size(), 3u);
    const Star& cep = sky.Stars[0];
    EXPECT_EQ(cep.Name, "Del Cep");
    EXPECT_EQ(cep.Role, StarRole::Variable);
    EXPECT_EQ(cep.Chart, "X26986");
    EXPECT_NEAR(cep.Position.DecDegrees, 58 + 24 / 60.0 + 54.7 / 3600, 1e-9);
    EXPECT_EQ(sky.Stars[1].Role, StarRole::Comparison);
    EXPECT_EQ(sky.Stars[2].Role, StarRole::Unspecified);
    EXPECT_EQ(sky.Stars[2].Curve.Shape, LightCurve::Shape::Eclipse);
    // Colours are differences from V: B is V + BV = 4.08 and R is V - VR = 3.03. The star gives no
    // colour that leads to U or I, so those two have no magnitude instead of a substitute.
    EXPECT_EQ(CatalogueMagnitude(cep, Band::B), 3.48 + 0.60);
    EXPECT_EQ(CatalogueMagnitude(cep, Band::R), 3.48 - 0.45);
    EXPECT_FALSE(CatalogueMagnitude(cep, Band::U));
    EXPECT_FALSE(CatalogueMagnitude(cep, Band::I));
    ASSERT_EQ(sky.Occultations.size(), 1u);
    EXPECT_EQ(sky.Occultations[0].Day, 10);
    // The time is kept as seconds of its own day, 10.5, without 86400 added for the midnight in
    // between. Whoever uses it must notice that it is smaller than the disappearance, 86370.
    EXPECT_NEAR(sky.Occultations[0].Reappear, 10.5, 1e-9);
}

TEST(SkyFile, LightCurvesAndTheOccultation) {
    SkyFile sky = ParseGood(Sample);
    const Star& cep = sky.Stars[0];
    double epoch = cep.Curve.Epoch, period = cep.Curve.Period;
    // The sine curve is brightest at the epoch, where the star has its catalogue magnitude, and
    // faintest half a period later, fainter by the full amplitude.
    EXPECT_NEAR(*MagnitudeAt(cep, Band::V, epoch + 7 * period), 3.48, 1e-9);           // maximum
    EXPECT_NEAR(*MagnitudeAt(cep, Band::V, epoch + 2.5 * period), 3.48 + 0.89, 1e-9);  // minimum
    // A quarter period before the epoch the change is half the amplitude, 0.445, and it is added
    // to the B magnitude 4.08. This also covers a date earlier than the epoch.
    EXPECT_NEAR(*MagnitudeAt(cep, Band::B, epoch - 0.25 * period), 4.08 + 0.445, 1e-9);

    const Star& algol = sky.Stars[2];
    // An eclipse is deepest at the epoch plus whole periods. WIDTH is its full length as a
    // fraction of the period, so 0.14 reaches 0.07 to either side of the middle: at 0.035 half the
    // depth of 1.3 is left, and at 0.071 the eclipse is over and the change is exactly 0.
    double mid = algol.Curve.Epoch + 100 * algol.Curve.Period;
    EXPECT_NEAR(LightCurveChange(algol.Curve, mid), 1.3, 1e-9);
    EXPECT_NEAR(LightCurveChange(algol.Curve, mid + 0.035 * algol.Curve.Period), 0.65, 1e-6);   // half way out
    EXPECT_EQ(LightCurveChange(algol.Curve, mid - 0.071 * algol.Curve.Period), 0);
    EXPECT_EQ(LightCurveChange(algol.Curve, mid + 0.5 * algol.Curve.Period), 0);

    double day = *JulianDateUtc(2025, 2, 10, 0);
    // The star vanishes at second 86370 and returns 10.5 seconds into the next day. The moments
    // tried lie at least half a second from either end, far more than the rounding of a Julian
    // Date held in a double, some hundredths of a millisecond.
    EXPECT_FALSE(Occulted(sky, algol, day + 86369.0 / 86400));
    EXPECT_TRUE(Occulted(sky, algol, day + 86371.0 / 86400));
    EXPECT_TRUE(Occulted(sky, algol, day + 1 + 10.0 / 86400));   // past midnight
    EXPECT_FALSE(Occulted(sky, algol, day + 1 + 11.0 / 86400));
    // The moment lies inside the event, so only the star's name can make the answer false.
    EXPECT_FALSE(Occulted(sky, cep, day + 86371.0 / 86400));
}

TEST(SkyFile, StarNamesMatchWithoutCaseAndBlanks) {
    SkyFile sky = ParseGood(Sample);
    // The result points into sky.Stars, so it holds only while that vector is left alone.
    EXPECT_EQ(FindStar(sky, "DEL CEP"), &sky.Stars[0]);
    EXPECT_EQ(FindStar(sky, "delcep"), &sky.Stars[0]);
    EXPECT_EQ(FindStar(sky, " D E L  C E P "), &sky.Stars[0]);
    EXPECT_EQ(FindStar(sky, "HD 213306 long name"), &sky.Stars[1]);
    EXPECT_EQ(FindStar(sky, "HD 213306 "), &sky.Stars[1]);   // as the data file cuts it to 10
    // Only the cut at ten characters counts as a match; a shorter beginning of a name finds
    // nothing, and neither does an empty name.
    EXPECT_EQ(FindStar(sky, "HD 2133"), nullptr);
    EXPECT_EQ(FindStar(sky, "SKY"), nullptr);
    EXPECT_EQ(FindStar(sky, ""), nullptr);
    EXPECT_TRUE(SameStarName("rt aur", "RTAUR"));
    EXPECT_FALSE(SameStarName("RT AUR", "RS AUR"));
}

TEST(SkyFile, BadLinesAreRefusedWithTheLineAndTheExpectedForm) {
    struct Case { const char* Text; const char* Error; } cases[] = {
        {"LATITUDE = 95", "SKY.CFG line 1: expected LATITUDE = degrees north (+dd:mm:ss or decimal, south negative), found \"LATITUDE = 95\""},
        {"* ok\nLONGITUDE 16", "SKY.CFG line 2: expected a line NAME = value or a \"*\" comment, found \"LONGITUDE 16\""},
        {"COLOR_V = 1", "SKY.CFG line 1: expected one of STAR, OCCULTATION, LATITUDE, LONGITUDE, HEIGHT, OBSCODE, "
                        "BAND1 to BAND10, SKY_x, EXTINCTION_x, EXTINCTION2_x, ZEROPOINT_x, COLOUR_x (x one of U, B, V, R, I), "
                        "SCINTILLATION, APERTURE, EPSILON, MU, GRADIENT, GRADIENT_RA, GRADIENT_DEC, found \"COLOR_V = 1\""},
        {"SKY_Q = 1", "SKY.CFG line 1: expected SKY_U, SKY_B, SKY_V, SKY_R or SKY_I, found \"SKY_Q = 1\""},
        {"EXTINCTION_B = -0.1", "SKY.CFG line 1: expected EXTINCTION_B = magnitudes per airmass (0 or more), found \"EXTINCTION_B = -0.1\""},
        {"GRADIENT = -1", "SKY.CFG line 1: expected GRADIENT = percent of the sky per degree nearer GRADIENT_RA, GRADIENT_DEC (0 to 100), found \"GRADIENT = -1\""},
        {"BAND11 = V", "SKY.CFG line 1: expected BAND1 to BAND10, found \"BAND11 = V\""},
        {"BAND3 = Q", "SKY.CFG line 1: expected BAND3 = U, B, V, R, I or NONE, found \"BAND3 = Q\""},
        {"SCINTILLATION = yes", "SKY.CFG line 1: expected SCINTILLATION = ON or OFF, found \"SCINTILLATION = yes\""},
        {"RA = 10:00:00", "SKY.CFG line 1: expected a STAR = name line before the star's RA, found \"RA = 10:00:00\""},
        {"DATE = 2025-01-01", "SKY.CFG line 1: expected an OCCULTATION = star line before its DATE, found \"DATE = 2025-01-01\""},
        {"STAR = A\nRA = 25:00:00", "SKY.CFG line 2: expected RA = hh:mm:ss.s or decimal hours (J2000), found \"RA = 25:00:00\""},
        {"STAR = A\nV = bright", "SKY.CFG line 2: expected V = a magnitude, found \"V = bright\""},
        {"STAR = A\nROLE = target", "SKY.CFG line 2: expected ROLE = VARIABLE, COMPARISON, CHECK or STANDARD, found \"ROLE = target\""},
        {"STAR = A\nWIDTH = 1.5", "SKY.CFG line 2: expected WIDTH = a fraction of the period (0 to 1), found \"WIDTH = 1.5\""},
        {"STAR = A\nRA = 1\nDEC = 2\nV = 3\nBV = 0\nSTAR = a ", "SKY.CFG line 6: expected a star name not used before (line 1), found \"STAR = a\""},
        {"STAR =", "SKY.CFG line 1: expected STAR = a star name, found \"STAR =\""},
        // Incomplete blocks are named by their first line, when they end.
        {"STAR = A\nRA = 1\nV = 3\nSTAR = B", "SKY.CFG line 1: the star \"A\" lacks DEC, BV"},
        {"STAR = A\nRA = 1\nDEC = 2\nV = 3\nBV = 0\nPERIOD = 2", "SKY.CFG line 1: the star \"A\" lacks SHAPE"},
        {"STAR = A\nRA = 1\nDEC = 2\nV = 3\nBV = 0\nSHAPE = eclipse\nPERIOD = 2\nEPOCH = 2450000",
         "SKY.CFG line 1: the star \"A\" lacks DEPTH, WIDTH"},
        {"STAR = A\nRA = 1\nDEC = 2\nV = 3\nBV = 0\nOCCULTATION = A\nDATE = 2025-01-01\nDISAPPEAR = 01:00:00",
         "SKY.CFG line 6: an occultation needs DATE, DISAPPEAR and REAPPEAR"},
        {"OCCULTATION = Z\nDATE = 2025-01-01\nDISAPPEAR = 01:00:00\nREAPPEAR = 01:00:05",
         "SKY.CFG line 1: the occultation's star \"Z\" has no STAR block"},
        {"STAR = A\nRA = 1\nDEC = 2\nV = 3\nBV = 0\nOCCULTATION = A\nDATE = 2025-02-30",
         "SKY.CFG line 7: expected DATE = the UT date, YYYY-MM-DD, found \"DATE = 2025-02-30\""},
        {"STAR = A\nRA = 1\nDEC = 2\nV = 3\nBV = 0\nOCCULTATION = A\nREAPPEAR = 24:00:00",
         "SKY.CFG line 7: expected REAPPEAR = UT hh:mm:ss.s, found \"REAPPEAR = 24:00:00\""},
    };
    for (const Case& c : cases) {
        SkyFile sky;
        // The mark is set before parsing, so a parser that filled the caller's record as it went,
        // or cleared it first, would be caught.
        sky.Obscode = "KEPT";
        std::string error;
        EXPECT_FALSE(ParseSkyFile(c.Text, "SKY.CFG", sky, error)) << c.Text;
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(sky.Obscode, "KEPT") << "a refused file leaves the record as it was";
    }
}

// The steps build on each other: no file, then a good one, then a bad one written over it, all
// with the same sky variable.
TEST(SkyFile, ReadsFromTheObservingDirectoryInAnyCase) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("sky_file_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    platform::Files files(dir);
    std::optional<SkyFile> sky;
    std::string error;
    // A missing file is a success with an empty sky; false is kept for a file that is there but
    // refused. Callers must therefore test both the result and the optional.
    EXPECT_TRUE(ReadSkyFile(files, SkyFileName, sky, error));
    EXPECT_FALSE(sky) << "no file, no sky";
    {
        // Binary mode keeps the CR LF pairs as written on every platform. The inner block closes
        // the stream, so the text is on disk before it is read.
        std::ofstream out(dir / "sky.cfg", std::ios::binary);
        out << "* dos lines\r\nLATITUDE = -30\r\nSTAR = X\r\nRA = 1\r\nDEC = 2\r\nV = 3\r\nBV = 0\r\n";
    }
    EXPECT_TRUE(ReadSkyFile(files, SkyFileName, sky, error)) << error;
    ASSERT_TRUE(sky);
    EXPECT_EQ(sky->Site.Latitude, -30);
    EXPECT_EQ(sky->Stars.size(), 1u);
    {
        std::ofstream out(dir / "sky.cfg", std::ios::binary);
        out << "STAR = X\nRA = 1\nDEC = 2\nV = 3\n";
    }
    EXPECT_FALSE(ReadSkyFile(files, SkyFileName, sky, error));
    EXPECT_EQ(error, "SKY.CFG line 1: the star \"X\" lacks BV");
    // The good record from the previous read must be gone after a refusal, so that no stale sky is
    // used.
    EXPECT_FALSE(sky);
    std::filesystem::remove_all(dir);
}

TEST(SkyFile, TheShippedSkyHoldsTheDifferentialTrio) {
    // KM_SOURCE_DIR has to be defined by the build as a string. The test reads the real site file,
    // so editing its stars, roles or latitude can make it fail.
    std::filesystem::path site = std::filesystem::path(KM_SOURCE_DIR) / "site";
    platform::Files files(site);
    std::optional<SkyFile> sky;
    std::string error;
    ASSERT_TRUE(ReadSkyFile(files, SkyFileName, sky, error)) << error;
    ASSERT_TRUE(sky);
    const Star* variable = FindStar(*sky, "del cep");
    const Star* comparison = FindStar(*sky, "ZET CEP");
    const Star* check = FindStar(*sky, "EPS CEP");
    // The three pointers are used right after this, so a star that was not found must end the test
    // here.
    ASSERT_TRUE(variable && comparison && check);
    EXPECT_EQ(variable->Role, StarRole::Variable);
    EXPECT_EQ(comparison->Role, StarRole::Comparison);
    EXPECT_EQ(check->Role, StarRole::Check);
    EXPECT_EQ(variable->Curve.Shape, LightCurve::Shape::Sine);
    EXPECT_TRUE(sky->Epsilon && sky->Mu);
    // All three stay above the horizon all night at the site.
    for (const Star* star : {variable, comparison, check})
        EXPECT_GT(star->Position.DecDegrees, 90 - sky->Site.Latitude) << star->Name;
}

}  // namespace
}  // namespace astro
