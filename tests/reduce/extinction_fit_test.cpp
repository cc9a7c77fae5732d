// The Bouguer line of made-up nights: comparison stars going down the sky
// with known k' and k'', Gaussian noise of a known size.
#include "reduce/extinction_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace reduce {
namespace {

struct NightStar {
    const char* name;
    double outside;      // magnitude above the air
    double colour;
    double fromX, toX;
};

std::vector<ExtinctionPoint> MakeNight(const std::vector<NightStar>& stars, double k1, double k2, double noise,
                                       int perStar, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0, noise);
    std::vector<ExtinctionPoint> points;
    for (const NightStar& s : stars)
        for (int i = 0; i < perStar; ++i) {
            double x = s.fromX + (s.toX - s.fromX) * i / (perStar - 1);
            points.push_back({s.name, 2461056.3 + i * 0.01, x, s.outside + k1 * x + k2 * s.colour * x + gauss(random),
                              s.colour});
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
        ASSERT_TRUE(fit.fitted) << fit.refusal;
        ASSERT_TRUE(fit.secondOrderError);
        EXPECT_LT(std::fabs(fit.firstOrder - k1), 5 * fit.firstOrderError);
        EXPECT_LT(std::fabs(fit.secondOrder - k2), 5 * *fit.secondOrderError);
        within += std::fabs(fit.firstOrder - k1) < fit.firstOrderError;
        ASSERT_EQ(fit.zeros.size(), 2u);
        EXPECT_NEAR(fit.zeros[0].value, 8.1, 5 * fit.zeros[0].error);
    }
    EXPECT_NEAR(within / double(nights), 0.683, 0.09);
}

TEST(ExtinctionFit, HoldsTheGivenSecondOrderWhenTheColoursAreAlike) {
    auto points = MakeNight({{"A", 8, 0.5, 1.0, 1.8}, {"B", 9, 0.6, 1.2, 2.0}}, 0.3, -0.04, 0.0, 6, 1);
    ExtinctionSettings settings;
    settings.secondOrder = -0.04;
    ExtinctionFit fit = FitExtinction(points, settings);
    ASSERT_TRUE(fit.fitted) << fit.refusal;
    EXPECT_FALSE(fit.secondOrderError);
    EXPECT_DOUBLE_EQ(fit.secondOrder, -0.04);
    EXPECT_NEAR(fit.firstOrder, 0.3, 1e-9);
    // Without it, the colour's share lands in k'.
    ExtinctionFit without = FitExtinction(points, {});
    EXPECT_NEAR(without.firstOrder, 0.3 - 0.04 * 0.55, 0.003);
}

TEST(ExtinctionFit, LeavesOutAFarPointAndNamesIt) {
    auto points = MakeNight({{"A", 8, 0.5, 1.0, 2.0}}, 0.25, 0, 0.005, 15, 7);
    points[6].magnitude += 0.2;   // a cloud
    ExtinctionFit fit = FitExtinction(points, {});
    ASSERT_TRUE(fit.fitted);
    ASSERT_EQ(fit.rejected, std::vector<std::size_t>{6});
    EXPECT_TRUE(std::isnan(fit.residuals[6]));
    EXPECT_NEAR(fit.firstOrder, 0.25, 3 * fit.firstOrderError);
    EXPECT_LT(fit.rms, 0.01);
}

TEST(ExtinctionFit, RefusesWhatCannotGiveALine) {
    struct Case {
        const char* what;
        std::vector<ExtinctionPoint> points;
        const char* refusal;
    } cases[] = {
        {"short range", MakeNight({{"A", 8, 0.5, 1.2, 1.5}, {"B", 8, 0.5, 1.6, 1.9}}, 0.3, 0, 0.01, 5, 1),
         "the airmass range 0.30 of the night's readings is less than 0.50"},
        {"each star once", {{"A", 0, 1.0, 8.3, {}}, {"B", 0, 2.0, 8.6, {}}}, "no star of constant light was read twice"},
        {"two points, two unknowns", {{"A", 0, 1.0, 8.3, {}}, {"A", 0, 2.0, 8.6, {}}},
         "the readings do not fix the line (2 readings of 1 star)"},
        {"nothing", {}, "no star of constant light was read twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExtinctionFit fit = FitExtinction(c.points, {});
        EXPECT_FALSE(fit.fitted);
        EXPECT_EQ(fit.refusal, c.refusal);
    }
}

}  // namespace
}  // namespace reduce
