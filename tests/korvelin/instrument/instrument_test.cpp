// The instrument on its own: the simulated board on the virtual clock, a
// console with no terminal, and an observer that writes down what it is
// told. Nothing of KORVELIN's screen is linked in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "korvelin/instrument/board.h"
#include "korvelin/instrument/delay.h"
#include "korvelin/instrument/instrument.h"
#include "sim/simulated_board.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/platform.h"

namespace korvelin {
namespace {

using sim::SimBoardConfig;
using sim::SimulatedBoard;

struct Told : InstrumentObserver {
    std::vector<std::string> said;
    void FilterSet(int position) override { said.push_back("filter " + std::to_string(position)); }
    void IntegrationSet(int ms) override { said.push_back("integration " + std::to_string(ms)); }
    void ScaleSet(int scale) override { said.push_back("scale " + std::to_string(scale)); }
    void Counted(std::int32_t count) override { said.push_back("count " + std::to_string(count)); }
    void Notice(std::string_view text) override { said.push_back(std::string(text)); }
    std::vector<std::string> Take() { return std::exchange(said, {}); }
};

// Exactly rate x time pulses: 1000 a second per position number, no dark counts.
SimBoardConfig Exact() {
    SimBoardConfig c;
    c.noise = false;
    c.dark = 0;
    c.gain = SimBoardConfig::GainSource::Lines;
    for (int p = 1; p <= 10; ++p) c.rate[static_cast<std::size_t>(p)] = 1000.0 * p;
    return c;
}

struct Bench {
    platform::VirtualClock clock{2026, 1, 15, 21 * 3600.0};
    platform::HeadlessConsole console;
    platform::Files files;
    SimulatedBoard board{clock, Exact()};
    platform::Platform io{console, clock, files, &board};
    Instrument in{io};
    Told told;
    int looks = 0;

