// The night's own coefficients given back from simulated nights: the
// simulated sky puts in k' (0.20 in V, 0.32 in B) and colour terms that make
// epsilon = -COLOUR_V = -0.03 and 1/mu = 1 + COLOUR_B - COLOUR_V = 1.02; the
// reduction of the night's comparison and standard readings must find them,
// exactly without noise and within their quoted errors with it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "reduce/night_coefficients.h"
#include "reduce/night_extinction.h"
#include "reduce/star_readings.h"
#include "reduce/visit_table.h"
#include "reduce_fixture.h"
#include "simulated_photometry.h"

namespace reduce {
namespace {

struct Night {
    VisitLog log;
    Reduction reduction;
    StarReadings standards;
    std::vector<BandExtinction> extinction;
    TransformationFit transformation;
};

class NightCoefficientsTest : public testing::ReduceTest {
protected:
    void SetUp() override {
        ReduceTest::SetUp();
        std::string error;
        ASSERT_TRUE(astro::ParseSkyFile(testing::CoefficientNightSky(), "SKY.CFG", sky, error)) << error;
    }

    Night Observe(unsigned seed, bool noise) {
        WriteText("NIGHT.RAW", testing::CoefficientNight(sky, seed, noise));
        Night n;
        VisitBuilder visits;
        std::string error;
        EXPECT_TRUE(ReadNight({Path("NIGHT.RAW")}, visits, error)) << error;
        n.log = visits.Finish();
        AirmassOf airmass = SiteAirmass(sky.site);
        n.reduction = ReduceNight(n.log, sky, airmass);
        n.standards = ReadStars(n.log, sky, airmass,
                                [](const astro::Star& s) { return s.role == astro::StarRole::Standard; });
        n.extinction = NightExtinction(n.reduction, n.standards.readings, sky);
        n.transformation =
            NightTransformation(n.standards.readings, sky, n.extinction);
        return n;
    }

