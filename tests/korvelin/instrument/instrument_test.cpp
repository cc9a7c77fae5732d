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
    std::vector<std::string> Said;
    void FilterSet(int position) override { Said.push_back("filter " + std::to_string(position)); }
    void IntegrationSet(int ms) override { Said.push_back("integration " + std::to_string(ms)); }
    void ScaleSet(int scale) override { Said.push_back("scale " + std::to_string(scale)); }
    void Counted(std::int32_t count) override { Said.push_back("count " + std::to_string(count)); }
    void Notice(std::string_view text) override { Said.push_back(std::string(text)); }
    std::vector<std::string> Take() { return std::exchange(Said, {}); }
};

// Exactly rate x time pulses: 1000 a second per position number, no dark counts.
SimBoardConfig Exact() {
    SimBoardConfig c;
    c.Noise = false;
    c.Dark = 0;
    c.Gain = SimBoardConfig::GainSource::Lines;
    for (int p = 1; p <= 10; ++p) c.Rate[static_cast<std::size_t>(p)] = 1000.0 * p;
    return c;
}

struct Bench {
    platform::VirtualClock Clock{2026, 1, 15, 21 * 3600.0};
    platform::HeadlessConsole Console;
    platform::Files Files;
    SimulatedBoard Board{Clock, Exact()};
    platform::Platform Io{Console, Clock, Files, &Board};
    Instrument In{Io};
    korvelin::Told Told;
    int Looks = 0;

    Bench() {
        In.Observer = &Told;
        In.Watch = [this] { ++Looks; };
    }
};

TEST(Instrument, MovesTheWheelSetsTheGateAndCountsWithNoScreen) {
    Bench b;
    b.Board.SetWheelSteps(4 * 33 + 10);   // left between filters by the last run
    InitBoard(b.In);
    EXPECT_EQ(b.Told.Take(), (std::vector<std::string>{"filter 1"}));
    EXPECT_EQ(b.Board.WheelPosition(), 1);
    EXPECT_EQ(b.In.Board.StepDelay, 15151);

    MoveFilter(b.In, 4);
    EXPECT_EQ(b.Board.WheelPosition(), 4);
    EXPECT_EQ(b.In.Board.FilterPosition, 4);

    SetIntegration(b.In, 0.5f);
    EXPECT_EQ(b.In.Board.IntegrationMs, 500);

    b.In.Board.AutoScale = true;
    SetScale(b.In, 10);
    EXPECT_EQ(b.In.Board.ScaleSetting, 10);
    EXPECT_EQ(b.Board.Gain(), 10);

    double start = b.Clock.Monotonic();
    int looksBefore = b.Looks;
    TakeIntegration(b.In);
    // 4000 a second through position 4 for half a second, times ten.
    EXPECT_EQ(b.Told.Take(),
              (std::vector<std::string>{"filter 4", "integration 500", "scale 10", "count 20000"}));
    // The second's pause and the gate, on the virtual clock; the watch was
    // looked at all along.
    EXPECT_GE(b.Clock.Monotonic() - start, 1.5);
    EXPECT_LT(b.Clock.Monotonic() - start, 1.6);
    EXPECT_GT(b.Looks, looksBefore);
}

TEST(Instrument, ReadOnceAndCountGateTellNothingOfAGoodGate) {
    Bench b;
    InitBoard(b.In);
    MoveFilter(b.In, 2);
    SetIntegration(b.In, 0.01f);
    b.Told.Take();
    // 2000 a second for 10 ms, times the 100 that homing leaves the gain lines at.
    double result = -1;
    ReadOnce(b.In, result);
    EXPECT_EQ(result, 2000);
    double count = 0;
    EXPECT_TRUE(CountGate(b.In, count));
    EXPECT_EQ(count, 2000);
    EXPECT_TRUE(b.Told.Take().empty());
}

// A step delay calibrated while the machine was busy is short: the wait
// after the trigger ends before the gate timer has started, when its OUT
// is still high. That is not the gate's end, and the whole gate is counted.
TEST(Instrument, AShortStepDelayDoesNotEndTheGateBeforeItStarts) {
    for (std::int64_t stepDelay : {15151, 100, 0}) {
        Bench b;
        InitBoard(b.In);
        MoveFilter(b.In, 2);
        SetIntegration(b.In, 0.2f);
        b.In.Board.StepDelay = stepDelay;
        for (int gate = 0; gate < 8; ++gate) {
            // Triggered at every part of the gate timer's millisecond.
            b.Clock.Advance(0.000137);
            double count = 0;
            ASSERT_TRUE(CountGate(b.In, count)) << stepDelay;
            // 2000 a second for 0.2 s, times the 100 homing leaves the gain at.
            EXPECT_EQ(count, 40000) << "step delay " << stepDelay << ", gate " << gate;
        }
    }
}

