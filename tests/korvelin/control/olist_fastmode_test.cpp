// The OList run and FastMode, whole program runs on the virtual clock and
// the simulated board with the noise off, so every count is known.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "korvelin/control/startup.h"
#include "korvelin/korvelin.h"
#include "platform/board/simboard_config.h"
#include "platform/board/simulated_board.h"
#include "platform/keyboard.h"
#include "platform/olist_entry.h"
#include "platform/testing/scenario.h"

namespace {

using platform::testing::Lines;
using platform::testing::Scenario;

const char* Dparms = "Standard\r\n0\r\nUT\r\n&H300\r\n1\r\n10\r\nManual\r\n";
const char* Filters = "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nDark,1\r\nND,1\r\nHalpha,1\r\nBlank,1\r\n";

// Counts per second through U, B, V, R at scale 1.
const char* SimBoard = "NOISE = OFF\r\nDARK = 0\r\nRATE1 = 1000\r\nRATE2 = 2000\r\nRATE3 = 3000\r\nRATE4 = 40000\r\n";

std::string OList(const std::vector<std::string>& entries) {
    std::string text = "FILE=night" + std::string(platform::OListTitleTail) + "\r\n" +
                       std::string(platform::OListColumnTitles) + "\r\n";
    for (const std::string& e : entries) text += e + "\r\n";
    return text;
}

std::string Entry(char catalog, const std::string& object, char filter) {
    return platform::OListEntryLine(catalog, object, filter);
}

// A record line without its time (columns 13 to 20), as the data file lays it out.
std::string RecordWithoutTime(char catalog, const std::string& object, const std::string& filter,
                              std::vector<int> counts, int seconds, int scale, const std::string& comments) {
    char text[200];
    std::snprintf(text, sizeof text, " 01-15-2026 ######## %c    %-10s%2s%7d%7d%7d%7d%4d %-4d %-20s", catalog,
                  object.c_str(), filter.c_str(), counts[0], counts[1], counts[2], counts[3], seconds, scale,
                  comments.c_str());
    return text;
}

std::string WithoutTime(std::string line) {
    if (line.size() >= 20) line.replace(12, 8, "########");
    return line;
}

class Night : public ::testing::Test {
protected:
    void SetUp() override {
        s.WriteFile("DPARMS.CFG", Dparms);
        s.WriteFile("FILTERS.CFG", Filters);
        s.WriteFile("SIMBOARD.CFG", SimBoard);
        std::string error;
        ASSERT_TRUE(platform::board::ReadSimBoardConfig(s.files, config, error)) << error;
        board = std::make_unique<platform::board::SimulatedBoard>(s.clock, config);
        s.io.ports = board.get();
        s.script().When("What is the current Scale setting? ").Type("1\r");
    }
    // File > Open a new data file, then File > OList.
    void OpenFiles() {
        auto& script = s.script();
        script.When("Count Status").AltLetter('f').Type("o").When("Enter output file name:  ").Type("data\r");
        script.When("File DATA.RAW opened.").AltLetter('f').Type("l").When("Enter OList name: ").Type("night\r");
        script.When("OList NIGHT.OLS opened.");
    }
    void RunOList() { s.script().AltLetter('r').Type("o"); }
    void Header(const std::string& compression) {
        s.script().When("Observer name: ").Type("me\r").When("Telescope: ").Type("t\r");
        s.script().When("Conditions: ").Type("c\r").When("Use data file compression [y/N]? ").Type(compression + "\r");
    }
    void Exit() { s.script().AltLetter('f').Type("x"); }
    int Run() {
        return s.Run([&](platform::Platform&) { korvelin::StartUp(k); });
    }
    std::vector<std::string> Records() {
        std::vector<std::string> lines = Lines(s.ReadFile("DATA.RAW"));
        if (lines.size() >= 4) lines.erase(lines.begin(), lines.begin() + 4);
        for (std::string& line : lines) line = WithoutTime(line);
        return lines;
    }