    astro::SkyFile sky;
};

TEST_F(NightCoefficientsTest, ExtinctionAndTransformationComeBackFromTheNight) {
    const double truth[] = {0.32, 0.20};   // B, V
    for (bool noise : {false, true}) {
        SCOPED_TRACE(noise ? "with photon noise" : "without noise");
        Night n = Observe(7, noise);
        EXPECT_TRUE(n.reduction.refusals.empty());
        EXPECT_TRUE(n.standards.notes.empty());
        ASSERT_EQ(n.extinction.size(), 2u);
        for (const BandExtinction& e : n.extinction) {
            ASSERT_TRUE(e.fit.fitted) << e.fit.refusal;
            double k = truth[e.band == astro::Band::B ? 0 : 1];
            // The comparison and five standards, 15 readings each.
            EXPECT_EQ(e.fit.zeros.size(), 6u);
            EXPECT_GT(e.fit.range, 0.5);
            if (noise) {
                EXPECT_NEAR(e.fit.firstOrder, k, 3 * e.fit.firstOrderError);
                EXPECT_LT(e.fit.firstOrderError, 0.01);
            } else {
                EXPECT_NEAR(e.fit.firstOrder, k, 2e-4);
            }
            // The sky puts in no k'': the fit finds none.
            ASSERT_TRUE(e.fit.secondOrderError);
            EXPECT_NEAR(e.fit.secondOrder, 0, noise ? 3 * *e.fit.secondOrderError : 2e-4);
        }
        const TransformationFit& t = n.transformation;
        ASSERT_TRUE(t.epsilon && t.mu) << (t.refusals.empty() ? "" : t.refusals.front());
        EXPECT_EQ(t.epsilon->stars, 5);
        const double tolerance = noise ? 0 : 2e-4;
        EXPECT_NEAR(t.epsilon->value, -0.03, std::fmax(tolerance, 3 * t.epsilon->error));
        EXPECT_NEAR(t.mu->value, 1 / 1.02, std::fmax(tolerance, 3 * t.mu->error));
        for (const auto& r : t.residuals) EXPECT_LT(std::fabs(*r.v), noise ? 0.01 : 2e-4) << r.star;
    }
}

// One night's k' may fall within its error by luck; over twenty nights
// the quoted errors must be true ones: a bright comparison read 75 times
// must not make the pooled scatter, and so the errors, far too small, and
// the transformation must carry what the error of k' does to it.
TEST_F(NightCoefficientsTest, QuotedErrorsOfTheCoefficientsHoldOverManyNights) {
    int within[2] = {}, transformation[2] = {}, nights = 20;
    for (int night = 0; night < nights; ++night) {
        Night n = Observe(100u + static_cast<unsigned>(night), true);
        for (const BandExtinction& e : n.extinction) {
            ASSERT_TRUE(e.fit.fitted);
            int b = e.band == astro::Band::B ? 0 : 1;
            within[b] += std::fabs(e.fit.firstOrder - (b == 0 ? 0.32 : 0.20)) <= 2 * e.fit.firstOrderError;
        }
        const TransformationFit& t = n.transformation;
        ASSERT_TRUE(t.epsilon && t.mu);
        transformation[0] += std::fabs(t.epsilon->value + 0.03) <= 2 * t.epsilon->error;
        transformation[1] += std::fabs(t.mu->value - 1 / 1.02) <= 2 * t.mu->error;
    }
    // 95 % expected: 18 of 20 leaves room for chance, and errors a fifth
    // too small fall below it.
    EXPECT_GE(within[0], 18) << "k' B";
    EXPECT_GE(within[1], 18) << "k' V";
    EXPECT_GE(transformation[0], 18) << "epsilon";
    EXPECT_GE(transformation[1], 18) << "mu";
}

TEST_F(NightCoefficientsTest, AllSkyMagnitudesAndTheNightsExtinctionInTheReduction) {
    Night n = Observe(7, false);
    AirmassOf airmass = SiteAirmass(sky.site);
    StarReadings programme = ReadStars(n.log, sky, airmass, [](const astro::Star& s) {
        return s.role != astro::StarRole::Standard;
    });
    std::vector<StarAboveAir> stars = TakenAboveAtmosphere(programme.readings, sky, n.extinction);
    ASSERT_EQ(stars.size(), 3u);
    for (const StarAboveAir& s : stars) {
        if (s.star->name == "DEL CEP") continue;   // it varies through the night
        AllSkyResult r = AllSkyMagnitudes(n.transformation, s.m0[2], s.m0[1], s.star->bv);
        ASSERT_TRUE(r.v && r.bv) << s.star->name;
        EXPECT_NEAR(*r.v, s.star->v, 1e-3) << s.star->name;
        EXPECT_NEAR(*r.bv, s.star->bv, 1e-3) << s.star->name;
    }

    // A star list whose k' is wrong gives wrong magnitudes far from the
    // comparison's airmass; the night's own k' puts them right.
    astro::SkyFile wrong = sky;
    wrong.bands[2].extinction = 0.05;
    wrong.bands[1].extinction = 0.05;
    Reduction before = ReduceNight(n.log, wrong, airmass);
    std::vector<std::string> notes = UseNightExtinction(n.extinction, wrong);
    // k'' too, which the night's colours fit (to 0 here).
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[2], "k' in V 0.200 from the night, in place of the star list's 0.050");
    EXPECT_EQ(notes[3], "k'' in V 0.000 from the night, in place of the star list's 0.000");
    Reduction after = ReduceNight(n.log, wrong, airmass);
    ASSERT_EQ(after.sequences.size(), before.sequences.size());
    double worst = 0, worstBefore = 0;
    for (std::size_t i = 0; i < after.sequences.size(); ++i) {
        const SequenceResult& s = after.sequences[i];
        double truth = *astro::MagnitudeAt(*s.variable, s.band, s.jd);
        worst = std::fmax(worst, std::fabs(s.magnitude - truth));
        worstBefore = std::fmax(worstBefore, std::fabs(before.sequences[i].magnitude - truth));
    }
    EXPECT_GT(worstBefore, 0.003);
    EXPECT_LT(worst, 0.002);
}

// With k'' in B, the night's fit finds it, the standards go above the air
// with the star list's, and the night's k' and k'' put right a star list
// that lacks both.
TEST_F(NightCoefficientsTest, SecondOrderExtinctionGoesIntoTheStandardsAndTheReduction) {
    std::string error;
    sky = {};
    ASSERT_TRUE(astro::ParseSkyFile(std::string("EXTINCTION2_B = -0.03\n") + testing::CoefficientNightSky(), "SKY.CFG",
                                    sky, error))
        << error;
    Night n = Observe(7, false);
    ASSERT_EQ(n.extinction.size(), 2u);
    const ExtinctionFit& b = n.extinction[0].fit;
    ASSERT_TRUE(b.fitted && b.secondOrderError) << b.refusal;
    EXPECT_NEAR(b.firstOrder, 0.32, 2e-4);
    EXPECT_NEAR(b.secondOrder, -0.03, 2e-4);
    const TransformationFit& t = n.transformation;
    ASSERT_TRUE(t.epsilon && t.mu);
    EXPECT_NEAR(t.epsilon->value, -0.03, 2e-4);
    EXPECT_NEAR(t.mu->value, 1 / 1.02, 2e-4);

    astro::SkyFile without = sky;
    without.bands[1].extinction = without.bands[2].extinction = 0.05;
    without.bands[1].extinction2 = 0;
    UseNightExtinction(n.extinction, without);
    EXPECT_NEAR(without.bands[1].extinction2, -0.03, 2e-4);
    Reduction r = ReduceNight(n.log, without, SiteAirmass(sky.site));
    ASSERT_FALSE(r.sequences.empty());
    for (const SequenceResult& s : r.sequences)
        EXPECT_NEAR(s.magnitude, *astro::MagnitudeAt(*s.variable, s.band, s.jd), 2e-3) << s.where;
}

TEST_F(NightCoefficientsTest, TheProgramPrintsTheFitsAndWritesTheTableOfVisits) {
    WriteText("NIGHT.RAW", testing::CoefficientNight(sky, 7, false));
    WriteText("REDUCE.CFG", testing::CoefficientNightSky());
    std::string command = "cd '" + dir.string() + "' && '" KM_BIN_DIR "/korvelin-reduce' --extinction "
                          "--transformation --all-sky --bjd --aavso report.txt --visits visits.csv NIGHT.RAW "
                          ">stdout.txt 2>stderr.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadText("stderr.txt");
    std::string out = ReadText("stdout.txt");
    EXPECT_NE(out.find("extinction in V: k' = 0.200"), std::string::npos) << out;
    EXPECT_NE(out.find("transformation: epsilon = -0.030"), std::string::npos) << out;
    EXPECT_NE(out.find("\nEPSILON = -0.0300\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nMU = 0.980"), std::string::npos) << out;
    EXPECT_NE(out.find("all-sky: ZET CEP: V = 3.350"), std::string::npos) << out;
    EXPECT_NE(ReadText("report.txt").find(",BJD_TDB 2461056."), std::string::npos) << ReadText("report.txt");

    // Every visit of the 30 sequences (10 star visits each) and of the 75
    // standard readings, per filter, each row's numbers adding up.
    std::ifstream in(Path("visits.csv"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "file,first_line,last_line,group,star,part,filter,jd,airmass,rate,sky,net_rate,instrumental,"
                    "error,v_c,k_c,extinction,second_order,transformation,magnitude");
    int rows = 0, variables = 0;
    while (std::getline(in, line)) {
        ++rows;
        std::vector<std::string> f;
        for (std::size_t from = 0;;) {
            std::size_t comma = line.find(',', from);
            f.push_back(line.substr(from, comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        ASSERT_EQ(f.size(), 20u) << line;
        double net = std::stod(f[11]);
        EXPECT_NEAR(std::stod(f[9]) - std::stod(f[10]), net, 0.011) << line;
        EXPECT_NEAR(-2.5 * std::log10(net), std::stod(f[12]), 2e-4) << line;
        if (f[5] == "V") {
            ++variables;
            // Magnitude = comparison's catalogue + v-c - extinction - second order + transformation.
            double standard = f[6] == "V" ? 3.35 : 3.35 + 1.57;
            EXPECT_NEAR(standard + std::stod(f[14]) - std::stod(f[16]) - std::stod(f[17]) + std::stod(f[18]),
                        std::stod(f[19]), 2e-4)
                << line;
        }
    }
    EXPECT_EQ(rows, 15 * 2 * 9 + 15 * 5 * 2);
    EXPECT_EQ(variables, 15 * 2 * 3);

    // The pictures of the fits: the Bouguer lines, and v-c and k-c in time.
    for (const char* args : {"--extinction --plot bouguer.png", "--aavso r.txt --differential --plot diff.png"}) {
        std::string draw = "cd '" + dir.string() + "' && '" KM_BIN_DIR "/korvelin-reduce' " + args +
                           " NIGHT.RAW >stdout.txt 2>stderr.txt";
        EXPECT_EQ(std::system(draw.c_str()), 0) << args << ": " << ReadText("stderr.txt");
    }
    EXPECT_EQ(ReadText("bouguer.png").substr(1, 3), "PNG");
    EXPECT_EQ(ReadText("diff.png").substr(1, 3), "PNG");
}

}  // namespace
}  // namespace reduce
