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

#include <cmath>

#include "reduce/aavso_report.h"
#include "reduce/pep_reduction.h"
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
    char catalog;
    std::string object;
    double net;          // counts per second at scale 1 above the sky; the sky's own for SKY
};

const std::vector<Entry> Standard = {
    {' ', "SKY", SkyRate}, {'C', "ZET CEP", 1000}, {'V', "DEL CEP", 400},  {'C', "ZET CEP", 1000},
    {'V', "DEL CEP", 500}, {'C', "ZET CEP", 1000}, {'V', "DEL CEP", 625},  {'C', "ZET CEP", 1000},
    {'C', "EPS CEP", 2000}, {'C', "ZET CEP", 1000}, {' ', "SKY", SkyRate},
};

// The lines of a night: each entry one visit of three integrations, a
// minute apart from 21:00:00, packed on one line or one count a line.
std::vector<std::string> NightLines(const std::vector<Entry>& entries, const std::string& filter, bool packed,
                                    int start = 21 * 3600, int spacing = 60, int scale = 1) {
    std::vector<std::string> lines;
    int t = start;
    for (const Entry& e : entries) {
        double rate = IsSkyName(e.object) ? e.net : e.net + SkyRate;
        std::string count = std::to_string(std::lround(rate * 10 * scale));
        auto clock = [](int s) {
            char text[16];
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
            return std::string(text);
        };
        if (packed) {
            lines.push_back(Record("01-15-2026", clock(t), e.catalog, e.object, filter, {count, count, count}, 10, scale));
        } else {
            for (int k = 0; k < 3; ++k)
                lines.push_back(Record("01-15-2026", clock(t + 11 * k), e.catalog, e.object, filter, {count}, 10, scale));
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
        EXPECT_TRUE(astro::ParseSkyFile(std::string(StarList) + extra, "REDUCE.CFG", stars, error)) << error;
        VisitBuilder visits;
        EXPECT_TRUE(ReadNight({file}, visits, error)) << error;
        log = visits.Finish();
        return ReduceNight(log, stars, airmass ? *airmass : SiteAirmass(stars.site));
    }

    astro::SkyFile stars;
    VisitLog log;
};

TEST_F(ReductionTest, AStandardSequenceGivesTheHandWorkedMagnitudes) {
    for (bool packed : {true, false}) {
        Reduction r = Reduce(NightLines(Standard, " V", packed));
        EXPECT_TRUE(r.refusals.empty()) << r.refusals.front();
        ASSERT_EQ(r.sequences.size(), 1u) << "packed " << packed;
        const SequenceResult& s = r.sequences[0];
        EXPECT_EQ(s.variable->name, "DEL CEP");
        EXPECT_EQ(s.comparison->name, "ZET CEP");
        EXPECT_EQ(s.check->name, "EPS CEP");
        EXPECT_EQ(s.band, astro::Band::V);
        EXPECT_FALSE(s.transformed);
        ASSERT_EQ(s.values.size(), 3u);
        const double each[] = {3.35 + 0.994850, 3.35 + 0.752575, 3.35 + 0.510300};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.values[i].value, each[i], 1e-6);
        EXPECT_NEAR(s.magnitude, 4.102575, 1e-6);
        EXPECT_NEAR(*s.scatter, 0.242275, 1e-6);
        // The values spread far beyond the counts' noise: the excess, taken
        // as the same noise in every reading, with the comparisons shared
        // between neighbouring values (weights 1/2, 1, 1, 1/2):
        // var(mean) = s^2 / ((3 x 1.5 - 5.5 / 3) / 2) x 5.5 / 9.
        EXPECT_NEAR(*s.error, std::sqrt(0.242275 * 0.242275 / (4.0 / 3.0) * 5.5 / 9), 2e-4);
        EXPECT_NEAR(s.comparisonInstrumental, -7.5, 1e-9);
        EXPECT_NEAR(*s.checkInstrumental, -8.252575, 1e-6);
        EXPECT_NEAR(*s.checkMagnitude, 2.597425, 1e-6);
        EXPECT_NEAR(*s.checkCatalogue, 4.19, 1e-9);
        // The middle of the variable visits: 21:02, 21:04 and 21:06 and 6 s.
        EXPECT_NEAR(s.jd, 2461055.5 + (21 * 3600 + 4 * 60 + 6) / 86400.0, 1e-9);
    }
}

TEST_F(ReductionTest, ThePhotonErrorCountsThePulsesAtTheScaleTheyWereTaken) {
    // The same light at scale 10 is ten times the pulses: the same
    // magnitudes, a photon error smaller by the root of ten.
    Reduction one = Reduce(NightLines(Standard, " V", true));
    Reduction ten = Reduce(NightLines(Standard, " V", true, 21 * 3600, 60, 10));
    ASSERT_EQ(one.sequences.size(), 1u);
    ASSERT_EQ(ten.sequences.size(), 1u);
    EXPECT_NEAR(ten.sequences[0].magnitude, one.sequences[0].magnitude, 1e-9);
    EXPECT_GT(one.sequences[0].photonError, 1e-4);
    EXPECT_NEAR(ten.sequences[0].photonError * std::sqrt(10.0), one.sequences[0].photonError, 1e-7);
}

