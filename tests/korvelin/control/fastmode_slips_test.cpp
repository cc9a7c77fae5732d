// FastMode's slip count from when each gate was seen to end: whole ticks
// of the gate timer count, a look that came late does not.
#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "korvelin/control/fastmode.h"

namespace korvelin {
namespace {

constexpr double Spacing = 0.011;   // a 10 ms gate and the tick before the next one starts
constexpr double Tick = 0.001;
constexpr double Look = 0.00005;    // how long the program usually takes to see a gate ended

struct Series {
    int points = 20;
    std::vector<std::pair<int, double>> slips;   // from this gate on, every end is this much later
    std::vector<std::pair<int, double>> late;    // this gate was seen this much later than usual
    double drift = 0;                            // the board's clock against the computer's
};

std::vector<double> Seen(const Series& s) {
    std::vector<double> seen;
    double shift = 0;
    for (int i = 0; i < s.points; ++i) {
        for (const auto& [at, by] : s.slips)
            if (at == i) shift += by;
        double end = 100.0 + i * Spacing * (1 + s.drift) + shift;
        double look = Look;
        for (const auto& [at, by] : s.late)
            if (at == i) look += by;
        seen.push_back(end + look);
    }
    return seen;
}

TEST(CountSlips, CountsWholeTicksNotLateLooks) {
    struct Case {
        const char* what;
        Series series;
        int slips;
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
    for (const Case& c : cases) EXPECT_EQ(CountSlips(Seen(c.series), Spacing), c.slips) << c.what;
}

}  // namespace
}  // namespace korvelin
