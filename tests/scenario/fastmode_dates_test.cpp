// FastMode runs as KORVELIN writes them on the virtual clock and the
// simulated board, read back by the reducer: every point's UT date and time
// as the run had them, for a run over midnight in a new file, a run
// appended to a file dated days before, and a PC clock on local time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/startup.h"
#include "sim/simboard_config.h"
#include "sim/simulated_board.h"
#include "platform/keyboard.h"
#include "platform/testing/scenario.h"
#include "reduce/night_reader.h"
#include "reduce/reading_times.h"

namespace reduce {
namespace {

using platform::testing::Scenario;

struct Runs : NightSink {
    void OnRun(const FastRun& run) override { Runs.push_back(run); }
    std::vector<FastRun> Runs;
};

// A whole program run: 5 points of 10 ms into FAST.RAW, the clock set to
// `clockAt` (PC clock seconds of 15 January 2026) as the run starts.
struct FastNight {
    FastNight(const std::string& clockKind, int hourOffset, const std::string& oldFile, double clockAt) {
        S.WriteFile("DPARMS.CFG", "Standard\r\n" + std::to_string(hourOffset) + "\r\n" + clockKind +
                                      "\r\n&H300\r\n1\r\n10\r\nManual\r\n");
        S.WriteFile("FILTERS.CFG", "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nDark,1\r\nND,1\r\nHalpha,1\r\nBlank,1\r\n");
        S.WriteFile("SIMBOARD.CFG", "NOISE = OFF\r\nDARK = 0\r\nRATE1 = 1000\r\n");
        if (!oldFile.empty()) S.WriteFile("FAST.RAW", oldFile);
        std::string error;
        EXPECT_TRUE(sim::ReadSimBoardConfig(S.Files, Config, error)) << error;
        Board = std::make_unique<sim::SimulatedBoard>(S.Clock, Config);
        S.Io.Ports = Board.get();
        auto& script = S.script();
        script.When("What is the current Scale setting? ").Type("1\r");
        script.When("Count Status").AltLetter('p').Type("i").When("New integration time: ").Type("0.01\r");
        script.When("Proceed [Y/n]? ").Enter();
        const std::string down = platform::ExtendedKey(platform::Scan::Down);
        script.AltLetter('p').Key(down).Key(down).Enter().When("New FastMode Interval: ").Type("5\r").Idle(1);
        script.AltLetter('f').Type("o").When("Enter output file name:  ").Type("fast\r");
        if (!oldFile.empty()) script.When("[A]ppend / [r]eplace?  ").Enter();
        script.When("File FAST.RAW opened.").AltLetter('r').Type("a");
        script.When("Running FastMode.  Please wait...").Do([this, clockAt](platform::Platform&) {
            S.Clock.Set(2026, 1, 15, clockAt);
        });
        script.When("Done with FastMode.").Idle(1).AltLetter('f').Type("x");
        EXPECT_EQ(S.Run([&](platform::Platform&) { korvelin::StartUp(K); }), 0)
            << S.Failure << platform::testing::ScreenDump(S.screen());
    }
    // The reducer's UT of every point of the file's last run.
    std::vector<std::string> LastRunTimes() {
        Runs sink;
        std::string error;
        EXPECT_TRUE(ReadNight({(S.Dir() / "FAST.RAW").string()}, sink, error)) << error;
        std::vector<std::string> times;
        if (sink.Runs.empty()) return times;
        const FastRun& run = sink.Runs.back();
        for (std::size_t i = 0; i < run.Points(); ++i) times.push_back(IsoTime(FastRunReading(run, i).End, true));
        return times;
    }

    Scenario S;
    sim::SimBoardConfig Config;
    std::unique_ptr<sim::SimulatedBoard> Board;
    korvelin::Korvelin K{S.Io};
};

TEST(FastModeDates, EveryPointKeepsItsUTDate) {
    const std::string oldRun =
        "  FILENAME=FAST.RAW     FASTMODE OUTPUT FILE FROM \"PMX3\"\r\nFILE WRITTEN ON 01-12-2026\r\n\r\n\r\n"
        "               UT      COUNTS\r\n       1  22:00:00.000     10\r\n       2  22:00:00.011     10\r\n";
    struct Case {
        const char* What;
        const char* ClockKind;
        int HourOffset;
        const char* OldFile;
        double ClockAt;
        const char* First;   // the first and the last point's UT, to the second
        const char* Last;
    } cases[] = {
        // The first gates end before midnight, the last after it.
        {"over midnight in a new file", "UT", 0, "", 86400.0 - 0.03, "2026-01-15T23:59:59", "2026-01-16T00:00:00"},
        {"appended to a file of three days before", "UT", 0, oldRun.c_str(), 21 * 3600.0, "2026-01-15T21:00:00",
         "2026-01-15T21:00:00"},
        // 22:30 local is 03:30 UT of the next day.
        {"on a PC clock on local time", "LT", 5, "", 22.5 * 3600.0, "2026-01-16T03:30:00", "2026-01-16T03:30:00"},
        {"over local midnight", "LT", 5, "", 86400.0 - 0.03, "2026-01-16T04:59:59", "2026-01-16T05:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        FastNight night(c.ClockKind, c.HourOffset, c.OldFile, c.ClockAt);
        std::vector<std::string> times = night.LastRunTimes();
        ASSERT_EQ(times.size(), 5u);
        EXPECT_EQ(times.front().substr(0, 19), c.First);
        EXPECT_EQ(times.back().substr(0, 19), c.Last);
    }
}

}  // namespace
}  // namespace reduce
