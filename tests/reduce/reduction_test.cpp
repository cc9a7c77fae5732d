// Nights of known counts reduced to magnitudes worked by hand.
//
// The star list is delta Cephei with zeta Cephei (V 3.35, B-V 1.57) as the
// comparison and epsilon Cephei as the check. The sky gives 100 counts per
// second at scale 1; every star visit is three 10 s integrations, and the
// visits are a minute apart, so each variable visit falls half-way between
// the comparison visits around it. Net rates: comparison 1000/s
// (m = -7.5), check 2000/s, variable 400, 500 and 625/s through V, so
//   dv = 0.994850, 0.752575, 0.510300 (mean 0.752575, scatter 0.242275)
//   V  = 3.35 + 0.752575 = 4.102575, check 3.35 - 0.752575 = 2.597425.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "reduce/aavso_report.h"
#include "reduce/pep_reduction.h"
#include "reduce/star_readings.h"
#include "reduce/visits.h"
#include "reduce_fixture.h"

namespace reduce {
namespace {

using testing::RawHeader;
using testing::Record;

constexpr double SkyRate = 100;

const char* const StarList =
    "* Test stars\n"
    "LATITUDE = +49:54:38\n"
    "LONGITUDE = +14:47:01\n"
    "OBSCODE = XYZ\n"
    "STAR = DEL CEP\nRA = 22:29:10.27\nDEC = +58:24:54.7\nV = 3.48\nBV = 0.60\nROLE = VARIABLE\n"
    "STAR = ZET CEP\nRA = 22:10:51.28\nDEC = +58:12:04.5\nV = 3.35\nBV = 1.57\nROLE = COMPARISON\nCHART = X27419\n"
    "STAR = EPS CEP\nRA = 22:15:02.19\nDEC = +57:02:36.9\nV = 4.19\nBV = 0.28\nROLE = CHECK\n";

struct Entry {
    char Catalog;
    std::string Object;
    double Net;          // counts per second at scale 1 above the sky; the sky's own for SKY
    double Sky = SkyRate;   // the sky under a star
};

const std::vector<Entry> Standard = {
    {' ', "SKY", SkyRate}, {'C', "ZET CEP", 1000}, {'V', "DEL CEP", 400},  {'C', "ZET CEP", 1000},
    {'V', "DEL CEP", 500}, {'C', "ZET CEP", 1000}, {'V', "DEL CEP", 625},  {'C', "ZET CEP", 1000},
    {'C', "EPS CEP", 2000}, {'C', "ZET CEP", 1000}, {' ', "SKY", SkyRate},
};

// The lines of a night: each entry one visit of three integrations, a
// minute apart from 21:00:00, packed on one line or one count a line.
std::vector<std::string> NightLines(const std::vector<Entry>& entries, const std::string& filter, bool packed,
                                    int start = 21 * 3600, int spacing = 60, int holeAfter = -1, int hole = 0, int scale = 1) {
    std::vector<std::string> lines;
    int t = start;
    for (const Entry& e : entries) {
        if (static_cast<int>(&e - entries.data()) == holeAfter + 1) t += hole;
        double rate = IsSkyName(e.Object) ? e.Net : e.Net + e.Sky;
        std::string count = std::to_string(std::lround(rate * 10 * scale));
        auto clock = [](int s) {
            char text[16];
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
            return std::string(text);
        };
        if (packed) {
            lines.push_back(Record("01-15-2026", clock(t), e.Catalog, e.Object, filter, {count, count, count}, 10, scale));
        } else {
            for (int k = 0; k < 3; ++k)
                lines.push_back(Record("01-15-2026", clock(t + 11 * k), e.Catalog, e.Object, filter, {count}, 10, scale));
        }
        t += spacing;
    }
    return lines;
}

class ReductionTest : public testing::ReduceTest {
protected:
    Reduction Reduce(const std::vector<std::string>& lines, const std::string& extra = "",
                     const AirmassOf* airmass = nullptr) {
        std::vector<std::string> all = RawHeader();
        all.insert(all.end(), lines.begin(), lines.end());
        std::string file = WriteLines("NIGHT.RAW", all);
        std::string error;
        EXPECT_TRUE(astro::ParseSkyFile(std::string(StarList) + extra, "REDUCE.CFG", Stars, error)) << error;
        VisitBuilder visits;
        EXPECT_TRUE(ReadNight({file}, visits, error)) << error;
        Log = visits.Finish();
        return ReduceNight(Log, Stars, airmass ? *airmass : SiteAirmass(Stars.Site));
    }

