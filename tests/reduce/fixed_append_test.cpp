// The report's numbers are those FixedText writes, digit for digit, most of
// all where the value lies next to a half of its last decimal.
#include "reduce/fixed_append.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace reduce {
namespace {

std::string Appended(double value, int decimals) {
    std::string text = "x";
    AppendFixed(text, value, decimals);
    return text.substr(1);
}

TEST(FixedAppend, WritesWhatFixedTextWrites) {
    // Halves that the multiplication by the power of ten rounds onto
    // (1.0005 is a little below 1.0005, 2.675 below 2.675), exact binary
    // halves (0.125, 2.5), signed zeros and values rounding to zero,
    // carries into the whole part, a Julian Date and what FixedText alone
    // can write.
    const double values[] = {1.0005,  2.675,   1.0015,  0.125,  2.5,    0.5,    -0.0,     0.0,
                             -0.0004, 0.9995,  9.9996,  -9.9996, 99999.99995, 2461056.378905, 1e-9,
                             4.4e15,  1e300,   std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (double v : values)
        for (int decimals = 0; decimals <= 10; ++decimals) {
            EXPECT_EQ(Appended(v, decimals), formats::FixedText(v, decimals)) << v << " to " << decimals;
            EXPECT_EQ(Appended(-v, decimals), formats::FixedText(-v, decimals)) << -v << " to " << decimals;
        }
    // Magnitudes, errors and dates as the report has them, and values a
    // decimal's half away from a rounding.
    std::mt19937_64 random(27);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < 200000; ++i) {
        double v = unit(random) * std::pow(10.0, static_cast<int>(random() % 14) - 4);
        int decimals = static_cast<int>(random() % 9);
        ASSERT_EQ(Appended(v, decimals), formats::FixedText(v, decimals)) << v << " to " << decimals;
        double half = std::round(v * 1000) / 1000 + 0.0005;
        ASSERT_EQ(Appended(half, 3), formats::FixedText(half, 3)) << half;
    }
}

}  // namespace
}  // namespace reduce
