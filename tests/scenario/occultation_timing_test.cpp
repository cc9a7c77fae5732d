// An occultation on the simulated sky, run through FastMode on the virtual
// clock and timed by the reducer: both events found within a fifth of a
// point of the simulated times, with the method and the uncertainty said.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/startup.h"
#include "sim/board_options.h"
#include "platform/keyboard.h"
#include "platform/testing/scenario.h"
#include "reduce/fastmode_events.h"
#include "reduce/fastmode_plot.h"
#include "reduce/night_reader.h"
#include "reduce/picture.h"

namespace reduce {
namespace {

using platform::testing::Scenario;

// The star goes at 22:00:01.2345 UT and comes back at 22:00:02.7183.
constexpr double Disappears = 22 * 3600'000.0 + 1234.5, Reappears = 22 * 3600'000.0 + 2718.3;

// ReadNight hands over runs one at a time through OnRun. Each call overwrites Run, so the last run
// in the file is what remains; OCC.RAW is written by a single FastMode run here. With no run read,
// Run keeps its default value, which the test's check for 150 points is there to catch.
struct Keep : NightSink {
    void OnRun(const FastRun& r) override { Run = r; }
    FastRun Run;
};

// 150 points of `ms` milliseconds from 22:00:00 UT into OCC.RAW, read back.
FastRun OccultationRun(Scenario& s, int ms) {
    for (const char* name : {"DPARMS.CFG", "FILTERS.CFG", "SIMBOARD.CFG", "SKY.CFG"})
        s.CopyFromSource(std::string("site/") + name);
    // Both settings files get their extra lines before MakeBoard is given s.Files, so the board is
    // built with noise off and the occultation in place.
    s.WriteFile("SIMBOARD.CFG", s.ReadFile("SIMBOARD.CFG") + "NOISE = OFF\r\n");
    s.WriteFile("SKY.CFG", s.ReadFile("SKY.CFG") +
                               "OCCULTATION = ZET CEP\nDATE = 2026-01-15\nDISAPPEAR = 22:00:01.2345\n"
                               "REAPPEAR = 22:00:02.7183\n");
    sim::BoardChoice choice;
    std::string error;
    std::unique_ptr<platform::PortBus> board = sim::MakeBoard(choice, 0x300, s.Clock, s.Files, error);
    EXPECT_TRUE(board) << error;
    // s.Io.Ports borrows the board and does not keep it alive: `board` has to stay in scope until
    // s.Run below has returned.
    s.Io.Ports = board.get();
    auto& script = s.script();
    script.When("What is the current Scale setting? ").Type("1\r");
    script.When("Count Status").AltLetter('o').Type("o").When("Enter Object name: ").Type("ZET CEP\r");
    const std::string down = platform::ExtendedKey(platform::Scan::Down);
    script.AltLetter('e').Key(down).Key(down).Enter().When("Filter: V");
    char seconds[16];
    // The prompt takes seconds, so 50 ms is typed as "0.050" and 20 ms as "0.020", each followed
    // by Enter.
    std::snprintf(seconds, sizeof seconds, "%.3f\r", ms / 1000.0);
    script.AltLetter('p').Type("i").When("New integration time: ").Type(seconds);
    script.When("Proceed [Y/n]? ").Enter();
    script.AltLetter('p').Key(down).Key(down).Enter().When("New FastMode Interval: ").Type("150\r").Idle(1);
    script.AltLetter('f').Type("o").When("Enter output file name:  ").Type("occ\r");
    script.When("File OCC.RAW opened.").AltLetter('r').Type("a");
    script.When("Running FastMode.  Please wait...").Do([&](platform::Platform&) {
        // Setting the clock when the run announces itself makes the start independent of the time
        // the typing above took. From 22:00:00, 150 gates of 20 ms last at least 3.0 s, which
        // still takes in the reappearance at 2.7183 s; at 50 ms they last at least 7.5 s.
        s.Clock.Set(2026, 1, 15, 22 * 3600.0);
    });
    script.When("Done with FastMode.").Idle(1).AltLetter('f').Type("x");
    EXPECT_EQ(s.Run([&](platform::Platform&) {
        korvelin::Korvelin k(s.Io);
        korvelin::StartUp(k);
    }), 0) << s.Failure << platform::testing::ScreenDump(s.screen());
    Keep keep;
    EXPECT_TRUE(ReadNight({(s.Dir() / "OCC.RAW").string()}, keep, error)) << error;
    return keep.Run;
}

TEST(OccultationTiming, BothEventsWithinAFifthOfAPoint) {
    // The tolerance of ms / 5.0 scales with the gate: 10 ms for 50 ms points, 4 ms for 20 ms
    // points.
    for (int ms : {50, 20}) {
        SCOPED_TRACE(std::to_string(ms) + " ms points");
        Scenario s;
        FastRun run = OccultationRun(s, ms);
        ASSERT_EQ(run.Points(), 150u);
        std::optional<RunLevel> level = LevelOf(run.Counts);
        ASSERT_TRUE(level);
        std::vector<FastEvent> events = FindEvents(run, *level);
        // One FastEvent holds the disappearance and its optional reappearance, so a single event
        // is expected for the two times. Reappeared must be asserted before it is dereferenced.
        ASSERT_EQ(events.size(), 1u) << s.ReadFile("OCC.RAW");
        ASSERT_TRUE(events[0].Reappeared);
        // Ms counts milliseconds from 0h UT, the scale of the two constants: 22:00:01.2345 is
        // 79201234.5.
        EXPECT_NEAR(events[0].Disappeared.Ms, Disappears, ms / 5.0);
        EXPECT_NEAR(events[0].Reappeared->Ms, Reappears, ms / 5.0);
        // The uncertainty said covers what was found, and the method is given.
        EXPECT_LE(std::fabs(events[0].Disappeared.Ms - Disappears), 3 * events[0].Disappeared.ErrorMs + 0.5);
        // Three times the stated error plus half a millisecond: an ErrorMs of 1 would allow a miss
        // of 3.5 ms.
        EXPECT_LE(std::fabs(events[0].Reappeared->Ms - Reappears), 3 * events[0].Reappeared->ErrorMs + 0.5);
        std::vector<std::string> lines = DescribeRun(run, level, events);
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[2].rfind("timed within the gate where the light changed", 0), 0u) << lines[2];
        EXPECT_NE(lines[2].find("with the time bounds"), std::string::npos) << lines[2];
        // One decimal is enough to match on: within 10 ms of 1.2345 s the seconds run from 1.2245
        // to 1.2445, and all of them begin with 1.2.
        EXPECT_EQ(lines[3].rfind("disappearance 22:00:01.2", 0), 0u) << lines[3];
        EXPECT_NE(lines[3].find(" UT +- "), std::string::npos) << lines[3];
        EXPECT_EQ(lines[4].rfind("reappearance 22:00:02.7", 0), 0u) << lines[4];
        // The picture carries the same lines.
        std::string error;
        const std::string png = (s.Dir() / "occ.png").string();
        EXPECT_TRUE(DrawFastRun(run, level, events, PictureStyle{}, png, error)) << error;
        EXPECT_TRUE(std::filesystem::exists(png));
    }
}

// Font caches are released once all the pictures are drawn.
struct PictureLibraries : ::testing::Environment {
    void TearDown() override { ReleasePictureLibraries(); }
};
// The initialiser makes the call before main, so the environment is registered by the time the
// tests start. GoogleTest takes ownership of the object, which therefore must not be deleted here.
const auto* const Registered = ::testing::AddGlobalTestEnvironment(new PictureLibraries);

}  // namespace
}  // namespace reduce
