// The quoted error of a sequence: the photon propagation through shared
// comparison readings, and, over simulated sequences, the quoted error
// against the true scatter with and without noise beyond the counts.
#include "reduce/magnitude_errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace reduce {
namespace {

TEST(MagnitudeErrors, ASharedComparisonCountsOnceWithItsWholeWeight) {
    // C V C V C V C with only the comparisons noisy: the mean takes
    // 0.5, 1, 1, 0.5 of the four readings, not six halves.
    std::vector<double> comparisons(4, 1e-4);
    std::vector<DifferentialValue> values = {{0.01, 0, 0, 1, 0.5}, {0.01, 0, 1, 2, 0.5}, {0.01, 0, 2, 3, 0.5}};
    SequenceError e = CombineErrors(values, comparisons);
    EXPECT_NEAR(e.Photon, std::sqrt(2.5e-4 / 9), 1e-12);
    ASSERT_TRUE(e.Scatter);
    EXPECT_EQ(*e.Scatter, 0);
    EXPECT_FALSE(e.ScatterQuoted);
    EXPECT_EQ(e.Quoted, e.Photon);
    // One value: photon error only.
    SequenceError one = CombineErrors({{0.2, 4e-6, 0, 1, 0.25}}, {1e-6, 1e-6});
    EXPECT_NEAR(one.Photon, std::sqrt(4e-6 + (0.0625 + 0.5625) * 1e-6), 1e-12);
    EXPECT_FALSE(one.Scatter);
    EXPECT_NEAR(MagnitudeVariance(1000, 100, 0), std::pow(MagnitudesPerRelativeError * 0.01, 2), 1e-12);
    EXPECT_DOUBLE_EQ(InterpolationWeight(1, 3, 1.5), 0.75);
}

// Sequences of three differential values, each reading with photon noise
// `photon` and an extra flicker `extra` (magnitudes); the ratio of the
// quoted error's root mean square to the true scatter of the means.
double QuotedOverTrue(double photon, double extra, unsigned seed) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> gauss(0, 1);
    double sum = 0, squares = 0, quoted = 0;
    const int nights = 4000;
    for (int night = 0; night < nights; ++night) {
        double c[4], v[3];
        for (double& x : c) x = photon * gauss(random) + extra * gauss(random);
        for (double& x : v) x = photon * gauss(random) + extra * gauss(random);
        std::vector<DifferentialValue> values;
        double mean = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            double d = v[i] - 0.5 * (c[i] + c[i + 1]);
            values.push_back({d, photon * photon, i, i + 1, 0.5});
            mean += d / 3;
        }
        SequenceError e = CombineErrors(values, std::vector<double>(4, photon * photon));
        sum += mean;
        squares += mean * mean;
        quoted += e.Quoted * e.Quoted;
    }
    double average = sum / nights;
    return std::sqrt(quoted / nights) / std::sqrt(squares / nights - average * average);
}

TEST(MagnitudeErrors, TheQuotedErrorIsTheTrueScatterWithinAFifth) {
    struct Case {
        const char* Night;
        double Photon, Extra;
    } cases[] = {{"photon noise only", 0.01, 0}, {"flicker as large", 0.01, 0.01}, {"flicker far above", 0.001, 0.01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Night);
        double ratio = QuotedOverTrue(c.Photon, c.Extra, 5);
        EXPECT_GT(ratio, 0.85);
        EXPECT_LT(ratio, 1.2);
    }
}

}  // namespace
}  // namespace reduce
