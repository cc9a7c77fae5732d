// FastMode, whole program runs on the virtual clock and the simulated board
// with the noise off, so every count is known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/korvelin/control/observatory.h"

namespace {

using namespace observatory;

class Fast : public ::testing::Test, protected FastObservatory {
protected:
    using FastObservatory::Run;

    // Whether a row of the log below the top line matches `pattern`.
    void ExpectLogged(const char* pattern) {
        std::regex shown(pattern);
        bool found = false;
        for (int row = 2; row <= 25; ++row) found = found || std::regex_search(S.screen().RowText(row), shown);
        EXPECT_TRUE(found) << platform::testing::ScreenDump(S.screen());
    }
};

TEST_F(Fast, TestModeShowsTheLastElevenPoints) {
    SetIntegrationAndPoints("0.01", "20");
    auto& script = S.script();
    script.AltLetter('r').Type("f").When("Done with FastMode.").Idle(1).Do([&](platform::Platform&) {
        // Points 10 to 20: the newest on top of the log, the oldest at its foot.
        EXPECT_NE(S.screen().RowText(4).find(" 20 "), std::string::npos);
        EXPECT_NE(S.screen().RowText(14).find(" 10 "), std::string::npos);
        EXPECT_FALSE(S.screen().Contains("FastMode timing slipped"));
    });
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    EXPECT_EQ(Board->GatesEnded(), 20u);
}

TEST_F(Fast, RunAWritesTheHeaderAndPointsSpacedByTheIntegrationPlusOneMillisecond) {
    SetIntegrationAndPoints("0.01", "3");
    auto& script = S.script();
    script.AltLetter('f').Type("o").When("Enter output file name:  ").Type("fast\r").When("File FAST.RAW opened.");
    script.AltLetter('r').Type("a").When("Done with FastMode.").Idle(1);
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    std::vector<std::string> lines = Lines(S.ReadFile("FAST.RAW"));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].rfind("  FILENAME=FAST.RAW     FASTMODE OUTPUT FILE FROM \"PMX3\"", 0), 0u);
    EXPECT_EQ(lines[4], "               UT      COUNTS");
    auto seconds = [](const std::string& line) {
        int h = std::stoi(line.substr(10, 2)), m = std::stoi(line.substr(13, 2));
        double sec = std::stod(line.substr(16, 6));
        return h * 3600.0 + m * 60 + sec;
    };
    EXPECT_NEAR(seconds(lines[6]) - seconds(lines[5]), 0.011, 1e-6);
    EXPECT_NEAR(seconds(lines[7]) - seconds(lines[6]), 0.011, 1e-6);
    // A 10 ms gate through U at 1000 pulses a second counts 10.
    EXPECT_EQ(lines[5].substr(0, 10), "       1  ");
    EXPECT_EQ(lines[5].substr(24), "   10");
    EXPECT_EQ(lines[7].substr(0, 8), "       3");
}

// Each run's points are on the disk when it ends, not only when the file
// is closed.
TEST_F(Fast, EveryRunIsSyncedWhenItEnds) {
    std::string steps;
    SetIntegrationAndPoints("0.01", "3");
    auto& script = S.script();
    script.AltLetter('f').Type("o").When("Enter output file name:  ").Type("fast\r").When("File FAST.RAW opened.");
    script.Do([&](platform::Platform&) {
        S.Files.SetProbe([&](platform::FileStep step, int channel, std::string_view) {
            if (channel == korvelin::AcquisitionFiles::DataChannel) steps += "OWSC"[static_cast<int>(step)];
            return platform::FileError::None;
        });
    });
    script.AltLetter('r').Type("a").When("Done with FastMode.").Idle(1);
    script.Do([&](platform::Platform&) { EXPECT_EQ(steps, "WWWWS"); });   // the header, three points
    // Another message first, so that the second "Done with FastMode." is the new run's.
    script.AltLetter('p').Key(platform::ExtendedKey(platform::Scan::Down)).Key(platform::ExtendedKey(platform::Scan::Down));
    script.Enter().When("New FastMode Interval: ").Type("3\r").Idle(1);
    script.AltLetter('r').Type("a").When("Done with FastMode.").Idle(1);
    script.Do([&](platform::Platform&) { EXPECT_EQ(steps, "WWWWS" "WWWWS"); });   // its own header, three points
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    EXPECT_EQ(Lines(S.ReadFile("FAST.RAW")).size(), 16u);
}

