// The reduction's arithmetic, step by step, against values worked by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "reduce/pep_steps.h"

namespace reduce {
namespace {

TEST(PepSteps, InterpolatesBetweenTheReadingsAround) {
    struct Case {
        std::optional<TimedValue> Before, After;
        double Jd;
        std::optional<double> Value;
    } cases[] = {
        {TimedValue{10, 100}, TimedValue{20, 120}, 15, 110},
        {TimedValue{10, 100}, TimedValue{20, 120}, 12.5, 105},
        {TimedValue{10, 100}, std::nullopt, 30, 100},   // only one: that one
        {std::nullopt, TimedValue{20, 120}, 1, 120},
        {TimedValue{10, 100}, TimedValue{10, 140}, 10, 100},
        {std::nullopt, std::nullopt, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<double> v = Interpolated(c.Before, c.After, c.Jd);
        ASSERT_EQ(v.has_value(), c.Value.has_value());
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.Value);
        }
    }
}

TEST(PepSteps, EachStepAsWorkedByHand) {
    EXPECT_DOUBLE_EQ(NetRate(1100, 100), 1000);
    EXPECT_DOUBLE_EQ(*InstrumentalMagnitude(1000), -7.5);
    EXPECT_NEAR(*InstrumentalMagnitude(500), -6.747425, 1e-6);
    EXPECT_FALSE(InstrumentalMagnitude(0));
    EXPECT_FALSE(InstrumentalMagnitude(-3));
    EXPECT_DOUBLE_EQ(DifferentialMagnitude(-6.75, -7.5), 0.75);
    // k' = 0.2 mag per airmass, the variable at X = 1.5, the comparison at 1.2.
    EXPECT_NEAR(ExtinctionCorrected(0.75, 0.2, 1.5, 1.2), 0.69, 1e-12);
    // epsilon = -0.03 with d(B-V) = -0.97 (0.60 less 1.57).
    EXPECT_NEAR(TransformedV(0.75, -0.03, -0.97), 0.7791, 1e-12);
    EXPECT_NEAR(TransformedColour(0.5, 0.98), 0.49, 1e-12);
    // dB = dV + d(B-V): with db0 = 1.25, dv0 = 0.75 (d(b-v)0 = 0.5),
    // dV = 0.75 - 0.03 x 0.49 = 0.7353 and dB = 0.7353 + 0.49 = 1.2253.
    EXPECT_NEAR(TransformedB(1.25, -0.03, 0.98, 0.5), 1.2253, 1e-12);

    Combined c = Combine({0.99485, 0.752575, 0.51030});
    EXPECT_NEAR(c.Mean, 0.752575, 1e-6);
    EXPECT_NEAR(*c.Scatter, 0.242275, 1e-5);
    EXPECT_FALSE(Combine({1.0}).Scatter);
}

}  // namespace
}  // namespace reduce