TEST_F(ReductionTest, TheReportLineHoldsEveryField) {
    Reduction r = Reduce(NightLines(Standard, " V", true));
    std::string error;
    std::optional<std::string> report = AavsoReport(r, {"XYZ", "korvelin-reduce 2.0", false}, error);
    ASSERT_TRUE(report) << error;
    double jd = 2461055.5 + (21 * 3600 + 4 * 60 + 6) / 86400.0;
    double airmass = *astro::AirmassAt(stars.site, stars.stars[0].position, jd);
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "DEL CEP,%.5f,4.103,0.164,V,NO,STD,ZET CEP,-7.500,EPS CEP,-8.253,%.3f,1,X27419,"
                  "check 2.597 (catalogue 4.190)\n",
                  jd, airmass);
    EXPECT_EQ(*report, std::string("#TYPE=EXTENDED\n#OBSCODE=XYZ\n#SOFTWARE=korvelin-reduce 2.0\n#DELIM=,\n"
                                   "#DATE=JD\n#OBSTYPE=PEP\n"
                                   "#STARID,DATE,MAGNITUDE,MAGERR,FILTER,TRANS,MTYPE,CNAME,CMAG,KNAME,KMAG,AMASS,"
                                   "GROUP,CHART,NOTES\n") +
                           expected);

    std::optional<std::string> hjd = AavsoReport(r, {"XYZ", "korvelin-reduce 2.0", true}, error);
    ASSERT_TRUE(hjd);
    EXPECT_NE(hjd->find("#DATE=HJD\n"), std::string::npos);
    char helio[32];
    std::snprintf(helio, sizeof helio, "DEL CEP,%.5f,", astro::HeliocentricJulianDate(jd, stars.stars[0].position));
    EXPECT_NE(hjd->find(helio), std::string::npos) << *hjd;
    EXPECT_FALSE(AavsoReport(r, {"", "x", false}, error));
    EXPECT_EQ(error, "the star list gives no OBSCODE, which the report needs");
}

TEST_F(ReductionTest, ExtinctionCorrectsByTheDifferentialAirmass) {
    // Given airmasses: the variable at 1.5, the comparison at 1.2; k' = 0.2:
    // V = 4.102575 - 0.2 x 0.3 = 4.042575. The check is not corrected.
    AirmassOf fixed = [](const astro::Star& star, double) -> std::optional<double> {
        return star.name == "DEL CEP" ? 1.5 : 1.2;
    };
    Reduction r = Reduce(NightLines(Standard, " V", true), "EXTINCTION_V = 0.20\n", &fixed);
    ASSERT_EQ(r.sequences.size(), 1u);
    EXPECT_NEAR(r.sequences[0].magnitude, 4.042575, 1e-6);
    EXPECT_NEAR(*r.sequences[0].scatter, 0.242275, 1e-6);
    EXPECT_NEAR(*r.sequences[0].checkMagnitude, 2.597425, 1e-6);
    EXPECT_DOUBLE_EQ(r.sequences[0].airmass, 1.5);

    // From the site and the stars' places: the correction is k' times the
    // mean of X(var) - X(comp) at the variable's moments.
    Reduction site = Reduce(NightLines(Standard, " V", true), "EXTINCTION_V = 0.20\n");
    ASSERT_EQ(site.sequences.size(), 1u);
    double dx = 0;
    for (const TimedValue& t : site.sequences[0].values)
        dx += *astro::AirmassAt(stars.site, stars.stars[0].position, t.jd) -
              *astro::AirmassAt(stars.site, stars.stars[1].position, t.jd);
    dx /= 3;
    EXPECT_GT(std::fabs(dx), 0.01);
    EXPECT_NEAR(site.sequences[0].magnitude, 4.102575 - 0.2 * dx, 1e-6);
}

