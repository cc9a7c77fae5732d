// The simulated board as the program sees it through its eight registers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sim/simulated_board.h"
#include "platform/board/tracing_bus.h"
#include "tests/sim/board_registers.h"

namespace sim {
namespace {

using testing::Base;

struct Rig {
    explicit Rig(SimBoardConfig config = Quiet()) : Board(Clock, config) {}

    // No noise, a known rate at position 1, nothing elsewhere.
    static SimBoardConfig Quiet() {
        SimBoardConfig c;
        c.Noise = false;
        c.Rate.fill(0);
        c.Rate[1] = 1000;
        c.Dark = 0;
        // With the gain taken from the lines, the code passed to Program decides the scale.
        c.Gain = SimBoardConfig::GainSource::Lines;
        return c;
    }

    void Out(int offset, int value) { testing::Out(Board, offset, value); }
    int In(int offset) { return testing::In(Board, offset); }
    void Pass(double seconds) { Clock.Advance(seconds); }

    // Gain code 3 is scale 1, so by default a gate counts the configured rate unmultiplied.
    void Program(int ms, int gainCode = 3) { testing::ProgramCounters(Board, ms, gainCode); }
    // One gate; the count, -1 for none, -2 while it still runs.
    long Gate(double wait) { return testing::CountGate(Board, Clock, wait); }

