// The Bouguer line of made-up nights: comparison stars going down the sky
// with known k' and k'', Gaussian noise of a known size.
#include "reduce/extinction_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace reduce {
namespace {

// Fits made-up nights whose coefficients are known and checks that FitExtinction gives them back
// with errors of the right size, or refuses and says why. MakeNight turns a list of stars into
// points: the magnitude above the air, plus the airmass times k1 and times k2 and the colour, plus
// noise. The points stay star by star in order of airmass, and a rejected point is named by its
// index there.
struct NightStar {
    const char* Name;
    double Outside;      // magnitude above the air
    double Colour;
    double FromX, ToX;
};

std::vector<ExtinctionPoint> MakeNight(const std::vector<NightStar>& stars, double k1, double k2, double noise,
                                       int perStar, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0, noise);
    std::vector<ExtinctionPoint> points;
    for (const NightStar& s : stars)
        for (int i = 0; i < perStar; ++i) {
            // Both ends are included, so perStar must be at least 2: from 1.05 to 2.2 in 12 points
            // the step is 1.15 / 11, about 0.105.
            double x = s.FromX + (s.ToX - s.FromX) * i / (perStar - 1);
            points.push_back({s.Name, 2461056.3 + i * 0.01, x, s.Outside + k1 * x + k2 * s.Colour * x + gauss(random),
                              s.Colour});
        }
    return points;
}

TEST(ExtinctionFit, GivesBackTheNightsCoefficientsWithinTheirErrors) {
    // Over many nights the fitted k' lies within one quoted error of the
    // truth about two times in three, so the error is the true one.
    int within = 0, nights = 200;
    double k1 = 0.28, k2 = -0.035;
    for (int n = 0; n < nights; ++n) {
        auto points = MakeNight({{"HD 1", 8.1, 0.1, 1.05, 2.2}, {"HD 2", 7.4, 1.4, 1.1, 1.9}}, k1, k2, 0.01, 12,
                                static_cast<unsigned>(n + 1));
        ExtinctionFit fit = FitExtinction(points, {});
        ASSERT_TRUE(fit.Fitted) << fit.Refusal;
        ASSERT_TRUE(fit.SecondOrderError);
        EXPECT_LT(std::fabs(fit.FirstOrder - k1), 5 * fit.FirstOrderError);
        EXPECT_LT(std::fabs(fit.SecondOrder - k2), 5 * *fit.SecondOrderError);
        within += std::fabs(fit.FirstOrder - k1) < fit.FirstOrderError;
        ASSERT_EQ(fit.Zeros.size(), 2u);
        EXPECT_NEAR(fit.Zeros[0].Value, 8.1, 5 * fit.Zeros[0].Error);
    }
    // Over 200 nights the share scatters by about 0.033, so 0.09 leaves room for chance: 119 to
    // 154 nights pass.
    EXPECT_NEAR(within / double(nights), 0.683, 0.09);
}

TEST(ExtinctionFit, HoldsTheGivenSecondOrderWhenTheColoursAreAlike) {
    auto points = MakeNight({{"A", 8, 0.5, 1.0, 1.8}, {"B", 9, 0.6, 1.2, 2.0}}, 0.3, -0.04, 0.0, 6, 1);
    ExtinctionSettings settings;
    settings.SecondOrder = -0.04;
    ExtinctionFit fit = FitExtinction(points, settings);
    ASSERT_TRUE(fit.Fitted) << fit.Refusal;
    EXPECT_FALSE(fit.SecondOrderError);
    EXPECT_DOUBLE_EQ(fit.SecondOrder, -0.04);
    EXPECT_NEAR(fit.FirstOrder, 0.3, 1e-9);
    // Without it, the colour's share lands in k'.
    ExtinctionFit without = FitExtinction(points, {});
    // The stars' own slopes are 0.3 - 0.04 * 0.5 = 0.28 and 0.3 - 0.04 * 0.6 = 0.276; one common
    // k' falls between them, near 0.278.
    EXPECT_NEAR(without.FirstOrder, 0.3 - 0.04 * 0.55, 0.003);
}

TEST(ExtinctionFit, LeavesOutAFarPointAndNamesIt) {
    auto points = MakeNight({{"A", 8, 0.5, 1.0, 2.0}}, 0.25, 0, 0.005, 15, 7);
    points[6].Magnitude += 0.2;   // a cloud
    ExtinctionFit fit = FitExtinction(points, {});
    ASSERT_TRUE(fit.Fitted);
    ASSERT_EQ(fit.Rejected, std::vector<std::size_t>{6});
    // Residuals keep the points' numbering, with NaN in the place of the one left out.
    EXPECT_TRUE(std::isnan(fit.Residuals[6]));
    EXPECT_NEAR(fit.FirstOrder, 0.25, 3 * fit.FirstOrderError);
    // Left in, the 0.2 alone would bring the scatter to roughly 0.05.
    EXPECT_LT(fit.Rms, 0.01);
}

// The short range case spans 1.2 to 1.9 over both stars, yet is refused at 0.30: what counts is
// how far one star was followed, since each star has a zero of its own. Two readings of one star
// get past that test, but finding zero and k' uses both up.
TEST(ExtinctionFit, RefusesWhatCannotGiveALine) {
    struct Case {
        const char* What;
        std::vector<ExtinctionPoint> Points;
        const char* Refusal;
    } cases[] = {
        {"short range", MakeNight({{"A", 8, 0.5, 1.2, 1.5}, {"B", 8, 0.5, 1.6, 1.9}}, 0.3, 0, 0.01, 5, 1),
         "the airmass range 0.30 of the night's readings is less than 0.50"},
        {"each star once", {{"A", 0, 1.0, 8.3, {}}, {"B", 0, 2.0, 8.6, {}}}, "no star of constant light was read twice"},
        {"two points, two unknowns", {{"A", 0, 1.0, 8.3, {}}, {"A", 0, 2.0, 8.6, {}}},
         "the readings do not fix the line (2 readings of 1 star)"},
        {"nothing", {}, "no star of constant light was read twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ExtinctionFit fit = FitExtinction(c.Points, {});
        EXPECT_FALSE(fit.Fitted);
        EXPECT_EQ(fit.Refusal, c.Refusal);
    }
}

}  // namespace
}  // namespace reduce
