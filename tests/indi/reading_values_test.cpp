// A reading as PMX_READING shows it, and the milliseconds a requested
// integration runs for: the rate is the true one for any gate and scale,
// and the range check takes the gate the board would run.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "indi/reading_values.h"

namespace pmx_indi {
namespace {

TEST(ReadingValues, TheRateIsTheCountOverTheGateAndTheScale) {
    struct Case {
        int count, integrationMs, scale;
        double rate;
    } cases[] = {
        {12000, 1000, 1, 12000},   {18000, 1500, 1, 12000}, {6000, 500, 1, 12000},
        {28800, 2400, 1, 12000},   {12, 1, 1, 12000},       {1200, 1000, 10, 120},
        {120, 10, 100, 120},       {0, 1000, 1, 0},
    };
    for (const Case& c : cases) {
        Reading r;
        r.count = c.count;
        r.integrationMs = c.integrationMs;
        r.scale = c.scale;
        EXPECT_DOUBLE_EQ(ValuesOf(r).rate, c.rate) << c.count << " in " << c.integrationMs << " ms at scale " << c.scale;
    }
}

TEST(ReadingValues, TheTimeAndTheOverflowOfTheReading) {
    Reading r;
    r.count = 65535;
    r.overflow = true;
    r.integrationMs = 1000;
    r.end = {"03-05-1998", 21 * 3600 + 4 * 60 + 5.123};
    const ReadingValues v = ValuesOf(r);
    EXPECT_EQ(v.count, 65535);
    EXPECT_EQ(v.overflow, 1);
    EXPECT_EQ(v.utIso, "1998-03-05T21:04:05.123Z");
    // 1998 March 5, 0 h UT is JD 2450877.5.
    EXPECT_NEAR(v.julianDate, 2450877.5 + (21 * 3600 + 4 * 60 + 5.123) / 86400, 1e-8);
}

TEST(ReadingValues, AnIntegrationRunsForTheWholeMillisecondsTheCheckTook) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds;
        std::optional<int> ms;
    } cases[] = {
        {0.001, 1},       {1, 1000},     {32, 32000},    {0.0015, 2},    {0.0025, 2},   {1.0004, 1000},
        {32.0004, 32000}, {0.0005, {}},  {0.0004, {}},   {0, {}},        {-1, {}},      {32.0006, {}},
        {1e9, {}},        {nan, {}},     {inf, {}},      {-inf, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(IntegrationFromSeconds(c.seconds), c.ms) << c.seconds << " s";
    EXPECT_EQ(IntegrationFromMilliseconds(0.5), std::nullopt);
    EXPECT_EQ(IntegrationFromMilliseconds(2.5), 2);
    EXPECT_EQ(IntegrationFromMilliseconds(32000), 32000);
    EXPECT_EQ(IntegrationFromMilliseconds(32001), std::nullopt);
}

}  // namespace
}  // namespace pmx_indi