// The data file deleted while a FastMode run holds it open: nothing it held
// is lost with it. All of it, the run's points with it, goes to
// FAST.RAW.KPT, the run's last message says so, and the next run's points
// follow there rather than in a data file made anew without its header.
TEST_F(Fast, ADataFileDeletedDuringARunIsKeptBesideIt) {
    SetIntegrationAndPoints("0.01", "3");
    auto& script = S.script();
    script.AltLetter('f').Type("o").When("Enter output file name:  ").Type("fast\r").When("File FAST.RAW opened.");
    int writes = 0;
    script.Do([&](platform::Platform&) {
        S.Files.SetProbe([&](platform::FileStep step, int channel, std::string_view) {
            // After the header and the first point.
            if (channel == korvelin::AcquisitionFiles::DataChannel && step == platform::FileStep::Write &&
                ++writes == 3)
                std::filesystem::remove(S.Dir() / "FAST.RAW");
            return platform::FileError::None;
        });
    });
    script.AltLetter('r').Type("a").When("File FAST.RAW has gone: what it held is kept in FAST.RAW.KPT.").Idle(1);
    script.AltLetter('r').Type("a").When("File FAST.RAW has gone: the points are kept in FAST.RAW.KPT.").Idle(1);
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    EXPECT_FALSE(S.Exists("FAST.RAW"));
    std::vector<std::string> lines = Lines(S.ReadFile("FAST.RAW.KPT"));
    // Each run under a header of its own.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0].rfind("  FILENAME=FAST.RAW", 0), 0u);
    EXPECT_EQ(lines[8].rfind("  FILENAME=FAST.RAW", 0), 0u);
    for (int point : {5, 6, 7, 13, 14, 15}) EXPECT_EQ(lines[point].substr(24), "   10") << point;
}

// Which points a run shows and writes: a test shows the last eleven at most
// and writes nothing; Run FastMode-A shows and writes every point, and the
// last carries the time the last gate ended.
TEST_F(Fast, PointsShownAndWritten) {
    struct Case {
        const char* Points;
        char Command;
        std::vector<int> Shown;   // newest first, as the log holds them
        int Written;
    } cases[] = {
        {"1", 'a', {1}, 1},
        {"5", 'f', {5, 4, 3, 2, 1}, 0},
        {"5", 'a', {5, 4, 3, 2, 1}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Points) + " points, command " + c.Command);
        FastObservatory run;
        run.SetIntegrationAndPoints("0.01", c.Points);
        auto& script = run.S.script();
        run.OpenDataFile("fast");
        script.When("File FAST.RAW opened.").AltLetter('r').Type(std::string(1, c.Command));
        script.When("Done with FastMode.").Idle(1).Do([&](platform::Platform&) {
            EXPECT_EQ(run.ShownPoints(), c.Shown);
        });
        run.Exit();
        EXPECT_EQ(run.Run(), 0) << run.S.Failure;
        std::vector<std::string> lines = Lines(run.S.ReadFile("FAST.RAW"));
        if (c.Written == 0) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 5u + static_cast<std::size_t>(c.Written));
        lines.erase(lines.begin(), lines.begin() + 5);
        EXPECT_EQ(lines, run.PointsFromGates(c.Written, 10));
    }
}

// FastMode-B samples on after its first points until a key and keeps the
// newest. A key typed during the first phase ends the second after one sample.
TEST_F(Fast, RunBKeepsTheLastPointsUntilAKey) {
    struct Case {
        double Sampling;        // seconds of the second phase before the key
        bool KeyEarly;
    } cases[] = {{0, true}, {0.2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.KeyEarly ? "key during the first phase" : "key after 0.2 s");
        FastObservatory run;
        run.SetIntegrationAndPoints("0.01", "3");
        auto& script = run.S.script();
        run.OpenDataFile("fast");
        script.When("File FAST.RAW opened.").AltLetter('r').Type("b");
        script.When("Press any key to begin FastMode...").Type(" ");
        script.When("Running Fastmode-B.  Press any key to end...");
        if (!c.KeyEarly) {
            // From here on the photometer gives twice the light: the kept
            // points must be the newest.
            script.Idle(0.05).Do([&](platform::Platform&) {
                run.Config.Rate[1] = 2000;
                run.Board->SetConfig(run.Config);
            });
            script.Idle(c.Sampling);
        }
        script.Type(" ").When("Done with FastMode.");
        run.Exit();
        EXPECT_EQ(run.Run(), 0) << run.S.Failure;
        if (c.KeyEarly) {
            EXPECT_EQ(run.Board->GatesEnded(), 4u);
        } else {
            EXPECT_GT(run.Board->GatesEnded(), 20u);
        }
        std::vector<std::string> lines = Lines(run.S.ReadFile("FAST.RAW"));
        ASSERT_EQ(lines.size(), 8u);
        lines.erase(lines.begin(), lines.begin() + 5);
        EXPECT_EQ(lines, run.PointsFromGates(3, c.KeyEarly ? 10 : 20));
    }
}