TEST(Instrument, AMissingBoardIsANoticeAndNoCount) {
    Bench b;
    SimBoardConfig c = Exact();
    c.Present = false;
    b.Board.SetConfig(c);
    TakeIntegration(b.In);
    EXPECT_EQ(b.Told.Take(), (std::vector<std::string>{"No response from the photometer interface board."}));
    EXPECT_TRUE(b.In.Board.NoResponse);
}

// A gate of more pulses than the counter holds: the count is the floor
// 65536, the board says it overflowed, and the observer hears of it after
// the count. One pulse fewer is an ordinary count.
TEST(Instrument, AnOverflowedGateIsFlaggedAndTold) {
    struct Case {
        double Pulses;
        double Count;
        bool Overflow;
    } cases[] = {{65535, 65535, false}, {65536, 65536, true}, {120000, 65536, true}};
    for (const Case& c : cases) {
        Bench b;
        InitBoard(b.In);   // the gain lines at x100
        SimBoardConfig config = Exact();
        config.Rate[1] = c.Pulses;   // x100 for 10 ms
        b.Board.SetConfig(config);
        SetIntegration(b.In, 0.01f);
        b.Told.Take();
        double count = 0;
        EXPECT_TRUE(CountGate(b.In, count));
        EXPECT_EQ(count, c.Count) << c.Pulses;
        EXPECT_EQ(b.In.Board.Overflow, c.Overflow) << c.Pulses;
        TakeIntegration(b.In);
        std::vector<std::string> expected{"count " + std::to_string(static_cast<int>(c.Count))};
        if (c.Overflow) expected.push_back(std::string(OverflowNotice));
        EXPECT_EQ(b.Told.Take(), expected);
    }
}

// A bus with a problem of its own (a trace that cannot be written) is told
// once, at the access that met it.
TEST(Instrument, ABusProblemIsToldOnce) {
    struct Troubled : platform::PortBus {
        explicit Troubled(platform::PortBus& wrapped) : Inner(wrapped) {}
        std::uint8_t In(std::uint16_t port) override { return ++Accesses, Inner.In(port); }
        void Out(std::uint16_t port, std::uint8_t value) override { ++Accesses, Inner.Out(port, value); }
        std::string_view Problem() const override { return Accesses > 3 ? "Board trace not written: Disk full." : ""; }
        platform::PortBus& Inner;
        int Accesses = 0;
    };
    Bench b;
    Troubled bus(b.Board);
    b.Io.Ports = &bus;
    InitBoard(b.In);
    TakeIntegration(b.In);
    std::vector<std::string> told = b.Told.Take();
    EXPECT_EQ(std::count(told.begin(), told.end(), "Board trace not written: Disk full."), 1);
    EXPECT_EQ(told.front(), "Board trace not written: Disk full.");
}

// The start-up probe: the counter answers with the modes just written, or
// the observer hears that nothing does.
TEST(Instrument, TheProbeAsksTheCounterAndTellsWhenNothingAnswers) {
    Bench b;
    EXPECT_TRUE(ProbeBoard(b.In));
    EXPECT_TRUE(b.Told.Take().empty());
    EXPECT_FALSE(b.In.Board.NoResponse);

    SimBoardConfig c = Exact();
    c.Present = false;
    b.Board.SetConfig(c);
    EXPECT_FALSE(ProbeBoard(b.In));
    EXPECT_EQ(b.Told.Take(), (std::vector<std::string>{"No response from the photometer interface board."}));
    EXPECT_TRUE(b.In.Board.NoResponse);
}

TEST(Instrument, WorksWithNoObserverAndNoWatch) {
    Bench b;
    b.In.Observer = nullptr;
    b.In.Watch = nullptr;
    InitBoard(b.In);
    MoveFilter(b.In, 3);
    SetIntegration(b.In, 1.0f);
    SetScale(b.In, 100);
    TakeIntegration(b.In);
    Delay(b.In, 0.25f);
    EXPECT_EQ(b.Board.WheelPosition(), 3);
    EXPECT_EQ(b.In.Board.ScaleSetting, 100);
}

}  // namespace
}  // namespace korvelin