    astro::SkyFile Stars;
    VisitLog Log;
};

TEST_F(ReductionTest, AStandardSequenceGivesTheHandWorkedMagnitudes) {
    for (bool packed : {true, false}) {
        Reduction r = Reduce(NightLines(Standard, " V", packed));
        EXPECT_TRUE(r.Refusals.empty()) << r.Refusals.front();
        ASSERT_EQ(r.Sequences.size(), 1u) << "packed " << packed;
        const SequenceResult& s = r.Sequences[0];
        EXPECT_EQ(s.Variable->Name, "DEL CEP");
        EXPECT_EQ(s.Comparison->Name, "ZET CEP");
        EXPECT_EQ(s.Check->Name, "EPS CEP");
        EXPECT_EQ(s.Band, astro::Band::V);
        EXPECT_FALSE(s.Transformed);
        ASSERT_EQ(s.Values.size(), 3u);
        const double each[] = {3.35 + 0.994850, 3.35 + 0.752575, 3.35 + 0.510300};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.Values[i].Value, each[i], 1e-6);
        EXPECT_NEAR(s.Magnitude, 4.102575, 1e-6);
        EXPECT_NEAR(*s.Scatter, 0.242275, 1e-6);
        // The values spread far beyond the counts' noise: the excess, taken
        // as the same noise in every reading, with the comparisons shared
        // between neighbouring values (weights 1/2, 1, 1, 1/2):
        // var(mean) = s^2 / ((3 x 1.5 - 5.5 / 3) / 2) x 5.5 / 9.
        EXPECT_NEAR(*s.Error, std::sqrt(0.242275 * 0.242275 / (4.0 / 3.0) * 5.5 / 9), 2e-4);
        EXPECT_NEAR(s.ComparisonInstrumental, -7.5, 1e-9);
        EXPECT_NEAR(*s.CheckInstrumental, -8.252575, 1e-6);
        EXPECT_NEAR(*s.CheckMagnitude, 2.597425, 1e-6);
        EXPECT_NEAR(*s.CheckCatalogue, 4.19, 1e-9);
        // The middle of the variable visits: 21:02, 21:04 and 21:06 and 6.5 s
        // (each stamp's second taken at its middle).
        EXPECT_NEAR(s.Jd, 2461055.5 + (21 * 3600 + 4 * 60 + 6.5) / 86400.0, 1e-9);
    }
}

TEST_F(ReductionTest, ThePhotonErrorCountsThePulsesAtTheScaleTheyWereTaken) {
    // The same light at scale 10 is ten times the pulses: the same
    // magnitudes, a photon error smaller by the root of ten.
    // (A tenth of the light, so that the counts at scale 10 stay within
    // what the counter holds.)
    std::vector<Entry> dim = Standard;
    for (Entry& e : dim) e.Net /= 10, e.Sky /= 10;
    Reduction one = Reduce(NightLines(dim, " V", true));
    Reduction ten = Reduce(NightLines(dim, " V", true, 21 * 3600, 60, -1, 0, 10));
    ASSERT_EQ(one.Sequences.size(), 1u);
    ASSERT_EQ(ten.Sequences.size(), 1u);
    EXPECT_NEAR(ten.Sequences[0].Magnitude, one.Sequences[0].Magnitude, 1e-9);
    EXPECT_GT(one.Sequences[0].PhotonError, 1e-4);
    EXPECT_NEAR(ten.Sequences[0].PhotonError * std::sqrt(10.0), one.Sequences[0].PhotonError, 1e-7);
}

TEST_F(ReductionTest, AStandardStarTakesItsOwnSky) {
    // Each standard under a sky of its own: A's the SKY after it, B's the
    // SKYNEXT before it, C's the SKYLAST after it. The nearest sky readings
    // whoever's they are would give B and C the mean of 10 and 50.
    const std::vector<Entry> night = {
        {' ', "STD A", 1000, 100}, {' ', "SKY", 100}, {' ', "SKYNEXT", 10},
        {' ', "STD B", 1000, 10},  {' ', "STD C", 1000, 50}, {' ', "SKYLAST", 50},
    };
    std::string standards;
    for (const char* name : {"STD A", "STD B", "STD C"})
        standards += std::string("STAR = ") + name + "\nRA = 22:29:10\nDEC = +58:24:54\nV = 5\nBV = 0.5\nROLE = STANDARD\n";
    Reduce(NightLines(night, " V", true), standards);
    StarReadings read = ReadStars(Log, Stars, SiteAirmass(Stars.Site),
                                  [](const astro::Star& s) { return s.Role == astro::StarRole::Standard; });
    EXPECT_TRUE(read.Notes.empty()) << read.Notes.front();
    ASSERT_EQ(read.Readings.size(), 3u);
    for (const StarReading& r : read.Readings) EXPECT_NEAR(r.Instrumental, -7.5, 1e-9) << r.Star->Name;
}

TEST_F(ReductionTest, TheReportLineHoldsEveryField) {
    Reduction r = Reduce(NightLines(Standard, " V", true));
    std::string error;
    std::optional<std::string> report = AavsoReport(r, Stars, {"XYZ", "korvelin-reduce 2.0", false}, error);
    ASSERT_TRUE(report) << error;
    double jd = 2461055.5 + (21 * 3600 + 4 * 60 + 6) / 86400.0;
    double airmass = *astro::AirmassAt(Stars.Site, Stars.Stars[0].Position, jd);
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "DEL CEP,%.5f,4.103,0.164,V,NO,STD,ZET CEP,-7.500,EPS CEP,-8.253,%.3f,1,X27419,"
                  "check 2.597 (catalogue 4.190, residual -1.593)\n",
                  jd, airmass);
    EXPECT_EQ(*report, std::string("#TYPE=EXTENDED\n#OBSCODE=XYZ\n#SOFTWARE=korvelin-reduce 2.0\n#DELIM=,\n"
                                   "#DATE=JD\n#OBSTYPE=PEP\n"
                                   "#STARID,DATE,MAGNITUDE,MAGERR,FILTER,TRANS,MTYPE,CNAME,CMAG,KNAME,KMAG,AMASS,"
                                   "GROUP,CHART,NOTES\n") +
                           expected);