TEST_F(Fast, ACountAbove32767IsShownAndWrittenInFull) {
    Config.Rate[1] = 4.0e6;   // 40000 pulses in a 10 ms gate
    Board->SetConfig(Config);
    SetIntegrationAndPoints("0.01", "2");
    auto& script = S.script();
    OpenDataFile("fast");
    script.When("File FAST.RAW opened.").AltLetter('r').Type("a");
    script.When("Done with FastMode.").Idle(1).Do([&](platform::Platform&) {
        ExpectLogged(R"(\d\d:\d\d:\d\d\.\d\d\d +2 +40000)");
    });
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    std::vector<std::string> lines = Lines(S.ReadFile("FAST.RAW"));
    ASSERT_EQ(lines.size(), 7u);
    lines.erase(lines.begin(), lines.begin() + 5);
    EXPECT_EQ(lines, PointsFromGates(2, 40000));
}

// A file that already holds a raw header and raw lines, opened for
// appending: the points follow them after a header of the run's own.
TEST_F(Fast, PointsAppendedToARawFileFollowTheirOwnHeader) {
    const std::string before =
        "  FILENAME=FAST.RAW     RAW OUTPUT FILE FROM \"PMX3\"\r\n"
        " 01-14-2026 23:10:04 A    VEGA       V   3000      0      0      0   1 1                        \r\n";
    S.WriteFile("FAST.RAW", before);
    SetIntegrationAndPoints("0.01", "2");
    auto& script = S.script();
    OpenDataFile("fast");
    script.When("File FAST.RAW exists.  [A]ppend / [r]eplace?  ").Enter();
    script.When("File FAST.RAW opened.").AltLetter('r').Type("a").When("Done with FastMode.").Idle(1);
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    std::string text = S.ReadFile("FAST.RAW");
    ASSERT_EQ(text.substr(0, before.size()), before);
    std::vector<std::string> lines = Lines(text.substr(before.size()));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].rfind("  FILENAME=FAST.RAW     FASTMODE OUTPUT FILE FROM \"PMX3\"  TIMES AT MOST ", 0), 0u);
    EXPECT_EQ(lines[1], "FILE WRITTEN ON 01-15-2026");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()), PointsFromGates(2, 10));
}

// A series that runs over midnight: the points before it carry the times of
// the day before, never a negative time.
TEST_F(Fast, ASeriesOverMidnightKeepsItsEarlierPointsOnTheDayBefore) {
    SetIntegrationAndPoints("0.01", "5");
    auto& script = S.script();
    OpenDataFile("fast");
    script.When("File FAST.RAW opened.").AltLetter('r').Type("a");
    script.When("Running FastMode.  Please wait...").Do([&](platform::Platform&) {
        S.Clock.Set(2026, 1, 15, 86400.0 - 0.03);
    });
    script.When("Done with FastMode.").Idle(1);
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    std::vector<std::string> lines = Lines(S.ReadFile("FAST.RAW"));
    ASSERT_EQ(lines.size(), 10u);
    std::vector<double> times;
    for (std::size_t i = 5; i < lines.size(); ++i) {
        const std::string t = lines[i].substr(10, 12);
        times.push_back(std::stoi(t.substr(0, 2)) * 3600.0 + std::stoi(t.substr(3, 2)) * 60 + std::stod(t.substr(6)));
    }
    EXPECT_EQ(lines[5].substr(10, 9), "23:59:59.");
    EXPECT_EQ(lines[9].substr(10, 9), "00:00:00.");
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(std::fmod(times[i] - times[i - 1] + 86400.0, 86400.0), 0.011, 1e-6) << lines[5 + i];
}