    Bench() {
        in.observer = &told;
        in.watch = [this] { ++looks; };
    }
};

TEST(Instrument, MovesTheWheelSetsTheGateAndCountsWithNoScreen) {
    Bench b;
    b.board.SetWheelSteps(4 * 33 + 10);   // left between filters by the last run
    InitBoard(b.in);
    EXPECT_EQ(b.told.Take(), (std::vector<std::string>{"filter 1"}));
    EXPECT_EQ(b.board.WheelPosition(), 1);
    EXPECT_EQ(b.in.board.StepDelay, 15151);

    MoveFilter(b.in, 4);
    EXPECT_EQ(b.board.WheelPosition(), 4);
    EXPECT_EQ(b.in.board.FilterPosition, 4);

    SetIntegration(b.in, 0.5f);
    EXPECT_EQ(b.in.board.IntegrationMs, 500);

    b.in.board.AutoScale = true;
    SetScale(b.in, 10);
    EXPECT_EQ(b.in.board.ScaleSetting, 10);
    EXPECT_EQ(b.board.Gain(), 10);

    double start = b.clock.Monotonic();
    int looksBefore = b.looks;
    TakeIntegration(b.in);
    // 4000 a second through position 4 for half a second, times ten.
    EXPECT_EQ(b.told.Take(),
              (std::vector<std::string>{"filter 4", "integration 500", "scale 10", "count 20000"}));
    // The second's pause and the gate, on the virtual clock; the watch was
    // looked at all along.
    EXPECT_GE(b.clock.Monotonic() - start, 1.5);
    EXPECT_LT(b.clock.Monotonic() - start, 1.6);
    EXPECT_GT(b.looks, looksBefore);
}

TEST(Instrument, ReadOnceAndCountGateTellNothingOfAGoodGate) {
    Bench b;
    InitBoard(b.in);
    MoveFilter(b.in, 2);
    SetIntegration(b.in, 0.01f);
    b.told.Take();
    // 2000 a second for 10 ms, times the 100 that homing leaves the gain lines at.
    double result = -1;
    ReadOnce(b.in, result);
    EXPECT_EQ(result, 2000);
    double count = 0;
    EXPECT_TRUE(CountGate(b.in, count));
    EXPECT_EQ(count, 2000);
    EXPECT_TRUE(b.told.Take().empty());
}

TEST(Instrument, AMissingBoardIsANoticeAndNoCount) {
    Bench b;
    SimBoardConfig c = Exact();
    c.present = false;
    b.board.SetConfig(c);
    TakeIntegration(b.in);
    EXPECT_EQ(b.told.Take(), (std::vector<std::string>{"No response from the photometer interface board."}));
    EXPECT_TRUE(b.in.board.NoResponse);
}

// A gate of more pulses than the counter holds: the count is the floor
// 65536, the board says it overflowed, and the observer hears of it after
// the count. One pulse fewer is an ordinary count.
TEST(Instrument, AnOverflowedGateIsFlaggedAndTold) {
    struct Case {
        double pulses;
        double count;
        bool overflow;
    } cases[] = {{65535, 65535, false}, {65536, 65536, true}, {120000, 65536, true}};
    for (const Case& c : cases) {
        Bench b;
        InitBoard(b.in);   // the gain lines at x100
        SimBoardConfig config = Exact();
        config.rate[1] = c.pulses;   // x100 for 10 ms
        b.board.SetConfig(config);
        SetIntegration(b.in, 0.01f);
        b.told.Take();
        double count = 0;
        EXPECT_TRUE(CountGate(b.in, count));
        EXPECT_EQ(count, c.count) << c.pulses;
        EXPECT_EQ(b.in.board.Overflow, c.overflow) << c.pulses;
        TakeIntegration(b.in);
        std::vector<std::string> expected{"count " + std::to_string(static_cast<int>(c.count))};
        if (c.overflow) expected.push_back(std::string(OverflowNotice));
        EXPECT_EQ(b.told.Take(), expected);
    }
}

// A bus with a problem of its own (a trace that cannot be written) is told
// once, at the access that met it.
TEST(Instrument, ABusProblemIsToldOnce) {
    struct Troubled : platform::PortBus {
        explicit Troubled(platform::PortBus& wrapped) : inner(wrapped) {}
        std::uint8_t In(std::uint16_t port) override { return ++accesses, inner.In(port); }
        void Out(std::uint16_t port, std::uint8_t value) override { ++accesses, inner.Out(port, value); }
        std::string_view Problem() const override { return accesses > 3 ? "Board trace not written: Disk full." : ""; }
        platform::PortBus& inner;
        int accesses = 0;
    };
    Bench b;
    Troubled bus(b.board);
    b.io.ports = &bus;
    InitBoard(b.in);
    TakeIntegration(b.in);
    std::vector<std::string> told = b.told.Take();
    EXPECT_EQ(std::count(told.begin(), told.end(), "Board trace not written: Disk full."), 1);
    EXPECT_EQ(told.front(), "Board trace not written: Disk full.");
}

// The start-up probe: the counter answers with the modes just written, or
// the observer hears that nothing does.
TEST(Instrument, TheProbeAsksTheCounterAndTellsWhenNothingAnswers) {
    Bench b;
    EXPECT_TRUE(ProbeBoard(b.in));
    EXPECT_TRUE(b.told.Take().empty());
    EXPECT_FALSE(b.in.board.NoResponse);

    SimBoardConfig c = Exact();
    c.present = false;
    b.board.SetConfig(c);
    EXPECT_FALSE(ProbeBoard(b.in));
    EXPECT_EQ(b.told.Take(), (std::vector<std::string>{"No response from the photometer interface board."}));
    EXPECT_TRUE(b.in.board.NoResponse);
}

TEST(Instrument, WorksWithNoObserverAndNoWatch) {
    Bench b;
    b.in.observer = nullptr;
    b.in.watch = nullptr;
    InitBoard(b.in);
    MoveFilter(b.in, 3);
    SetIntegration(b.in, 1.0f);
    SetScale(b.in, 100);
    TakeIntegration(b.in);
    Delay(b.in, 0.25f);
    EXPECT_EQ(b.board.WheelPosition(), 3);
    EXPECT_EQ(b.in.board.ScaleSetting, 100);
}

}  // namespace
}  // namespace korvelin