    // Must stay declared before Board: members are built in the order of declaration, and the
    // board is given this clock.
    platform::VirtualClock Clock{2026, 1, 15, 21 * 3600.0};
    SimulatedBoard Board;
};

TEST(SimulatedBoard, AGateCountsRateTimesTimeAndEndsOnTheMillisecondEdge) {
    Rig r;
    r.Program(500);
    r.Pass(0.0123);   // the trigger falls between two millisecond edges
    // Gate writes the trigger before it advances the clock, so this is the very moment of the
    // trigger. The timer loads on the next millisecond edge and then counts 500 more, which puts
    // the end more than 500 and at most 501 ms later.
    double trigger = r.Clock.Monotonic();
    EXPECT_EQ(r.Gate(0.6), 500);
    ASSERT_EQ(r.Board.GateEnds().size(), 1u);
    double end = r.Board.LastGateEnd();
    EXPECT_GT(end, trigger + 0.5);
    EXPECT_LE(end, trigger + 0.501);
    // While it runs, the gate timer says so.
    EXPECT_EQ(r.Gate(0.3), -2);
}

TEST(SimulatedBoard, NoiseOffGivesTheRoundedExpectedCount) {
    struct Case {
        double Rate;
        int Ms;
        long Count;   // -1: no pulse
        bool Out;     // counter 2's OUT: the terminal count was reached
    } cases[] = {
        {0, 1000, -1, false}, {1, 1000, 1, false}, {1500, 1, 2, false}, {2500, 1, 2, false},
        {12345, 1000, 12345, false}, {65535, 1000, 65535, false},
        // From the 65,536th pulse on OUT is high and stays high: the count
        // read back has wrapped, and the status says so.
        {65536, 1000, 65536, true}, {65537, 1000, 1, true}, {120000, 1000, 120000 - 65536, true},
        {333.3, 3, 1, false},
    };
    // Halves go to the even number: 1500 a second for 1 ms is 1.5 and gives 2, while 2.5 also
    // gives 2. The last row expects 0.9999 and gives 1.
    for (const Case& c : cases) {
        SimBoardConfig config = Rig::Quiet();
        config.Rate[1] = c.Rate;
        Rig r(config);
        r.Program(c.Ms);
        // The gate can end up to 1 ms after its nominal length, as it waits for a clock edge, so 2
        // ms more are allowed before looking.
        EXPECT_EQ(r.Gate(c.Ms / 1000.0 + 0.002), c.Count) << c.Rate << " " << c.Ms;
        // Gate has already read the status it latched, so this latch is not ignored. Bit 7 is OUT,
        // the only sign that tells 65537 pulses from 1, as both read back as 1.
        r.Out(7, 0xE8);
        EXPECT_EQ((r.In(6) & 0x80) != 0, c.Out) << c.Rate << " " << c.Ms;
    }
}

TEST(SimulatedBoard, NoisyCountsRepeatWithTheSeedAndScatterAroundTheRate) {
    auto run = [](std::uint64_t seed) {
        SimBoardConfig config = Rig::Quiet();
        config.Noise = true;
        config.Seed = seed;
        config.Rate[1] = 10000;
        Rig r(config);
        r.Program(100);
        std::vector<long> counts;
        // All 20 gates run on one board, so they draw on from one random sequence; each run builds
        // a new Rig and starts it afresh.
        for (int n = 0; n < 20; ++n) counts.push_back(r.Gate(0.2));
        return counts;
    };
    std::vector<long> first = run(7);
    EXPECT_EQ(first, run(7));
    EXPECT_NE(first, run(8));
    double sum = 0;
    for (long c : first) sum += c;
    // Each gate expects 10000 x 0.1 = 1000 pulses with a scatter of about 32, which is about 7 for
    // the mean of 20.
    EXPECT_NEAR(sum / 20, 1000, 50);   // 7 standard errors
    EXPECT_NE(first[0], first[1]);
}

TEST(SimulatedBoard, TheGainComesFromTheLinesOrTheSwitch) {
    struct Case {
        SimBoardConfig::GainSource Source;
        int ScaleSwitch;
        int Code;
        long Count;
    } cases[] = {
        {SimBoardConfig::GainSource::Lines, 100, 3, 100},  {SimBoardConfig::GainSource::Lines, 100, 6, 1000},
        {SimBoardConfig::GainSource::Lines, 1, 2, 10000},  {SimBoardConfig::GainSource::Switch, 10, 3, 1000},
        {SimBoardConfig::GainSource::Switch, 100, 3, 10000}, {SimBoardConfig::GainSource::Switch, 1, 2, 100},
    };
    // At scale 1 the gate gives 1000 x 0.1 = 100 pulses. Codes 3, 6 and 2 stand for 1, 10 and 100
    // on the lines, and the rows set the switch to disagree with them, so the count shows which of
    // the two was used.
    for (const Case& c : cases) {
        SimBoardConfig config = Rig::Quiet();
        config.Rate[1] = 1000;
        config.Dark = 0;
        config.Gain = c.Source;
        config.ScaleSwitch = c.ScaleSwitch;
        Rig r(config);
        r.Program(100, c.Code);
        EXPECT_EQ(r.Gate(0.2), c.Count) << c.Code << " " << c.ScaleSwitch;
    }
}

TEST(SimulatedBoard, DarkPulsesArriveAtEveryPositionAndBetweenThem) {
    SimBoardConfig config = Rig::Quiet();
    config.Dark = 50;
    Rig r(config);
    r.Program(1000, 2);   // x100
    // The star's 1000 is multiplied by 100 but the 50 dark pulses are not. The total passes 65536,
    // so the count read back has wrapped to 34514.
    EXPECT_EQ(r.Gate(1.1), 100000 + 50 - 65536);
    // Bit 0 is brought low first so that the next write raises it, which is what moves the wheel
    // one step.
    r.Out(0, 0);
    r.Out(0, 1);          // one step off position 1
    EXPECT_EQ(r.Board.WheelPosition(), 0);
    EXPECT_EQ(r.Gate(1.1), 50);
}

TEST(SimulatedBoard, TheSwitchLineIsHighUnlessTheScaleSwitchIsAt100) {
    for (int scale : {1, 10, 100}) {
        SimBoardConfig config = Rig::Quiet();
        config.ScaleSwitch = scale;
        Rig r(config);
        EXPECT_EQ(r.In(2) & 1, scale != 100 ? 1 : 0) << scale;
    }
}

TEST(SimulatedBoard, TheWheelFollowsThePulsesAndStopsAtPositionOne) {
    Rig r;
    // Bit 1 of register 0 is the direction and bit 0 the pulse. The direction is set while the
    // pulse is low, then each pulse goes up and down again.
    auto pulses = [&](int direction, int n) {
        r.Out(0, direction * 2);
        for (int i = 0; i < n; ++i) {
            r.Out(0, direction * 2 + 1);
            r.Out(0, direction * 2);
        }
    };
    // There are 33 pulses from one position to the next and position 1 is step 0: 198 steps
    // forward is position 7, and 132 back leaves 66, position 3.
    pulses(0, 6 * 33);
    EXPECT_EQ(r.Board.WheelPosition(), 7);
    pulses(1, 4 * 33);
    EXPECT_EQ(r.Board.WheelPosition(), 3);
    pulses(1, 300);   // against the stop
    EXPECT_EQ(r.Board.WheelSteps(), 0);
    pulses(0, 20);
    EXPECT_EQ(r.Board.WheelPosition(), 0);   // between filters
    pulses(0, 13);
    EXPECT_EQ(r.Board.WheelPosition(), 2);
    // The light through position 2 now counts.
    SimBoardConfig config = r.Board.Config();
    config.Rate[2] = 3000;
    // Changing the configuration does not move the wheel: it still stands at position 2, and 3000
    // x 0.1 gives 300.
    r.Board.SetConfig(config);
    r.Program(100);
    EXPECT_EQ(r.Gate(0.2), 300);
}

TEST(SimulatedBoard, AMissingBoardReadsFFAndNeverEndsAGate) {
    SimBoardConfig config = Rig::Quiet();
    config.Present = false;
    Rig r(config);
    r.Program(10);
    // The gate is triggered by hand because Gate would take the 0xFF it reads for a finished gate
    // without a pulse and return -1.
    r.Out(0, 4);
    r.Out(0, 0);
    r.Pass(1);
    for (int offset = 0; offset < 8; ++offset) EXPECT_EQ(r.In(offset), 0xFF) << offset;
    EXPECT_TRUE(r.Board.GateEnds().empty());
}

TEST(SimulatedBoard, HoursWithoutAccessCostNothingAndKeepTheMillisecondPhase) {
    Rig r;
    r.Program(250);
    // One advance passes 28.8 million millisecond edges. The odd 0.4 ms puts the trigger off an
    // edge, so the limits below still test where the next one falls.
    r.Pass(8 * 3600.0 + 0.0004);
    double trigger = r.Clock.Monotonic();
    EXPECT_EQ(r.Gate(0.3), 250);
    EXPECT_GT(r.Board.LastGateEnd(), trigger + 0.25);
    EXPECT_LE(r.Board.LastGateEnd(), trigger + 0.251);
}

TEST(TracingBus, OneLinePerAccessWithTimeDirectionOffsetAndValue) {
    Rig r;
    std::ostringstream text;
    platform::board::TracingBus trace(r.Board, r.Clock, text, Base);
    r.Pass(1.523042);
    trace.Out(Base + 7, 0x36);
    r.Pass(0.001);
    trace.In(Base + 2);
    EXPECT_EQ(text.str(), "1523.042 out 7 36\n1524.042 in 2 01\n");
    EXPECT_EQ(trace.Problem(), "");
}

// A trace that cannot be written says so once, in words, and stops; the
// board behind it goes on answering.
TEST(TracingBus, AFailedWriteIsTheProblemAndTheTraceStops) {
    Rig r;
    // This device opens normally but refuses what is written to it as if the disk were full.
    std::ofstream full("/dev/full");
    if (!full) GTEST_SKIP() << "no /dev/full";
    platform::board::TracingBus trace(r.Board, r.Clock, full, Base, "/dev/full");
    trace.Out(Base + 7, 0x36);
    // Asked for right after one access, so the line must have been pushed out to the device by
    // then for the failure to be known.
    EXPECT_EQ(trace.Problem(), "Board trace /dev/full not written: No space left on device.");
    // The value still comes from the board: bit 0 is the switch line, high as the scale switch is
    // not at 100.
    EXPECT_EQ(trace.In(Base + 2), 0x01);
    EXPECT_EQ(trace.Problem(), "Board trace /dev/full not written: No space left on device.");
}

}  // namespace
}  // namespace sim
