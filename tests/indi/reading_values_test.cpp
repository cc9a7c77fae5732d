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
        int Count, IntegrationMs, Scale;
        double Rate;
    } cases[] = {
        {12000, 1000, 1, 12000},   {18000, 1500, 1, 12000}, {6000, 500, 1, 12000},
        {28800, 2400, 1, 12000},   {12, 1, 1, 12000},       {1200, 1000, 10, 120},
        {120, 10, 100, 120},       {0, 1000, 1, 0},
    };
    for (const Case& c : cases) {
        Reading r;
        r.Count = c.Count;
        r.IntegrationMs = c.IntegrationMs;
        r.Scale = c.Scale;
        EXPECT_DOUBLE_EQ(ValuesOf(r).Rate, c.Rate) << c.Count << " in " << c.IntegrationMs << " ms at scale " << c.Scale;
    }
}

TEST(ReadingValues, TheTimeAndTheOverflowOfTheReading) {
    Reading r;
    r.Count = 65535;
    r.Overflow = true;
    r.IntegrationMs = 1000;
    r.End = {"03-05-1998", 21 * 3600 + 4 * 60 + 5.123};
    const ReadingValues v = ValuesOf(r);
    EXPECT_EQ(v.Count, 65535);
    EXPECT_EQ(v.Overflow, 1);
    EXPECT_EQ(v.UtIso, "1998-03-05T21:04:05.123Z");
    // 1998 March 5, 0 h UT is JD 2450877.5.
    EXPECT_NEAR(v.JulianDate, 2450877.5 + (21 * 3600 + 4 * 60 + 5.123) / 86400, 1e-8);
}

TEST(ReadingValues, AnIntegrationRunsForTheWholeMillisecondsTheCheckTook) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        double Seconds;
        std::optional<int> Ms;
    } cases[] = {
        {0.001, 1},       {1, 1000},     {32, 32000},    {0.0015, 2},    {0.0025, 2},   {1.0004, 1000},
        {32.0004, 32000}, {0.0005, {}},  {0.0004, {}},   {0, {}},        {-1, {}},      {32.0006, {}},
        {1e9, {}},        {nan, {}},     {inf, {}},      {-inf, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(IntegrationFromSeconds(c.Seconds), c.Ms) << c.Seconds << " s";
    EXPECT_EQ(IntegrationFromMilliseconds(0.5), std::nullopt);
    EXPECT_EQ(IntegrationFromMilliseconds(2.5), 2);
    EXPECT_EQ(IntegrationFromMilliseconds(32000), 32000);
    EXPECT_EQ(IntegrationFromMilliseconds(32001), std::nullopt);
}

}  // namespace
}  // namespace pmx_indi
