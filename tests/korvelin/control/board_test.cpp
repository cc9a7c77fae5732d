// The board protocol as the trace of port accesses shows it, on the
// simulated board and the virtual clock, with the status screen drawn as
// start-up draws it and KORVELIN's side of the instrument connected.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/instrument_link.h"
#include "korvelin/control/redraw_screen.h"
#include "korvelin/instrument/board.h"
#include "korvelin/instrument/board_protocol.h"
#include "korvelin/instrument/delay.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/tui/display.h"
#include "korvelin/tui/pulldown.h"
#include "sim/simulated_board.h"
#include "platform/board/tracing_bus.h"
#include "platform/testing/scenario.h"

namespace korvelin {
namespace {

using sim::SimBoardConfig;
using sim::SimulatedBoard;
using platform::testing::Scenario;

// Runs the instrument routines against a simulated board behind a tracing bus, then compares the
// port accesses, the program's own state, the screen and the simulated wheel with what is
// expected. The rig wires these together on one virtual clock, so waits cost no real time and can
// be measured exactly. Reading the trace also empties it, so a test that needs setup traffic out
// of the way must read it once before the call under test. Offsets in the trace count from this
// base address.
constexpr int Base = 0x300;

struct Access {
    bool Out;
    int Offset;
    int Value;
    bool operator==(const Access&) const = default;
};

// With noise, dark count and all rates at zero, pulses come just from what a test sets with
// SetRate. The gain follows the lines the program writes, so Ready's x1 setting makes the count
// equal rate times gate.
SimBoardConfig Quiet() {
    SimBoardConfig c;
    c.Noise = false;
    c.Rate.fill(0);
    c.Dark = 0;
    c.Gain = SimBoardConfig::GainSource::Lines;
    return c;
}

// The members are built in the order declared, and that order matters: the board needs the
// scenario's clock, and the trace needs the board, the clock and the text stream.
struct Rig {
    Scenario S;
    SimulatedBoard Board{S.Clock, Quiet()};
    std::ostringstream Text;
    platform::board::TracingBus Trace{Board, S.Clock, Text, Base};
    Korvelin K{S.Io};

    Rig() {
        // The trace takes the place of the ports before the instrument is used, so no access can
        // go round it.
        S.Io.Ports = &Trace;
        ConnectInstrument(K);
        K.Instrument.Board.BasePort = Base;
        S.CopyFromSource("site/FILTERS.CFG");
        WCLEAR(K);
        MENUBUILD(K);
        OpenStatusWindows(K);
        DrawStatusLabels(K);
    }

    // The accesses since the last call.
    std::vector<Access> Accesses() {
        std::vector<Access> list;
        std::istringstream lines(Text.str());
        double ms;
        std::string direction;
        int offset;
        std::string value;
        // A line such as "1523.042 out 7 36" becomes {true, 7, 0x36}: the time is read to get past
        // it, and the value is hexadecimal.
        while (lines >> ms >> direction >> offset >> value) {
            list.push_back({direction == "out", offset, std::stoi(value, nullptr, 16)});
        }
        Text.str("");
        return list;
    }

    // The counters as InitBoard leaves them, with the calibrated step.
    void Ready(int gateMs = 1000) {
        // The counters are programmed before the gate is loaded, as InitBoard does. The timer and
        // IntegrationMs get the same gate so that they agree, and the closing Accesses call drops
        // this setup from the trace.
        board_protocol::ProgramCounters(K.Instrument);
        board_protocol::Write(K.Instrument, board_protocol::GainLines, 3);   // x1
        K.Instrument.Board.StepDelay = 15151;
        board_protocol::LoadGateTimer(K.Instrument, static_cast<float>(gateMs / 1000.0));
        K.Instrument.Board.IntegrationMs = gateMs;
        Accesses();
    }

