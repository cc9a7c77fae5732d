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
    VisitLog Log;
    reduce::Reduction Reduction;
    StarReadings Standards;
    std::vector<BandExtinction> Extinction;
    TransformationFit Transformation;
};

class NightCoefficientsTest : public testing::ReduceTest {
protected:
    void SetUp() override {
        ReduceTest::SetUp();
        std::string error;
        ASSERT_TRUE(astro::ParseSkyFile(testing::CoefficientNightSky(), "SKY.CFG", Sky, error)) << error;
    }

    Night Observe(unsigned seed, bool noise) {
        WriteText("NIGHT.RAW", testing::CoefficientNight(Sky, seed, noise));
        Night n;
        VisitBuilder visits;
        std::string error;
        EXPECT_TRUE(ReadNight({Path("NIGHT.RAW")}, visits, error)) << error;
        n.Log = visits.Finish();
        AirmassOf airmass = SiteAirmass(Sky.Site);
        n.Reduction = ReduceNight(n.Log, Sky, airmass);
        n.Standards = ReadStars(n.Log, Sky, airmass,
                                [](const astro::Star& s) { return s.Role == astro::StarRole::Standard; });
        n.Extinction = NightExtinction(n.Reduction, n.Standards.Readings, Sky);
        n.Transformation =
            NightTransformation(n.Standards.Readings, Sky, n.Extinction);
        return n;
    }

    astro::SkyFile Sky;
};

TEST_F(NightCoefficientsTest, ExtinctionAndTransformationComeBackFromTheNight) {
    const double truth[] = {0.32, 0.20};   // B, V
    for (bool noise : {false, true}) {
        SCOPED_TRACE(noise ? "with photon noise" : "without noise");
        Night n = Observe(7, noise);
        EXPECT_TRUE(n.Reduction.Refusals.empty());
        EXPECT_TRUE(n.Standards.Notes.empty());
        ASSERT_EQ(n.Extinction.size(), 2u);
        for (const BandExtinction& e : n.Extinction) {
            ASSERT_TRUE(e.Fit.Fitted) << e.Fit.Refusal;
            double k = truth[e.Band == astro::Band::B ? 0 : 1];
            // The comparison and five standards, 15 readings each.
            EXPECT_EQ(e.Fit.Zeros.size(), 6u);
            EXPECT_GT(e.Fit.Range, 0.5);
            if (noise) {
                EXPECT_NEAR(e.Fit.FirstOrder, k, 3 * e.Fit.FirstOrderError);
                EXPECT_LT(e.Fit.FirstOrderError, 0.01);
            } else {
                EXPECT_NEAR(e.Fit.FirstOrder, k, 2e-4);
            }
            // The sky puts in no k'': the fit finds none.
            ASSERT_TRUE(e.Fit.SecondOrderError);
            EXPECT_NEAR(e.Fit.SecondOrder, 0, noise ? 3 * *e.Fit.SecondOrderError : 2e-4);
        }
        const TransformationFit& t = n.Transformation;
        ASSERT_TRUE(t.Epsilon && t.Mu) << (t.Refusals.empty() ? "" : t.Refusals.front());
        EXPECT_EQ(t.Epsilon->Stars, 5);
        const double tolerance = noise ? 0 : 2e-4;
        EXPECT_NEAR(t.Epsilon->Value, -0.03, std::fmax(tolerance, 3 * t.Epsilon->Error));
        EXPECT_NEAR(t.Mu->Value, 1 / 1.02, std::fmax(tolerance, 3 * t.Mu->Error));
        for (const auto& r : t.Residuals) EXPECT_LT(std::fabs(*r.V), noise ? 0.01 : 2e-4) << r.Star;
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
        for (const BandExtinction& e : n.Extinction) {
            ASSERT_TRUE(e.Fit.Fitted);
            int b = e.Band == astro::Band::B ? 0 : 1;
            within[b] += std::fabs(e.Fit.FirstOrder - (b == 0 ? 0.32 : 0.20)) <= 2 * e.Fit.FirstOrderError;
        }
        const TransformationFit& t = n.Transformation;
        ASSERT_TRUE(t.Epsilon && t.Mu);
        transformation[0] += std::fabs(t.Epsilon->Value + 0.03) <= 2 * t.Epsilon->Error;
        transformation[1] += std::fabs(t.Mu->Value - 1 / 1.02) <= 2 * t.Mu->Error;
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
    AirmassOf airmass = SiteAirmass(Sky.Site);
    StarReadings programme = ReadStars(n.Log, Sky, airmass, [](const astro::Star& s) {
        return s.Role != astro::StarRole::Standard;
    });
    std::vector<StarAboveAir> stars = TakenAboveAtmosphere(programme.Readings, Sky, n.Extinction);
    ASSERT_EQ(stars.size(), 3u);
    for (const StarAboveAir& s : stars) {
        if (s.Star->Name == "DEL CEP") continue;   // it varies through the night
        AllSkyResult r = AllSkyMagnitudes(n.Transformation, s.M0[2], s.M0[1], s.Star->Bv);
        ASSERT_TRUE(r.V && r.Bv) << s.Star->Name;
        EXPECT_NEAR(*r.V, s.Star->V, 1e-3) << s.Star->Name;
        EXPECT_NEAR(*r.Bv, s.Star->Bv, 1e-3) << s.Star->Name;
    }

    // A star list whose k' is wrong gives wrong magnitudes far from the
    // comparison's airmass; the night's own k' puts them right.
    astro::SkyFile wrong = Sky;
    wrong.Bands[2].Extinction = 0.05;
    wrong.Bands[1].Extinction = 0.05;
    Reduction before = ReduceNight(n.Log, wrong, airmass);
    std::vector<std::string> notes = UseNightExtinction(n.Extinction, wrong);
    // k'' too, which the night's colours fit (to 0 here).
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[2], "k' in V 0.200 from the night, in place of the star list's 0.050");
    EXPECT_EQ(notes[3], "k'' in V 0.000 from the night, in place of the star list's 0.000");
    Reduction after = ReduceNight(n.Log, wrong, airmass);
    ASSERT_EQ(after.Sequences.size(), before.Sequences.size());
    double worst = 0, worstBefore = 0;
    for (std::size_t i = 0; i < after.Sequences.size(); ++i) {
        const SequenceResult& s = after.Sequences[i];
        double truth = *astro::MagnitudeAt(*s.Variable, s.Band, s.Jd);
        worst = std::fmax(worst, std::fabs(s.Magnitude - truth));
        worstBefore = std::fmax(worstBefore, std::fabs(before.Sequences[i].Magnitude - truth));
    }
    EXPECT_GT(worstBefore, 0.003);
    EXPECT_LT(worst, 0.002);
}