    Scenario s;
    platform::board::SimBoardConfig config;
    std::unique_ptr<platform::board::SimulatedBoard> board;
    korvelin::Korvelin k{s.io};
};

TEST_F(Night, OneObjectThroughThreeFiltersAsksOnceAndCommentsTheLastLine) {
    s.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U'), Entry('A', "VEGA", 'B'), Entry('A', "VEGA", 'V')}));
    OpenFiles();
    RunOList();
    Header("y");
    auto& script = s.script();
    script.When("Enter Object name: ").Enter().When("Enter Catalog: ").Enter();
    script.When("Enter new interval (1-4): ").Type("2\r");
    script.When("Enter comments for observation: ").Do([&](platform::Platform&) {
        // All six readings are in before the comments are asked.
        EXPECT_EQ(board->GatesEnded(), 6u);
    });
    script.Type("nice\r").When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    std::vector<std::string> expected = {
        RecordWithoutTime('A', "VEGA", " U", {1000, 1000, 0, 0}, 1, 1, ""),
        RecordWithoutTime('A', "VEGA", " B", {2000, 2000, 0, 0}, 1, 1, ""),
        RecordWithoutTime('A', "VEGA", " V", {3000, 3000, 0, 0}, 1, 1, "nice"),
    };
    EXPECT_EQ(Records(), expected);
}

TEST_F(Night, WithAutoObjectAndAutoSkyOffEveryEntryWaitsForAKey) {
    s.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U'), Entry('A', "VEGA", 'B'), Entry('A', "VEGA", 'V')}));
    auto& script = s.script();
    // Toggle AutoObject (it goes off, AutoSky stays on), then Toggle AutoSky:
    // the last two items of the Run menu, reached from the first with Up.
    const std::string up = platform::ExtendedKey(platform::Scan::Up);
    script.When("Count Status").AltLetter('r').Key(up).Key(up).Enter().When("OFF");
    script.AltLetter('r').Key(up).Enter().Idle(1);
    OpenFiles();
    RunOList();
    Header("n");
    for (int entry = 0; entry < 3; ++entry) {
        script.When("Press any key to continue...").Type(" ");
        if (entry == 0) {
            script.When("Enter Object name: ").Enter().When("Enter Catalog: ").Enter();
            script.When("Enter new interval (1-4): ").Type("1\r");
        }
    }
    script.When("Enter comments for observation: ").Type("\r").When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    EXPECT_EQ(Records().size(), 3u);
}

TEST_F(Night, F10HaltsAfterTheEntryInProgressAndTheNextRunGoesOn) {
    s.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U'), Entry('A', "VEGA", 'B'), Entry('A', "VEGA", 'V'),
                                    Entry('A', "VEGA", 'R')}));
    OpenFiles();
    RunOList();
    Header("n");
    auto& script = s.script();
    script.When("Enter Object name: ").Enter().When("Enter Catalog: ").Enter();
    script.When("Enter new interval (1-4): ").Type("1\r");
    // F10 while the second entry is being taken.
    script.When("1,000").F(10);
    script.When("Enter comments for observation: ").Type("halted\r");
    script.When("OList Halted.  Data was retained.").Do([&](platform::Platform&) {
        EXPECT_EQ(board->GatesEnded(), 2u);
    });
    RunOList();
    script.When("Enter comments for observation: ").Type("done\r").When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    std::vector<std::string> expected = {
        RecordWithoutTime('A', "VEGA", " U", {1000, 0, 0, 0}, 1, 1, ""),
        RecordWithoutTime('A', "VEGA", " B", {2000, 0, 0, 0}, 1, 1, "halted"),
        RecordWithoutTime('A', "VEGA", " V", {3000, 0, 0, 0}, 1, 1, ""),
        RecordWithoutTime('A', "VEGA", " R", {40000, 0, 0, 0}, 1, 1, "done"),
    };
    EXPECT_EQ(Records(), expected);
}

TEST_F(Night, EntriesWithUnknownFiltersAreSkippedAndACutLineEndsTheList) {
    s.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'X'), Entry('A', "VEGA", 'Q')}) + " A VEG");
    OpenFiles();
    RunOList();
    Header("n");
    s.script().When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    EXPECT_EQ(board->GatesEnded(), 0u);
    EXPECT_TRUE(Records().empty());
}

// FastMode on the simulated board, 10 ms points.
class Fast : public Night {
protected:
    void SetIntegrationAndPoints(const std::string& seconds, const std::string& points) {
        auto& script = s.script();
        script.When("Count Status").AltLetter('p').Type("i").When("New integration time: ").Type(seconds + "\r");
        script.When("Proceed [Y/n]? ").Enter();
        // "Set FInterval" has no hot letter of its own: it is the third item.
        script.AltLetter('p').Key(platform::ExtendedKey(platform::Scan::Down)).Key(platform::ExtendedKey(platform::Scan::Down));
        script.Enter().When("New FastMode Interval: ").Type(points + "\r").Idle(1);
    }
};

TEST_F(Fast, TestModeShowsTheLastElevenPoints) {
    SetIntegrationAndPoints("0.01", "20");
    auto& script = s.script();
    script.AltLetter('r').Type("f").When("Done with FastMode.").Idle(1).Do([&](platform::Platform&) {
        // Points 10 to 20: the newest on top of the log, the oldest at its foot.
        EXPECT_NE(s.screen().RowText(4).find(" 20 "), std::string::npos);
        EXPECT_NE(s.screen().RowText(14).find(" 10 "), std::string::npos);
        EXPECT_FALSE(s.screen().Contains("FastMode timing slipped"));
    });
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    EXPECT_EQ(board->GatesEnded(), 20u);
}

TEST_F(Fast, RunAWritesTheHeaderAndPointsSpacedByTheIntegrationPlusOneMillisecond) {
    SetIntegrationAndPoints("0.01", "3");
    auto& script = s.script();
    script.AltLetter('f').Type("o").When("Enter output file name:  ").Type("fast\r").When("File FAST.RAW opened.");
    script.AltLetter('r').Type("a").When("Done with FastMode.").Idle(1);
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    std::vector<std::string> lines = Lines(s.ReadFile("FAST.RAW"));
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

}  // namespace