    std::optional<std::string> hjd = AavsoReport(r, Stars, {"XYZ", "korvelin-reduce 2.0", true}, error);
    ASSERT_TRUE(hjd);
    EXPECT_NE(hjd->find("#DATE=HJD\n"), std::string::npos);
    char helio[32];
    std::snprintf(helio, sizeof helio, "DEL CEP,%.5f,", astro::HeliocentricJulianDate(jd, Stars.Stars[0].Position));
    EXPECT_NE(hjd->find(helio), std::string::npos) << *hjd;
    EXPECT_FALSE(AavsoReport(r, Stars, {"", "x", false}, error));
    EXPECT_EQ(error, "the star list gives no OBSCODE, which the report needs");
}

TEST_F(ReductionTest, ExtinctionCorrectsByTheDifferentialAirmass) {
    // Given airmasses: the variable at 1.5, the comparison and the check at
    // 1.2; k' = 0.2: V = 4.102575 - 0.2 x 0.3 = 4.042575.
    AirmassOf fixed = [](const astro::Star& star, double) -> std::optional<double> {
        return star.Name == "DEL CEP" ? 1.5 : 1.2;
    };
    Reduction r = Reduce(NightLines(Standard, " V", true), "EXTINCTION_V = 0.20\n", &fixed);
    ASSERT_EQ(r.Sequences.size(), 1u);
    EXPECT_NEAR(r.Sequences[0].Magnitude, 4.042575, 1e-6);
    EXPECT_NEAR(*r.Sequences[0].Scatter, 0.242275, 1e-6);
    EXPECT_NEAR(*r.Sequences[0].CheckMagnitude, 2.597425, 1e-6);
    EXPECT_DOUBLE_EQ(r.Sequences[0].Airmass, 1.5);

    // From the site and the stars' places: the correction is k' times the
    // mean of X(var) - X(comp) at the variable's moments.
    Reduction site = Reduce(NightLines(Standard, " V", true), "EXTINCTION_V = 0.20\n");
    ASSERT_EQ(site.Sequences.size(), 1u);
    double dx = 0;
    for (const TimedValue& t : site.Sequences[0].Values)
        dx += *astro::AirmassAt(Stars.Site, Stars.Stars[0].Position, t.Jd) -
              *astro::AirmassAt(Stars.Site, Stars.Stars[1].Position, t.Jd);
    dx /= 3;
    EXPECT_GT(std::fabs(dx), 0.01);
    EXPECT_NEAR(site.Sequences[0].Magnitude, 4.102575 - 0.2 * dx, 1e-6);
}