// A gate read late (the machine held the program up for 15 ms) lets the
// next trigger miss the board's rhythm: every earlier point's time is then
// off, and the observer is told.
TEST_F(Fast, AGateReadLateIsReportedAsASlip) {
    SetIntegrationAndPoints("0.01", "10");
    auto& script = S.script();
    script.AltLetter('r').Type("f").When("Testing FastMode.  Please wait...").Idle(0.03);
    script.Do([&](platform::Platform&) { S.Clock.Advance(0.015); });
    script.When("FastMode timing slipped 1 times.").Do([&](platform::Platform&) {
        std::vector<double> ends = Board->GateEnds();
        int late = 0;
        for (std::size_t i = 1; i < ends.size(); ++i) late += ends[i] - ends[i - 1] > 0.0115 ? 1 : 0;
        EXPECT_EQ(late, 1);
    });
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
}

// A gate read late shifts every later gate: each point still carries the
// time its own gate ended, and the slip leaves a gap, never a wrong time.
TEST_F(Fast, ASlipLeavesAGapAndEveryPointKeepsItsOwnTime) {
    SetIntegrationAndPoints("0.01", "10");
    auto& script = S.script();
    OpenDataFile("fast");
    script.When("File FAST.RAW opened.").AltLetter('r').Type("a").When("Running FastMode.  Please wait...");
    script.Idle(0.03).Do([&](platform::Platform&) { S.Clock.Advance(0.015); });
    script.When("FastMode timing slipped 1 times.");
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    std::vector<std::string> lines = Lines(S.ReadFile("FAST.RAW"));
    ASSERT_EQ(lines.size(), 15u);
    lines.erase(lines.begin(), lines.begin() + 5);
    EXPECT_EQ(lines, PointsFromGates(10, 10));
}

// The board as the program sees it when the machine holds the program up
// for `hold` seconds right after the trigger of one gate of a run.
struct HeldAfterTrigger : platform::PortBus {
    HeldAfterTrigger(platform::PortBus& wrapped, platform::Clock& held) : Board(wrapped), Clock(held) {}
    std::uint8_t In(std::uint16_t port) override { return Board.In(port); }
    void Out(std::uint16_t port, std::uint8_t value) override {
        Board.Out(port, value);
        // The gate's trigger: 4, then 0, into the motor and gate lines.
        if (!Counting || port != 0x300) return;
        if (value == 4) ++Triggers;
        if (value == 0 && Triggers == HeldAt) Clock.Advance(Hold);
    }
    void PointAt(std::string_view object, bool sky) override { Board.PointAt(object, sky); }
    platform::PortBus& Board;
    platform::Clock& Clock;
    bool Counting = false;
    int Triggers = 0, HeldAt = 5;
    double Hold = 0.004;
};

// Held 4 ms past a 2 ms gate's end between its trigger and the clock: the
// point's time is bounded only to its sighting, the observer is told with
// the slip, and the run's header names the point and its bound.
TEST_F(Fast, APointHeldUpAroundItsTriggerIsToldAndItsBoundKept) {
    HeldAfterTrigger held(*Board, S.Clock);
    S.Io.Ports = &held;
    SetIntegrationAndPoints("0.002", "10");
    auto& script = S.script();
    OpenDataFile("fast");
    script.When("File FAST.RAW opened.").AltLetter('r').Type("a");
    script.When("Running FastMode.  Please wait...").Do([&](platform::Platform&) { held.Counting = true; });
    script.When("1 point timed only to ").Do([&](platform::Platform&) {
        EXPECT_TRUE(S.screen().Contains("FastMode timing slipped 1 times. 1 point timed only to "))
            << platform::testing::ScreenDump(S.screen());
    });
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    std::vector<std::string> lines = Lines(S.ReadFile("FAST.RAW"));
    ASSERT_EQ(lines.size(), 15u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[0], m, std::regex(R"(TIMES AT MOST 1\.0 MS LATE, POINTS 5:(\d+\.\d)$)")))
        << lines[0];
    const double bound = std::stod(m[1]);
    // Between the trigger plus the gate and the sighting 4 ms after the trigger.
    EXPECT_GT(bound, 2.0);
    EXPECT_LE(bound, 5.0);
    // The point's time is still no earlier than its gate's end.
    std::vector<double> ends = Board->GateEnds();
    const std::string fifth = lines[9].substr(10, 12);
    EXPECT_GE(fifth, korvelin::SecondsText(TimeOfDayAt(ends[ends.size() - 6])));
}

