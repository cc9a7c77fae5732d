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

constexpr int Base = 0x300;

struct Access {
    bool out;
    int offset;
    int value;
    bool operator==(const Access&) const = default;
};

SimBoardConfig Quiet() {
    SimBoardConfig c;
    c.noise = false;
    c.rate.fill(0);
    c.dark = 0;
    c.gain = SimBoardConfig::GainSource::Lines;
    return c;
}

struct Rig {
    Scenario s;
    SimulatedBoard board{s.clock, Quiet()};
    std::ostringstream text;
    platform::board::TracingBus trace{board, s.clock, text, Base};
    Korvelin k{s.io};

    Rig() {
        s.io.ports = &trace;
        ConnectInstrument(k);
        k.instrument.board.BasePort = Base;
        s.CopyFromSource("site/FILTERS.CFG");
        WCLEAR(k);
        MENUBUILD(k);
        OpenStatusWindows(k);
        DrawStatusLabels(k);
    }

    // The accesses since the last call.
    std::vector<Access> Accesses() {
        std::vector<Access> list;
        std::istringstream lines(text.str());
        double ms;
        std::string direction;
        int offset;
        std::string value;
        while (lines >> ms >> direction >> offset >> value) {
            list.push_back({direction == "out", offset, std::stoi(value, nullptr, 16)});
        }
        text.str("");
        return list;
    }

    // The counters as InitBoard leaves them, with the calibrated step.
    void Ready(int gateMs = 1000) {
        board_protocol::ProgramCounters(k.instrument);
        board_protocol::Write(k.instrument, board_protocol::GainLines, 3);   // x1
        k.instrument.board.StepDelay = 15151;
        board_protocol::LoadGateTimer(k.instrument, static_cast<float>(gateMs / 1000.0));
        k.instrument.board.IntegrationMs = gateMs;
        Accesses();
    }

    void SetRate(int position, double rate) {
        SimBoardConfig c = board.Config();
        c.rate[position] = rate;
        board.SetConfig(c);
    }

    std::string At(int row, int column, int length) {
        return s.screen().RowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
    }
};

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
    r.board.SetWheelSteps(5 * 33 + 7);   // left between filters by the last run
    InitBoard(r.k.instrument);

    std::vector<Access> expected = {{true, 7, 0x36}, {true, 7, 0x72}, {true, 7, 0xB0}, {true, 4, 2},
                                    {true, 4, 0},    {true, 5, 0xE8}, {true, 5, 0x03}, {true, 1, 2}};
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<Access> move = Pulses(1, 66);
        expected.insert(expected.end(), move.begin(), move.end());
    }
    expected.push_back({true, 1, 0});
    expected.push_back({true, 1, 2});
    for (int n = 0; n < 300; ++n) {
        expected.push_back({true, 0, 3});
        expected.push_back({true, 0, 2});
    }
    EXPECT_EQ(r.Accesses(), expected);

    // 66 pulses of 15151 passes of a microsecond: a second.
    EXPECT_EQ(r.k.instrument.board.StepDelay, 15151);
    EXPECT_EQ(r.k.instrument.board.FilterPosition, 1);
    EXPECT_EQ(r.k.state.FilterNumber, 1);
    EXPECT_EQ(r.board.WheelSteps(), 0);
    EXPECT_EQ(r.board.GainLines(), 2);
}

TEST(CalibrateStepDelay, RescalesTowardASecondForTwoPositions) {
    struct Case {
        std::int64_t before, after;
    } cases[] = {{50, 15151}, {15151, 15151}, {30000, 15151}, {0, 0}};   // 0: no time passes, divided by 1
    for (const Case& c : cases) {
        Rig r;
        r.k.instrument.board.StepDelay = c.before;
        CalibrateStepDelay(r.k.instrument);
        EXPECT_EQ(r.k.instrument.board.StepDelay, c.after) << c.before;
    }
}

TEST(MoveFilter, PulsesThirtyThreeAPositionWithTheDirectionLine) {
    struct Case {
        int from, to, direction, pulses;
    } cases[] = {{7, 3, 1, 132}, {3, 7, 0, 132}, {1, 10, 0, 297}, {5, 5, 0, 0}};
    for (const Case& c : cases) {
        Rig r;
        r.board.SetWheelSteps((c.from - 1) * 33);
        r.k.instrument.board.FilterPosition = c.from;
        r.k.instrument.board.StepDelay = 15151;
        MoveFilter(r.k.instrument, c.to);
        std::vector<Access> expected = c.pulses ? Pulses(c.direction, c.pulses) : std::vector<Access>{};
        EXPECT_EQ(r.Accesses(), expected) << c.from << " to " << c.to;
        EXPECT_EQ(r.k.instrument.board.FilterPosition, c.to);
        EXPECT_EQ(r.k.state.FilterNumber, c.to);   // the field is refreshed even without a move
        EXPECT_EQ(r.board.WheelPosition(), c.to);
    }
}