    // Changes one position in a copy of the present configuration, so the other settings, such as
    // a rate set earlier, stay as they are.
    void SetRate(int position, double rate) {
        SimBoardConfig c = Board.Config();
        c.Rate[position] = rate;
        Board.SetConfig(c);
    }

    // Columns count from 1 as on the screen, the string from 0.
    std::string At(int row, int column, int length) {
        return S.screen().RowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
    }
};

// The direction is put on its line first with the step line low, then each pulse raises and lowers
// bit 0. Pulses(1, 1) is 2, 3, 2; a count of 0 still gives the one direction write.
std::vector<Access> Pulses(int direction, int count) {
    std::vector<Access> list{{true, 0, direction * 2}};
    for (int n = 0; n < count; ++n) {
        list.push_back({true, 0, direction * 2 + 1});
        list.push_back({true, 0, direction * 2});
    }
    return list;
}

TEST(InitBoard, ProgramsTheCountersCalibratesThreeTimesAndHomes) {
    Rig r;
    // The wheel starts 172 steps from home. Calibration and homing together send 198 + 300 pulses
    // towards it, so the surplus must leave the wheel at 0. The 300 of homing alone cover the
    // farthest filter, 9 * 33 = 297 steps away.
    r.Board.SetWheelSteps(5 * 33 + 7);   // left between filters by the last run
    InitBoard(r.K.Instrument);

    // The gate timer gets 0xE8 then 0x03, which is 0x03E8 or 1000 ms, low byte first.
    std::vector<Access> expected = {{true, 7, 0x36}, {true, 7, 0x72}, {true, 7, 0xB0}, {true, 4, 2},
                                    {true, 4, 0},    {true, 5, 0xE8}, {true, 5, 0x03}, {true, 1, 2}};
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<Access> move = Pulses(1, 66);
        expected.insert(expected.end(), move.begin(), move.end());
    }
    expected.push_back({true, 1, 0});
    expected.push_back({true, 1, 2});
    // Homing has no direction write of its own here: the last calibration pulse left the lines at
    // 2.
    for (int n = 0; n < 300; ++n) {
        expected.push_back({true, 0, 3});
        expected.push_back({true, 0, 2});
    }
    EXPECT_EQ(r.Accesses(), expected);

