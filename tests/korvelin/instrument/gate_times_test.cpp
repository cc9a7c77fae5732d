// A series' slip count from when each gate was seen to end: whole ticks
// of the gate timer count, a look that came late does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "korvelin/instrument/gate_times.h"

namespace korvelin {
namespace {

constexpr double Spacing = 0.011;   // a 10 ms gate and the tick before the next one starts
constexpr double Tick = 0.001;
constexpr double Look = 0.00005;    // how long the program usually takes to see a gate ended

struct Series {
    int Points = 20;
    std::vector<std::pair<int, double>> Slips;   // from this gate on, every end is this much later
    std::vector<std::pair<int, double>> Late;    // this gate was seen this much later than usual
    double Drift = 0;                            // the board's clock against the computer's
};

std::vector<double> Seen(const Series& s) {
    std::vector<double> seen;
    double shift = 0;
    for (int i = 0; i < s.Points; ++i) {
        for (const auto& [at, by] : s.Slips)
            if (at == i) shift += by;
        double end = 100.0 + i * Spacing * (1 + s.Drift) + shift;
        double look = Look;
        for (const auto& [at, by] : s.Late)
            if (at == i) look += by;
        seen.push_back(end + look);
    }
    return seen;
}

TEST(CountSlips, CountsWholeTicksNotLateLooks) {
    struct Case {
        const char* What;
        korvelin::Series Series;
        int Slips;
    } cases[] = {
        {"every gate in the rhythm", {}, 0},
        {"one gate exactly one tick late", {20, {{6, Tick}}, {}, 0}, 1},
        {"two slips, one of two ticks", {20, {{5, Tick}, {12, 2 * Tick}}, {}, 0}, 2},
        {"a slip at the last gate", {20, {{19, Tick}}, {}, 0}, 1},
        {"a look half a tick late", {20, {}, {{7, Tick / 2}}, 0}, 0},
        {"a late sighting inside the window", {20, {}, {{7, 3 * Tick}}, 0}, 0},
        {"a late sighting and a slip just after it", {20, {{8, Tick}}, {{7, 3 * Tick}}, 0}, 1},
        {"the last look a little under half a tick late", {20, {}, {{19, 0.0004}}, 0}, 0},
        {"clocks 50 ppm apart over 2000 gates", {2000, {}, {}, 50e-6}, 0},
        {"one gate", {1, {}, {}, 0}, 0},
        {"no gates", {0, {}, {}, 0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CountSlips(Seen(c.Series), Spacing), c.Slips) << c.What;
}

}  // namespace
}  // namespace korvelin

namespace korvelin {
namespace {

// A series on a board whose one-shot starts on the first tick after its
// trigger, the program triggering each gate as soon as it sees the one
// before ended. `held` holds the program that long between one gate's
// trigger and its reading of the clock after it.
struct Triggers {
    std::vector<double> Before, After, Seen, Ends;
};
Triggers SimulateSeries(int points, double integration, int heldAt, double held) {
    constexpr double Write = 0.000002;   // one port write
    Triggers t;
    double now = 100.0003;
    for (int i = 0; i < points; ++i) {
        t.Before.push_back(now);
        const double trigger = now + Write;
        const double end = (std::floor(trigger / Tick) + 1) * Tick + integration;
        double after = trigger + Write + (i == heldAt ? held : 0);
        t.After.push_back(after);
        t.Ends.push_back(end);
        t.Seen.push_back(std::max(end, after) + Look);
        now = t.Seen.back() + Write;
    }
    return t;
}

// Every gate's true end lies between its earliest and latest end; the
// window is the tick alone unless the program was held around a trigger
// that no later gate's rhythm vouches for.
TEST(GateTimeBounds, HoldTheTrueEndAndWidenOnlyWhereTheProgramWasHeld) {
    struct Case {
        const char* What;
        double Integration;
        int HeldAt;
        double Held;
        int Wide;   // points whose window is wider than WideTimeBound
    } cases[] = {
        {"in the rhythm", 0.010, -1, 0, 0},
        {"held 4 ms within a 10 ms gate: the next gates vouch for it", 0.010, 5, 0.004, 0},
        {"held 4 ms at the last gate: its sighting vouches for it", 0.010, 19, 0.004, 0},
        {"held past the last gate's end", 0.010, 19, 0.012, 1},
        {"held 4 ms past a 1 ms gate's end", 0.001, 5, 0.004, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const double spacing = c.Integration + Tick;
        Triggers t = SimulateSeries(20, c.Integration, c.HeldAt, c.Held);
        std::vector<double> latest = GateEnds(t.After, t.Seen, c.Integration, spacing);
        std::vector<double> earliest = GateEarliestEnds(t.Before, c.Integration, spacing);
        int wide = 0;
        for (std::size_t i = 0; i < t.Ends.size(); ++i) {
            EXPECT_LE(earliest[i], t.Ends[i] + 1e-9) << i;
            EXPECT_GE(latest[i], t.Ends[i] - 1e-9) << i;
            if (latest[i] - earliest[i] > WideTimeBound) {
                ++wide;
                EXPECT_LT(latest[i] - earliest[i], c.Held + Tick) << i;
            }
        }
        EXPECT_EQ(wide, c.Wide);
    }
}

}  // namespace
}  // namespace korvelin