TEST(StepFilter, ADirectionOtherThanZeroOrOneTouchesNothing) {
    Rig r;
    for (int direction : {2, -1}) StepFilter(r.k.instrument, direction, 3);
    StepFilter(r.k.instrument, 0, 0);
    EXPECT_EQ(r.Accesses(), (std::vector<Access>{{true, 0, 0}}));   // no positions: the lines only
}

TEST(SetIntegration, LoadsTheGateTimerLowByteFirstAndShowsTheTime) {
    struct Case {
        float seconds;
        int low, high, ms;
        const char* shown;
    } cases[] = {{0.5f, 0xF4, 0x01, 500, "0.5"}, {32.0f, 0x00, 0x7D, 32000, "32.0"}, {0.005f, 0x05, 0x00, 5, "0.005"},
                 {1.0f, 0xE8, 0x03, 1000, "1.0"}};
    for (const Case& c : cases) {
        Rig r;
        SetIntegration(r.k.instrument, c.seconds);
        EXPECT_EQ(r.Accesses(), (std::vector<Access>{{true, 5, c.low}, {true, 5, c.high}})) << c.seconds;
        EXPECT_EQ(r.k.instrument.board.IntegrationMs, c.ms);
        EXPECT_EQ(r.At(21, 15, 5).substr(0, std::string(c.shown).size()), c.shown);
    }
}

TEST(SetScale, ShowsTheScaleAndDrivesTheGainLinesOnlyUnderAutoScale) {
    struct Case {
        float scale;
        const char* autoScale;
        int gain;   // -1: no port written
        const char* field;
        int setting;
    } cases[] = {
        {10, "N", -1, "10 ", 10}, {10, "Y", 6, "10 ", 10}, {1, "Y", 3, "1  ", 1},
        {100, "Y", 2, "100", 100}, {100, "N", -1, "100", 100}, {5, "Y", -1, "   ", 0},
    };
    for (const Case& c : cases) {
        Rig r;
        r.k.instrument.board.AutoScale = std::string(c.autoScale) == "Y";
        SetScale(r.k.instrument, c.scale);
        std::vector<Access> expected;
        if (c.gain >= 0) expected.push_back({true, 1, c.gain});
        EXPECT_EQ(r.Accesses(), expected) << c.scale << c.autoScale;
        EXPECT_EQ(r.k.instrument.board.ScaleSetting, c.setting);
        EXPECT_EQ(r.At(22, 15, 3), c.field) << c.scale;
    }
}

TEST(RedrawScreen, ShowsTheScaleAndWritesNoPort) {
    Rig r;
    r.k.instrument.board.AutoScale = true;
    SetScale(r.k.instrument, 10);
    EXPECT_EQ(r.Accesses(), (std::vector<Access>{{true, 1, 6}}));
    RedrawScreen(r.k);
    EXPECT_EQ(r.Accesses(), std::vector<Access>{});
    EXPECT_EQ(r.At(22, 15, 3), "10 ");
    EXPECT_EQ(r.k.instrument.board.ScaleSetting, 10);
}

TEST(CountGate, CountsThePulsesOfOneGate) {
    struct Case {
        double rate;
        bool counted;
        double count, raw;
        int status;   // counter 2
    } cases[] = {
        {0, false, 0, 0, 0x70},           // no pulse: null count
        {1, true, 1, 65535, 0x30},
        {4321, true, 4321, 65536 - 4321, 0x30},
        {65536, true, 65536, 0, 0xB0},    // a raw read-back of 0 (OUT2 high: terminal count)
    };
    for (const Case& c : cases) {
        Rig r;
        r.Ready(1000);
        r.SetRate(1, c.rate);
        r.k.instrument.board.RawCount = 99;
        double count = -5;
        EXPECT_EQ(CountGate(r.k.instrument, count), c.counted) << c.rate;
        if (c.counted) {
            EXPECT_EQ(count, c.count);
        }
        EXPECT_EQ(r.k.instrument.board.RawCount, c.raw);

        // Preset, trigger, polls of counter 1, then counter 2's status and count.
        std::vector<Access> a = r.Accesses();
        ASSERT_GE(a.size(), 8u);
        EXPECT_EQ(std::vector<Access>(a.begin(), a.begin() + 4),
                  (std::vector<Access>{{true, 6, 0xFF}, {true, 6, 0xFF}, {true, 0, 4}, {true, 0, 0}}));
        EXPECT_EQ(a[4], (Access{true, 7, 0xE4}));
        std::vector<Access> tail(a.end() - (c.counted ? 5 : 3), a.end());
        std::vector<Access> expectedTail = {{false, 5, 0xB2}, {true, 7, 0xE8}, {false, 6, c.status}};
        if (c.counted) {
            expectedTail.push_back({false, 6, static_cast<int>(c.raw) & 0xFF});
            expectedTail.push_back({false, 6, static_cast<int>(c.raw) >> 8});
        }
        EXPECT_EQ(tail, expectedTail) << c.rate;
        // The read comes after the gate's end, never before.
        EXPECT_GE(r.s.clock.Monotonic(), r.board.LastGateEnd());
    }
}