    // 66 pulses of 15151 passes of a microsecond: a second.
    EXPECT_EQ(r.K.Instrument.Board.StepDelay, 15151);
    EXPECT_EQ(r.K.Instrument.Board.FilterPosition, 1);
    EXPECT_EQ(r.K.State.FilterNumber, 1);
    EXPECT_EQ(r.Board.WheelSteps(), 0);
    EXPECT_EQ(r.Board.GainLines(), 2);
}

// The new delay is the old one divided by the seconds that 66 pulses took. A delay of 50 takes 66
// * 50 us = 0.0033 s, and 50 / 0.0033 = 15151.5, cut to 15151. The other nonzero starts reach the
// same value in one call.
TEST(CalibrateStepDelay, RescalesTowardASecondForTwoPositions) {
    struct Case {
        std::int64_t Before, After;
    } cases[] = {{50, 15151}, {15151, 15151}, {30000, 15151}, {0, 0}};   // 0: no time passes, divided by 1
    for (const Case& c : cases) {
        Rig r;
        r.K.Instrument.Board.StepDelay = c.Before;
        CalibrateStepDelay(r.K.Instrument);
        EXPECT_EQ(r.K.Instrument.Board.StepDelay, c.After) << c.Before;
    }
}

// The pulses are the difference in position times 33, so 7 to 3 is 4 * 33 = 132, with the
// direction line at 1 when the number falls. From 1 to 10 the wheel goes the long way through 297
// steps and does not wrap round.
TEST(MoveFilter, PulsesThirtyThreeAPositionWithTheDirectionLine) {
    struct Case {
        int From, To, Direction, Pulses;
    } cases[] = {{7, 3, 1, 132}, {3, 7, 0, 132}, {1, 10, 0, 297}, {5, 5, 0, 0}};
    for (const Case& c : cases) {
        Rig r;
        // The simulated wheel and the program's record must start at the same filter: the trace
        // holds no read of the wheel, so the program moves from its record alone.
        r.Board.SetWheelSteps((c.From - 1) * 33);
        r.K.Instrument.Board.FilterPosition = c.From;
        r.K.Instrument.Board.StepDelay = 15151;
        MoveFilter(r.K.Instrument, c.To);
        std::vector<Access> expected = c.Pulses ? Pulses(c.Direction, c.Pulses) : std::vector<Access>{};
        EXPECT_EQ(r.Accesses(), expected) << c.From << " to " << c.To;
        EXPECT_EQ(r.K.Instrument.Board.FilterPosition, c.To);
        EXPECT_EQ(r.K.State.FilterNumber, c.To);   // the field is refreshed even without a move
        EXPECT_EQ(r.Board.WheelPosition(), c.To);
    }
}

TEST(StepFilter, ADirectionOtherThanZeroOrOneTouchesNothing) {
    Rig r;
    // All three calls share one trace, so the single write found below also proves that the two
    // bad directions wrote nothing.
    for (int direction : {2, -1}) StepFilter(r.K.Instrument, direction, 3);
    StepFilter(r.K.Instrument, 0, 0);
    EXPECT_EQ(r.Accesses(), (std::vector<Access>{{true, 0, 0}}));   // no positions: the lines only
}

// 0.5 s is 500 ms, or 0x01F4, sent as F4 then 01. The 0.005 case guards the rounding: as a float
// it lies just below 0.005, and cutting its exact product with 1000 would give 4 ms in place of 5.
TEST(SetIntegration, LoadsTheGateTimerLowByteFirstAndShowsTheTime) {
    struct Case {
        float Seconds;
        int Low, High, Ms;
        const char* Shown;
    } cases[] = {{0.5f, 0xF4, 0x01, 500, "0.5"}, {32.0f, 0x00, 0x7D, 32000, "32.0"}, {0.005f, 0x05, 0x00, 5, "0.005"},
                 {1.0f, 0xE8, 0x03, 1000, "1.0"}};
    for (const Case& c : cases) {
        Rig r;
        SetIntegration(r.K.Instrument, c.Seconds);
        EXPECT_EQ(r.Accesses(), (std::vector<Access>{{true, 5, c.Low}, {true, 5, c.High}})) << c.Seconds;
        EXPECT_EQ(r.K.Instrument.Board.IntegrationMs, c.Ms);
        EXPECT_EQ(r.At(21, 15, 5).substr(0, std::string(c.Shown).size()), c.Shown);
    }
}

// Scales 1, 10 and 100 have line values 3, 6 and 2. Another scale, such as 5, blanks the field and
// stores 0, and writes no port even under AutoScale. The field is padded to three places so that a
// shorter number covers a longer one.
TEST(SetScale, ShowsTheScaleAndDrivesTheGainLinesOnlyUnderAutoScale) {
    struct Case {
        float Scale;
        const char* AutoScale;
        int Gain;   // -1: no port written
        const char* Field;
        int Setting;
    } cases[] = {
        {10, "N", -1, "10 ", 10}, {10, "Y", 6, "10 ", 10}, {1, "Y", 3, "1  ", 1},
        {100, "Y", 2, "100", 100}, {100, "N", -1, "100", 100}, {5, "Y", -1, "   ", 0},
    };
    for (const Case& c : cases) {
        Rig r;
        r.K.Instrument.Board.AutoScale = std::string(c.AutoScale) == "Y";
        SetScale(r.K.Instrument, c.Scale);
        std::vector<Access> expected;
        if (c.Gain >= 0) expected.push_back({true, 1, c.Gain});
        EXPECT_EQ(r.Accesses(), expected) << c.Scale << c.AutoScale;
        EXPECT_EQ(r.K.Instrument.Board.ScaleSetting, c.Setting);
        EXPECT_EQ(r.At(22, 15, 3), c.Field) << c.Scale;
    }
}

TEST(RedrawScreen, ShowsTheScaleAndWritesNoPort) {
    Rig r;
    // AutoScale is on so that a redraw which set the scale afresh would show up as a port write.
    r.K.Instrument.Board.AutoScale = true;
    SetScale(r.K.Instrument, 10);
    EXPECT_EQ(r.Accesses(), (std::vector<Access>{{true, 1, 6}}));
    RedrawScreen(r.K);
    EXPECT_EQ(r.Accesses(), std::vector<Access>{});
    EXPECT_EQ(r.At(22, 15, 3), "10 ");
    EXPECT_EQ(r.K.Instrument.Board.ScaleSetting, 10);
}

// The counter is preset to 65535 and counts down, and the first pulse just loads the preset, so n
// pulses leave 65536 - n. With 4321 pulses the raw value is 61215, or 0xEF1F, read as 1F then EF.
// No pulse and 65536 pulses both give a RawCount of 0; the return value tells them apart, from bit
// 0x40 of the status, which is set while nothing has been loaded.
TEST(CountGate, CountsThePulsesOfOneGate) {
    struct Case {
        double Rate;
        bool Counted;
        double Count, Raw;
        int Status;   // counter 2
    } cases[] = {
        {0, false, 0, 0, 0x70},           // no pulse: null count
        {1, true, 1, 65535, 0x30},
        {4321, true, 4321, 65536 - 4321, 0x30},
        {65536, true, 65536, 0, 0xB0},    // a raw read-back of 0 (OUT2 high: terminal count)
    };
    for (const Case& c : cases) {
        Rig r;
        r.Ready(1000);
        r.SetRate(1, c.Rate);
        r.K.Instrument.Board.RawCount = 99;
        double count = -5;
        EXPECT_EQ(CountGate(r.K.Instrument, count), c.Counted) << c.Rate;
        if (c.Counted) {
            EXPECT_EQ(count, c.Count);
        }
        EXPECT_EQ(r.K.Instrument.Board.RawCount, c.Raw);

        // Preset, trigger, polls of counter 1, then counter 2's status and count.
        std::vector<Access> a = r.Accesses();
        // Eight is the shortest trace: four writes of preset and trigger, one poll of two
        // accesses, and the two for counter 2's status. The indexing below relies on it.
        ASSERT_GE(a.size(), 8u);
        EXPECT_EQ(std::vector<Access>(a.begin(), a.begin() + 4),
                  (std::vector<Access>{{true, 6, 0xFF}, {true, 6, 0xFF}, {true, 0, 4}, {true, 0, 0}}));
        EXPECT_EQ(a[4], (Access{true, 7, 0xE4}));
        // The tail is taken from the end because the number of polls before it depends on how long
        // the gate runs. Without a pulse the count is not read, which leaves out the last two
        // accesses.
        std::vector<Access> tail(a.end() - (c.Counted ? 5 : 3), a.end());
        std::vector<Access> expectedTail = {{false, 5, 0xB2}, {true, 7, 0xE8}, {false, 6, c.Status}};
        if (c.Counted) {
            expectedTail.push_back({false, 6, static_cast<int>(c.Raw) & 0xFF});
            expectedTail.push_back({false, 6, static_cast<int>(c.Raw) >> 8});
        }
        EXPECT_EQ(tail, expectedTail) << c.Rate;
        // The read comes after the gate's end, never before.
        EXPECT_GE(r.S.Clock.Monotonic(), r.Board.LastGateEnd());
    }
}

// The first gate is empty and must not overwrite 123. The second lasts 10 ms at 20000 pulses a
// second, which gives 200.
TEST(ReadOnce, KeepsTheCallersValueWhenNoPulseArrived) {
    Rig r;
    r.Ready(10);
    double result = 123;
    ReadOnce(r.K.Instrument, result);
    EXPECT_EQ(result, 123);
    r.SetRate(1, 20000);
    ReadOnce(r.K.Instrument, result);
    EXPECT_EQ(result, 200);
}

TEST(TakeIntegration, PausesASecondThenReportsTheCount) {
    Rig r;
    r.Ready(500);
    r.SetRate(1, 3000);
    r.K.State.FilterNumber = 1;   // a reading is logged once a filter is set
    double start = r.S.Clock.Monotonic();
    TakeIntegration(r.K.Instrument);
    // A 500 ms gate at 3000 pulses a second counts 1500, which the log shows with a comma.
    EXPECT_EQ(r.K.State.ReportCount, 1);
    EXPECT_NE(r.K.Log.Line[1].find(" 1,500 "), std::string::npos) << r.K.Log.Line[1];
    // The gate was triggered after the one-second pause.
    EXPECT_GE(r.Board.LastGateEnd() - start, 1.5);

    r.SetRate(1, 0);
    TakeIntegration(r.K.Instrument);
    EXPECT_EQ(r.K.State.ReportCount, 1);   // an empty gate reports nothing
}

TEST(CountGate, AMissingBoardIsReportedAtOnce) {
    Rig r;
    SimBoardConfig c = Quiet();
    c.Present = false;
    r.Board.SetConfig(c);
    r.Ready();
    double start = r.S.Clock.Monotonic();
    double count = 7;
    EXPECT_FALSE(CountGate(r.K.Instrument, count));
    EXPECT_EQ(count, 7);
    // Far less than the one-second gate, so the missing board was noticed without waiting for the
    // gate to end.
    EXPECT_LT(r.S.Clock.Monotonic() - start, 0.1);
    EXPECT_TRUE(r.S.screen().Contains("No response from the photometer interface board."));
}

TEST(CountGate, AGateThatNeverEndsIsGivenUpAfterFortySeconds) {
    Rig r;
    r.Ready(32000);
    // Written straight to the board, so the program's IntegrationMs still says 32000 while the
    // timer runs longer.
    r.Trace.Out(Base + 5, 0);   // 65536 ms: longer than the wait allows
    r.Trace.Out(Base + 5, 0);
    // With pulses arriving, an empty count cannot be the cause of the failure.
    r.SetRate(1, 100);
    double start = r.S.Clock.Monotonic();
    double count = 7;
    EXPECT_FALSE(CountGate(r.K.Instrument, count));
    EXPECT_EQ(count, 7);
    double waited = r.S.Clock.Monotonic() - start;
    EXPECT_GE(waited, 40.0);
    EXPECT_LT(waited, 40.1);
    EXPECT_TRUE(r.S.screen().Contains("No response from the photometer interface board."));
}

// One second from 86399.5 ends at 0.5 on the next day. A wait that compared seconds of the day
// would see the time jump backwards there.
TEST(Delay, EndsByElapsedTimeAcrossMidnight) {
    Rig r;
    r.S.Clock.Set(2026, 1, 15, 86399.5);
    Delay(r.K.Instrument, 1.0f);
    platform::WallTime now = r.S.Clock.Now();
    EXPECT_EQ(now.Date, "01-16-2026");
    EXPECT_GE(now.Seconds, 0.5);
    EXPECT_LT(now.Seconds, 0.51);
}

// The 100 setting reads as 0 and the 1 setting as 1, each from a single read of offset 2.
TEST(ReadSwitches, GivesTheSwitchRegisterWhole) {
    for (int scale : {1, 100}) {
        Rig r;
        SimBoardConfig c = Quiet();
        c.ScaleSwitch = scale;
        r.Board.SetConfig(c);
        EXPECT_EQ(ReadSwitches(r.K.Instrument), scale == 100 ? 0 : 1);
        EXPECT_EQ(r.Accesses(), (std::vector<Access>{{false, 2, scale == 100 ? 0 : 1}}));
    }
}

}  // namespace
}  // namespace korvelin