// What the message line says around a run: whether the points are recorded,
// and where the light curve of a recorded run can be drawn.
TEST_F(Fast, TheMessagesSayWhetherTheRunIsRecordedAndWhereItsPictureIsMade) {
    struct Case {
        bool File;
        char Command;
        const char* Before;   // shown before the run starts, or empty
        const char* After;    // the message line at the end
    } cases[] = {
        {true, 'a', "", "Done with FastMode. Picture: korvelin-reduce --plot FAST.png FAST.RAW"},
        {false, 'a', "No data file open: the points are not recorded.",
         "Done with FastMode. No data file open: the points are not recorded."},
        {false, 'b', "No data file open: the points are not recorded.",
         "Done with FastMode. No data file open: the points are not recorded."},
        {false, 'f', "", "Done with FastMode."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.Command) + (c.File ? " with a file" : " without a file"));
        FastObservatory run;
        run.SetIntegrationAndPoints("0.01", "3");
        auto& script = run.S.script();
        if (c.File) run.OpenDataFile("fast");
        if (c.File) script.When("File FAST.RAW opened.");
        script.AltLetter('r').Type(std::string(1, c.Command));
        if (*c.Before) script.When(c.Before);
        if (c.Command == 'b') script.When("Press any key to begin FastMode...").Type(" ").When("Running").Type(" ");
        script.When("Done with FastMode.").Do([&](platform::Platform&) {
            EXPECT_EQ(formats::TrimRight(run.S.screen().RowText(17).substr(2, 77)), c.After);
        });
        run.Exit();
        EXPECT_EQ(run.Run(), 0) << run.S.Failure;
        EXPECT_EQ(run.S.Exists("FAST.RAW"), c.File);
    }
}

// More pulses in a gate than the counter holds: the points are marked in
// the log and the file, never written as a wrapped count, and the observer
// is told.
TEST_F(Fast, OverflowedPointsAreMarked) {
    Config.Rate[1] = 8.0e6;   // 80000 pulses in a 10 ms gate
    Board->SetConfig(Config);
    SetIntegrationAndPoints("0.01", "2");
    auto& script = S.script();
    OpenDataFile("fast");
    script.When("File FAST.RAW opened.").AltLetter('r').Type("a");
    script.When("Counter overflow: 65,536 pulses or more. Lower the scale or integration time.");
    script.Do([&](platform::Platform&) {
        ExpectLogged(R"(\d\d:\d\d:\d\d\.\d\d\d +2 +>65535)");
    });
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
    std::vector<std::string> lines = Lines(S.ReadFile("FAST.RAW"));
    ASSERT_EQ(lines.size(), 7u);
    std::vector<std::string> expected = PointsFromGates(2, 0);
    for (std::string& line : expected) line.replace(24, 5, ">65535");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()), expected);
}

// The disk fills up in the middle of a run's points: the file keeps the
// lines before, whole, and the program stops on the fatal screen.
TEST_F(Fast, AFullDiskInTheMiddleOfARunLeavesWholeLines) {
    SetIntegrationAndPoints("0.01", "10");
    auto& script = S.script();
    OpenDataFile("fast");
    script.When("File FAST.RAW opened.").AltLetter('r').Type("a");
    // Room for the header, six points of 31 bytes and 10 bytes of the seventh.
    script.When("Running FastMode.").Do([&](platform::Platform& io) {
        std::string header = korvelin::JoinLines(korvelin::FastHeaderLines("FAST.RAW", 1, io.Clock.Date(), "TIMES AT MOST 1.0 MS LATE"));
        io.Files.SetSpaceLeft(static_cast<long long>(header.size()) + 2 + 6 * 31 + 10);
    });
    EXPECT_EQ(Run(), korvelin::ExitStatus::Fatal) << S.Failure;
    EXPECT_TRUE(S.screen().Contains("Disk full."));
    std::string text = S.ReadFile("FAST.RAW");
    EXPECT_EQ(Lines(text).size(), 5u + 6u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}


// With no board answering there is no series: the gate's message stays, and
// nothing is shown or written as if it had been measured.
TEST_F(Fast, NoBoardStopsTheSeriesAtItsFirstGate) {
    SetIntegrationAndPoints("0.01", "5");
    auto& script = S.script();
    script.Do([&](platform::Platform&) {
        sim::SimBoardConfig missing = Board->Config();
        missing.Present = false;
        Board->SetConfig(missing);
    });
    script.AltLetter('r').Type("f").When("No response from the photometer interface board.").Idle(1);
    script.Do([&](platform::Platform&) {
        EXPECT_FALSE(S.screen().Contains("Done with FastMode."));
        EXPECT_TRUE(ShownPoints().empty());
    });
    Exit();
    EXPECT_EQ(Run(), 0) << S.Failure;
}

}  // namespace