TEST(ReadOnce, KeepsTheCallersValueWhenNoPulseArrived) {
    Rig r;
    r.Ready(10);
    double result = 123;
    ReadOnce(r.k.instrument, result);
    EXPECT_EQ(result, 123);
    r.SetRate(1, 20000);
    ReadOnce(r.k.instrument, result);
    EXPECT_EQ(result, 200);
}

TEST(TakeIntegration, PausesASecondThenReportsTheCount) {
    Rig r;
    r.Ready(500);
    r.SetRate(1, 3000);
    r.k.state.FilterNumber = 1;   // a reading is logged once a filter is set
    double start = r.s.clock.Monotonic();
    TakeIntegration(r.k.instrument);
    EXPECT_EQ(r.k.state.ReportCount, 1);
    EXPECT_NE(r.k.log.line[1].find(" 1,500 "), std::string::npos) << r.k.log.line[1];
    // The gate was triggered after the one-second pause.
    EXPECT_GE(r.board.LastGateEnd() - start, 1.5);

    r.SetRate(1, 0);
    TakeIntegration(r.k.instrument);
    EXPECT_EQ(r.k.state.ReportCount, 1);   // an empty gate reports nothing
}

TEST(CountGate, AMissingBoardIsReportedAtOnce) {
    Rig r;
    SimBoardConfig c = Quiet();
    c.present = false;
    r.board.SetConfig(c);
    r.Ready();
    double start = r.s.clock.Monotonic();
    double count = 7;
    EXPECT_FALSE(CountGate(r.k.instrument, count));
    EXPECT_EQ(count, 7);
    EXPECT_LT(r.s.clock.Monotonic() - start, 0.1);
    EXPECT_TRUE(r.s.screen().Contains("No response from the photometer interface board."));
}

TEST(CountGate, AGateThatNeverEndsIsGivenUpAfterFortySeconds) {
    Rig r;
    r.Ready(32000);
    r.trace.Out(Base + 5, 0);   // 65536 ms: longer than the wait allows
    r.trace.Out(Base + 5, 0);
    r.SetRate(1, 100);
    double start = r.s.clock.Monotonic();
    double count = 7;
    EXPECT_FALSE(CountGate(r.k.instrument, count));
    EXPECT_EQ(count, 7);
    double waited = r.s.clock.Monotonic() - start;
    EXPECT_GE(waited, 40.0);
    EXPECT_LT(waited, 40.1);
    EXPECT_TRUE(r.s.screen().Contains("No response from the photometer interface board."));
}

TEST(Delay, EndsByElapsedTimeAcrossMidnight) {
    Rig r;
    r.s.clock.Set(2026, 1, 15, 86399.5);
    Delay(r.k.instrument, 1.0f);
    platform::WallTime now = r.s.clock.Now();
    EXPECT_EQ(now.date, "01-16-2026");
    EXPECT_GE(now.seconds, 0.5);
    EXPECT_LT(now.seconds, 0.51);
}

TEST(ReadSwitches, GivesTheSwitchRegisterWhole) {
    for (int scale : {1, 100}) {
        Rig r;
        SimBoardConfig c = Quiet();
        c.scaleSwitch = scale;
        r.board.SetConfig(c);
        EXPECT_EQ(ReadSwitches(r.k.instrument), scale == 100 ? 0 : 1);
        EXPECT_EQ(r.Accesses(), (std::vector<Access>{{false, 2, scale == 100 ? 0 : 1}}));
    }
}

}  // namespace
}  // namespace korvelin