TEST_F(ReductionTest, TransformsWithTheCataloguColoursOrTheObservedOnes) {
    // V alone, epsilon -0.03: d(B-V) from the catalogue, 0.60 - 1.57.
    Reduction v = Reduce(NightLines(Standard, " V", true), "EPSILON = -0.030\nMU = 0.980\n");
    ASSERT_EQ(v.Sequences.size(), 1u);
    EXPECT_TRUE(v.Sequences[0].Transformed);
    EXPECT_NEAR(v.Sequences[0].Magnitude, 4.102575 - 0.03 * (0.60 - 1.57), 1e-6);

    // B and V taken together (each object through B, then V): the variable
    // at 250/s through B gives db0 = 1.505150, so d(b-v)0 = 0.752575,
    // d(B-V) = 0.98 x 0.752575, V = 4.102575 - 0.03 d(B-V) = 4.080449 and
    // B = 4.92 + 1.505150 + (0.97 x 0.98 - 1) 0.752575 = 6.387973.
    std::vector<Entry> blue = Standard;
    for (Entry& e : blue)
        if (e.Object == "DEL CEP") e.Net = 250;
    std::vector<std::string> b = NightLines(blue, " B", true, 21 * 3600, 120);
    std::vector<std::string> vv = NightLines(Standard, " V", true, 21 * 3600 + 60, 120);
    std::vector<std::string> both;
    for (std::size_t i = 0; i < b.size(); ++i) {
        both.push_back(b[i]);
        both.push_back(vv[i]);
    }
    Reduction r = Reduce(both, "EPSILON = -0.030\nMU = 0.980\n");
    ASSERT_EQ(r.Sequences.size(), 2u);
    const SequenceResult& first = r.Sequences[0];
    const SequenceResult& second = r.Sequences[1];
    const SequenceResult& bs = first.Band == astro::Band::B ? first : second;
    const SequenceResult& vs = first.Band == astro::Band::V ? first : second;
    EXPECT_NEAR(vs.Magnitude, 4.080449, 1e-6);
    EXPECT_NEAR(bs.Magnitude, 6.387973, 1e-6);
    EXPECT_TRUE(vs.Transformed && bs.Transformed);
    EXPECT_EQ(vs.Group, bs.Group);
}

TEST_F(ReductionTest, SequencesThatCannotBeReducedAreRefusedSayingWhichAndWhy) {
    auto without = [](std::vector<Entry> entries, std::size_t from) {
        entries.erase(entries.begin() + static_cast<long>(from), entries.end());
        return entries;
    };
    std::vector<Entry> noSky = Standard;
    noSky.erase(noSky.begin());
    noSky.pop_back();
    std::vector<Entry> faint = Standard;
    faint[2].Net = -5;
    std::vector<Entry> unknown = Standard;
    unknown[2].Object = "X CEP";
    std::vector<Entry> unknownCheck = Standard;
    unknownCheck[8].Object = "Y CEP";
    struct Case {
        std::vector<std::string> Lines;
        std::string Extra;
        std::string Refusal;
        std::size_t Reduced = 0;
    } cases[] = {
        // C V C V C V and the sky: the last variable visit has no comparison after it.
        {NightLines(without(Standard, 3), " V", true), "",
         "DEL CEP in V, " + Path("NIGHT.RAW") + " lines 6-7: no comparison reading after the variable reading at line 7"},
        {NightLines(noSky, " V", true), "", "no sky reading next to ZET CEP at line 5"},
        {NightLines(faint, " V", true), "",
         "the net rate of DEL CEP at line 7 is not positive (star 95.0/s, sky 100.0/s)"},
        {NightLines(unknown, " V", true), "",
         "X CEP (" + Path("NIGHT.RAW") + " line 7): not in the star list, so its visits are not reduced",
         1},   // the variable visits after it still make a sequence
        {NightLines(unknownCheck, " V", true), "",
         "Y CEP (" + Path("NIGHT.RAW") + " line 13): not in the star list, so it is neither comparison nor check: the "
                                         "sequences beside it are reduced without it",
         1},
    };
    for (const Case& c : cases) {
        Reduction r = Reduce(c.Lines, c.Extra);
        bool found = false;
        for (const std::string& refusal : r.Refusals) found |= refusal.find(c.Refusal) != std::string::npos;
        EXPECT_TRUE(found) << "wanted: " << c.Refusal << "\ngot: " << (r.Refusals.empty() ? "" : r.Refusals[0]);
        EXPECT_EQ(r.Sequences.size(), c.Reduced) << c.Refusal;
    }
}