TEST_F(ReductionTest, TransformsWithTheCataloguColoursOrTheObservedOnes) {
    // V alone, epsilon -0.03: d(B-V) from the catalogue, 0.60 - 1.57.
    Reduction v = Reduce(NightLines(Standard, " V", true), "EPSILON = -0.030\nMU = 0.980\n");
    ASSERT_EQ(v.sequences.size(), 1u);
    EXPECT_TRUE(v.sequences[0].transformed);
    EXPECT_NEAR(v.sequences[0].magnitude, 4.102575 - 0.03 * (0.60 - 1.57), 1e-6);

    // B and V taken together (each object through B, then V): the variable
    // at 250/s through B gives db0 = 1.505150, so d(b-v)0 = 0.752575,
    // d(B-V) = 0.98 x 0.752575, V = 4.102575 - 0.03 d(B-V) = 4.080449 and
    // B = 4.92 + 1.505150 + (0.97 x 0.98 - 1) 0.752575 = 6.387973.
    std::vector<Entry> blue = Standard;
    for (Entry& e : blue)
        if (e.object == "DEL CEP") e.net = 250;
    std::vector<std::string> b = NightLines(blue, " B", true, 21 * 3600, 120);
    std::vector<std::string> vv = NightLines(Standard, " V", true, 21 * 3600 + 60, 120);
    std::vector<std::string> both;
    for (std::size_t i = 0; i < b.size(); ++i) {
        both.push_back(b[i]);
        both.push_back(vv[i]);
    }
    Reduction r = Reduce(both, "EPSILON = -0.030\nMU = 0.980\n");
    ASSERT_EQ(r.sequences.size(), 2u);
    const SequenceResult& first = r.sequences[0];
    const SequenceResult& second = r.sequences[1];
    const SequenceResult& bs = first.band == astro::Band::B ? first : second;
    const SequenceResult& vs = first.band == astro::Band::V ? first : second;
    EXPECT_NEAR(vs.magnitude, 4.080449, 1e-6);
    EXPECT_NEAR(bs.magnitude, 6.387973, 1e-6);
    EXPECT_TRUE(vs.transformed && bs.transformed);
    EXPECT_EQ(vs.group, bs.group);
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
    faint[2].net = -5;
    std::vector<Entry> unknown = Standard;
    unknown[2].object = "X CEP";
    std::vector<std::string> overflowed = NightLines(Standard, " V", true);
    overflowed[3].replace(45, 7, " >65535");
    struct Case {
        std::vector<std::string> lines;
        std::string extra;
        std::string refusal;
        std::size_t reduced = 0;
    } cases[] = {
        // C V C V C V and the sky: the last variable visit has no comparison after it.
        {NightLines(without(Standard, 7), " V", true), "",
         "DEL CEP in V, " + Path("NIGHT.RAW") + " lines 6-11: no comparison reading after the variable reading at line 11"},
        {NightLines(noSky, " V", true), "", "no sky reading next to ZET CEP at line 5"},
        {NightLines(faint, " V", true), "",
         "the net rate of DEL CEP at line 7 is not positive (star 95.0/s, sky 100.0/s)"},
        {NightLines(unknown, " V", true), "",
         "X CEP (" + Path("NIGHT.RAW") + " line 7): not in the star list, so its sequences cannot be reduced",
         1},   // the variable visits after it still make a sequence
        {overflowed, "", "the count of ZET CEP at " + Path("NIGHT.RAW") + " line 8 overflowed the counter"},
    };
    for (const Case& c : cases) {
        Reduction r = Reduce(c.lines, c.extra);
        bool found = false;
        for (const std::string& refusal : r.refusals) found |= refusal.find(c.refusal) != std::string::npos;
        EXPECT_TRUE(found) << "wanted: " << c.refusal << "\ngot: " << (r.refusals.empty() ? "" : r.refusals[0]);
        EXPECT_EQ(r.sequences.size(), c.reduced) << c.refusal;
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
        Reduction r = ReduceNight(night, own, SiteAirmass(own.site));
        if (named) {
            ASSERT_EQ(r.sequences.size(), 1u) << r.refusals.front();
            EXPECT_EQ(r.sequences[0].check->name, "EPS CEP");
            EXPECT_NEAR(r.sequences[0].magnitude, 4.102575, 1e-6);
        } else {
            ASSERT_EQ(r.refusals.size(), 1u);
            EXPECT_NE(r.refusals[0].find("cannot tell the comparison from the check among ZET CEP and EPS CEP"),
                      std::string::npos)
                << r.refusals[0];
        }
    }
}

TEST_F(ReductionTest, TwoSequencesInARowAreReducedApart) {
    std::vector<Entry> twice = Standard;
    std::vector<Entry> again = Standard;
    for (Entry& e : again)
        if (e.object == "DEL CEP") e.net = 1000;   // dv = 0
    twice.insert(twice.end(), again.begin() + 1, again.end());
    Reduction r = Reduce(NightLines(twice, " V", true));
    ASSERT_EQ(r.sequences.size(), 2u) << (r.refusals.empty() ? "" : r.refusals[0]);
    EXPECT_NEAR(r.sequences[0].magnitude, 4.102575, 1e-6);
    EXPECT_NEAR(r.sequences[1].magnitude, 3.35, 1e-6);
    EXPECT_NE(r.sequences[0].group, r.sequences[1].group);
}

}  // namespace
}  // namespace reduce