// With k'' in B, the night's fit finds it, the standards go above the air
// with the star list's, and the night's k' and k'' put right a star list
// that lacks both.
TEST_F(NightCoefficientsTest, SecondOrderExtinctionGoesIntoTheStandardsAndTheReduction) {
    std::string error;
    Sky = {};
    ASSERT_TRUE(astro::ParseSkyFile(std::string("EXTINCTION2_B = -0.03\n") + testing::CoefficientNightSky(), "SKY.CFG",
                                    Sky, error))
        << error;
    Night n = Observe(7, false);
    ASSERT_EQ(n.Extinction.size(), 2u);
    const ExtinctionFit& b = n.Extinction[0].Fit;
    ASSERT_TRUE(b.Fitted && b.SecondOrderError) << b.Refusal;
    EXPECT_NEAR(b.FirstOrder, 0.32, 2e-4);
    EXPECT_NEAR(b.SecondOrder, -0.03, 2e-4);
    const TransformationFit& t = n.Transformation;
    ASSERT_TRUE(t.Epsilon && t.Mu);
    EXPECT_NEAR(t.Epsilon->Value, -0.03, 2e-4);
    EXPECT_NEAR(t.Mu->Value, 1 / 1.02, 2e-4);

    astro::SkyFile without = Sky;
    without.Bands[1].Extinction = without.Bands[2].Extinction = 0.05;
    without.Bands[1].Extinction2 = 0;
    UseNightExtinction(n.Extinction, without);
    EXPECT_NEAR(without.Bands[1].Extinction2, -0.03, 2e-4);
    Reduction r = ReduceNight(n.Log, without, SiteAirmass(Sky.Site));
    ASSERT_FALSE(r.Sequences.empty());
    for (const SequenceResult& s : r.Sequences)
        EXPECT_NEAR(s.Magnitude, *astro::MagnitudeAt(*s.Variable, s.Band, s.Jd), 2e-3) << s.Where;
}

TEST_F(NightCoefficientsTest, TheProgramPrintsTheFitsAndWritesTheTableOfVisits) {
    WriteText("NIGHT.RAW", testing::CoefficientNight(Sky, 7, false));
    WriteText("REDUCE.CFG", testing::CoefficientNightSky());
    std::string command = "cd '" + Dir.string() + "' && '" KM_BIN_DIR "/korvelin-reduce' --extinction "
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
        std::string draw = "cd '" + Dir.string() + "' && '" KM_BIN_DIR "/korvelin-reduce' " + args +
                           " NIGHT.RAW >stdout.txt 2>stderr.txt";
        EXPECT_EQ(std::system(draw.c_str()), 0) << args << ": " << ReadText("stderr.txt");
    }
    EXPECT_EQ(ReadText("bouguer.png").substr(1, 3), "PNG");
    EXPECT_EQ(ReadText("diff.png").substr(1, 3), "PNG");
}

}  // namespace
}  // namespace reduce