TEST_F(ReductionTest, RolesComeFromTheListOrTheCatalogLetter) {
    // Without roles: catalog V is the variable; of two C stars the one the
    // list names COMPARISON is the comparison, and with no names at all the
    // two cannot be told apart.
    const char* bare =
        "LATITUDE = +49:54:38\nLONGITUDE = +14:47:01\nOBSCODE = XYZ\n"
        "STAR = DEL CEP\nRA = 22:29:10.27\nDEC = +58:24:54.7\nV = 3.48\nBV = 0.60\n"
        "STAR = ZET CEP\nRA = 22:10:51.28\nDEC = +58:12:04.5\nV = 3.35\nBV = 1.57\n%s"
        "STAR = EPS CEP\nRA = 22:15:02.19\nDEC = +57:02:36.9\nV = 4.19\nBV = 0.28\n";
    for (bool named : {true, false}) {
        char list[1000];
        std::snprintf(list, sizeof list, bare, named ? "ROLE = COMPARISON\n" : "");
        std::string error;
        astro::SkyFile own;
        ASSERT_TRUE(astro::ParseSkyFile(list, "R.CFG", own, error)) << error;
        std::vector<std::string> all = RawHeader();
        for (const std::string& l : NightLines(Standard, " V", true)) all.push_back(l);
        VisitBuilder visits;
        ASSERT_TRUE(ReadNight({WriteLines("R.RAW", all)}, visits, error)) << error;
        VisitLog night = visits.Finish();
        Reduction r = ReduceNight(night, own, SiteAirmass(own.Site));
        if (named) {
            ASSERT_EQ(r.Sequences.size(), 1u) << r.Refusals.front();
            EXPECT_EQ(r.Sequences[0].Check->Name, "EPS CEP");
            EXPECT_NEAR(r.Sequences[0].Magnitude, 4.102575, 1e-6);
        } else {
            ASSERT_EQ(r.Refusals.size(), 1u);
            EXPECT_NE(r.Refusals[0].find("cannot tell the comparison from the check among ZET CEP and EPS CEP"),
                      std::string::npos)
                << r.Refusals[0];
        }
    }
}

TEST_F(ReductionTest, TwoSequencesInARowAreReducedApart) {
    std::vector<Entry> twice = Standard;
    std::vector<Entry> again = Standard;
    for (Entry& e : again)
        if (e.Object == "DEL CEP") e.Net = 1000;   // dv = 0
    twice.insert(twice.end(), again.begin() + 1, again.end());
    Reduction r = Reduce(NightLines(twice, " V", true));
    ASSERT_EQ(r.Sequences.size(), 2u) << (r.Refusals.empty() ? "" : r.Refusals[0]);
    EXPECT_NEAR(r.Sequences[0].Magnitude, 4.102575, 1e-6);
    EXPECT_NEAR(r.Sequences[1].Magnitude, 3.35, 1e-6);
    EXPECT_NE(r.Sequences[0].Group, r.Sequences[1].Group);
}

