// FastMode's sampling on its own: the value and overflow mark a gate
// without pulses carries, and the points FastMode-B keeps.
#include <gtest/gtest.h>

#include <vector>

#include "korvelin/control/fastmode_sampler.h"

namespace korvelin {
namespace {

// Gates by their counts: -1 a gate without a pulse, 70000 one that ran the
// counter past its range (the board gives its floor and the flag).
GateSample Gate(double count, double at) {
    GateSample g;
    g.Counted = count >= 0;
    g.Overflow = count >= 65536;
    g.Count = g.Overflow ? 65536 : count;
    g.TriggeredBefore = at;
    g.Triggered = at + 1e-6;
    g.Seen = at + 0.011;
    return g;
}

struct Point {
    int Count;
    bool Overflow;
    double At;
    friend bool operator==(const Point&, const Point&) = default;
};
std::vector<Point> Kept(const FastModeState& fast) {
    std::vector<Point> points;
    for (int r = 1; r <= KeptPoints(fast); ++r) {
        const std::size_t slot = PointSlot(fast, r);
        points.push_back({fast.FastCounts[static_cast<std::size_t>(r)], fast.Overflowed[slot] != 0,
                          fast.TriggeredBefore[slot]});
    }
    return points;
}

TEST(FastModeSampler, AnEmptyGateCarriesThePreviousPointAndItsOverflowMark) {
    struct Case {
        const char* What;
        std::vector<double> Gates;
        std::vector<Point> Kept;
    } cases[] = {
        {"an overflow, then a gate without pulses", {70000, -1, 12},
         {{65536, true, 0}, {65536, true, 1}, {12, false, 2}}},
        {"no pulse in the first gate", {-1, 7, -1}, {{0, false, 0}, {7, false, 1}, {7, false, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        FastModeState fast;
        BeginSampling(fast, static_cast<int>(c.Gates.size()));
        for (std::size_t i = 0; i < c.Gates.size(); ++i) AddGate(fast, Gate(c.Gates[i], static_cast<double>(i)), false);
        EXPECT_EQ(Kept(fast), c.Kept);
    }
}

// FastMode-B: the second phase shifts the oldest points out and keeps the
// newest in order; its first gate carries nothing from the first phase.
TEST(FastModeSampler, TheSecondPhaseKeepsTheNewestPoints) {
    FastModeState fast;
    BeginSampling(fast, 3);
    for (double count : {70000.0, 5.0, 6.0}) AddGate(fast, Gate(count, fast.Samples), false);
    EXPECT_EQ(KeptPoints(fast), 3);
    BeginPhase(fast);
    for (double count : {-1.0, 8.0, -1.0, 70000.0, -1.0}) AddGate(fast, Gate(count, fast.Samples), true);
    EXPECT_EQ(Kept(fast), (std::vector<Point>{{8, false, 5}, {65536, true, 6}, {65536, true, 7}}));
    EXPECT_EQ(fast.Samples, 8);
}

}  // namespace
}  // namespace korvelin