TEST_F(ReductionTest, EachStarTakesItsOwnSky) {
    // The sky beside the variable 30 % brighter than beside the others: each
    // star's own sky readings, however they are named, give the hand-worked
    // values, where sky interpolated in time across the stars would not.
    struct Layout {
        const char* Name;
        bool Before;   // the sky reading comes before its star
    } layouts[] = {{"SKYLAST", false}, {"SKY", false}, {"SKYNEXT", true}};
    for (const Layout& layout : layouts) {
        std::vector<Entry> entries;
        for (const Entry& e : Standard) {
            if (IsSkyName(e.Object)) continue;
            Entry star = e;
            star.Sky = e.Object == "DEL CEP" ? 1.3 * SkyRate : SkyRate;
            Entry sky{' ', layout.Name, star.Sky};
            if (layout.Before) entries.push_back(sky);
            entries.push_back(star);
            if (!layout.Before) entries.push_back(sky);
        }
        Reduction r = Reduce(NightLines(entries, " V", true));
        ASSERT_EQ(r.Sequences.size(), 1u) << layout.Name << (r.Refusals.empty() ? "" : r.Refusals[0]);
        const SequenceResult& s = r.Sequences[0];
        EXPECT_NEAR(s.Magnitude, 4.102575, 1e-6) << layout.Name;
        EXPECT_NEAR(*s.CheckMagnitude, 2.597425, 1e-6) << layout.Name;
        for (const ReducedVisit& v : s.Visits) {
            EXPECT_TRUE(v.OwnSky) << layout.Name << " line " << v.FirstLine;
            EXPECT_NEAR(v.Sky, v.Star->Name == "DEL CEP" ? 130 : 100, 1e-9) << layout.Name;
        }
        EXPECT_TRUE(r.Notes.empty()) << r.Notes[0];
    }
}

TEST_F(ReductionTest, TheCheckIsReducedAsTheVariableWithSecondOrderExtinction) {
    // Airmasses: the variable 1.5, the comparison 1.2, the check 1.4;
    // k' = 0.2, k'' = -0.03, epsilon = -0.03, catalogue colours.
    //   V     = 4.102575 - 0.2 x 0.3 + 0.03 (0.60 x 1.5 - 1.57 x 1.2) - 0.03 (0.60 - 1.57) = 4.042155
    //   check = 2.597425 - 0.2 x 0.2 + 0.03 (0.28 x 1.4 - 1.57 x 1.2) - 0.03 (0.28 - 1.57) = 2.551365
    AirmassOf fixed = [](const astro::Star& star, double) -> std::optional<double> {
        return star.Name == "DEL CEP" ? 1.5 : star.Name == "EPS CEP" ? 1.4 : 1.2;
    };
    Reduction r = Reduce(NightLines(Standard, " V", true), "EXTINCTION_V = 0.20\nEXTINCTION2_V = -0.03\nEPSILON = -0.030\n",
                         &fixed);
    ASSERT_EQ(r.Sequences.size(), 1u);
    const SequenceResult& s = r.Sequences[0];
    EXPECT_NEAR(s.Magnitude, 4.042155, 1e-6);
    EXPECT_NEAR(*s.CheckMagnitude, 2.551365, 1e-6);
    EXPECT_NEAR(*s.CheckResidual, 2.551365 - 4.19, 1e-6);
    const ReducedVisit& check = *std::find_if(s.Visits.begin(), s.Visits.end(), [](const ReducedVisit& v) {
        return v.Role == VisitRole::Check;
    });
    EXPECT_NEAR(check.Extinction, 0.04, 1e-9);
    EXPECT_NEAR(check.SecondOrder, -0.03 * (0.28 * 1.4 - 1.57 * 1.2), 1e-9);
    EXPECT_NEAR(check.Transformation, -0.03 * (0.28 - 1.57), 1e-9);
    std::string error;
    std::optional<std::string> report = AavsoReport(r, Stars, {"XYZ", "korvelin-reduce 2.0", false}, error);
    ASSERT_TRUE(report) << error;
    EXPECT_NE(report->find(",4.042,0.164,V,YES,STD,"), std::string::npos) << *report;
    EXPECT_NE(report->find("check 2.551 (catalogue 4.190, residual -1.639)"), std::string::npos) << *report;
}

TEST_F(ReductionTest, AHeaderOrALongGapEndsASequenceAndAnOverflowOnlyItsIntegration) {
    // A second observer's part appended, with a telescope that counts twice
    // the light, begins with a variable visit: that visit has no comparison
    // of its own part before it and is left out, not set against the first
    // part's comparison.
    std::vector<Entry> doubled(Standard.begin() + 2, Standard.end());
    for (Entry& e : doubled)
        if (!IsSkyName(e.Object)) e.Net *= 2;
    std::vector<std::string> appended = NightLines(Standard, " V", true);
    std::vector<std::string> header = RawHeader();
    header[1].replace(header[1].find("OBSERVER= ME"), 12, "OBSERVER= YOU");
    appended.insert(appended.end(), header.begin(), header.end());
    for (const std::string& l : NightLines(doubled, " V", true, 21 * 3600 + 720)) appended.push_back(l);
    Reduction r = Reduce(appended);
    ASSERT_EQ(r.Sequences.size(), 2u) << (r.Refusals.empty() ? "" : r.Refusals[0]);
    EXPECT_NEAR(r.Sequences[0].Magnitude, 4.102575, 1e-6);
    EXPECT_NEAR(r.Sequences[1].Magnitude, 3.35 + (0.752575 + 0.510300) / 2, 1e-6);
    auto has = [](const std::vector<std::string>& texts, const std::string& part) {
        for (const std::string& t : texts)
            if (t.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has(r.Notes, "no comparison reading before the variable reading at line 20: left out"));
    EXPECT_TRUE(has(r.Warnings, "line 17: observer \"YOU\", telescope \"C14\" after observer \"ME\""));

    // A 45-minute hole after the second variable visit: the two sides are
    // reduced apart, and no result is dated in the hole.
    Reduction gap = Reduce(NightLines(Standard, " V", true, 21 * 3600, 60, 4, 45 * 60));
    ASSERT_EQ(gap.Sequences.size(), 2u) << (gap.Refusals.empty() ? "" : gap.Refusals[0]);
    double from = 2461055.5 + (21 * 3600 + 5 * 60) / 86400.0, to = from + 45 / 1440.0;
    for (const SequenceResult& s : gap.Sequences) EXPECT_TRUE(s.Jd < from || s.Jd > to) << s.Where;
    EXPECT_NEAR(gap.Sequences[0].Magnitude, 3.35 + 0.994850, 1e-6);
    EXPECT_NEAR(gap.Sequences[1].Magnitude, 3.35 + 0.510300, 1e-6);
    EXPECT_TRUE(has(gap.Warnings, "line 10: a gap of 46 minutes (more than 15) ends the sequences before it"));

    // One overflowed integration of a variable visit: the visit keeps its
    // other two, and the sequence stands.
    std::vector<std::string> overflowed = NightLines(Standard, " V", false);
    overflowed[7].replace(45, 7, " >65535");
    Reduction o = Reduce(overflowed);
    ASSERT_EQ(o.Sequences.size(), 1u) << (o.Refusals.empty() ? "" : o.Refusals[0]);
    EXPECT_NEAR(o.Sequences[0].Magnitude, 4.102575, 1e-6);
    EXPECT_TRUE(has(o.Notes, "DEL CEP in V: the integration at " + Path("NIGHT.RAW") +
                                 " line 12 overflowed the counter: left out of its visit"));
}

TEST_F(ReductionTest, ASequenceTooLongOrTooLowIsQuestioned) {
    // Visits 3 minutes apart: no gap ends the sequence, but it spans 27
    // minutes from its first star visit to its last sky reading; and a
    // variable at airmass 3.2.
    AirmassOf low = [](const astro::Star& star, double) -> std::optional<double> {
        return star.Name == "DEL CEP" ? 3.2 : 3.1;
    };
    Reduction r = Reduce(NightLines(Standard, " V", true, 21 * 3600, 180), "", &low);
    ASSERT_EQ(r.Sequences.size(), 1u);
    EXPECT_EQ(r.Warnings,
              (std::vector<std::string>{"DEL CEP in V, " + Path("NIGHT.RAW") +
                                            " lines 6-14: the sequence spans 27 minutes, more than the gap setting (15)",
                                        "DEL CEP in V, " + Path("NIGHT.RAW") + " lines 6-14: airmass 3.20, above 3.0"}));
    EXPECT_TRUE(Reduce(NightLines(Standard, " V", true)).Warnings.empty());
}

}  // namespace
}  // namespace reduce
