// The OList run and FastMode, whole program runs on the virtual clock and
// the simulated board with the noise off, so every count is known.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/startup.h"
#include "korvelin/files/data_file.h"
#include "korvelin/files/fastmode_file.h"
#include "korvelin/screen/time_date.h"
#include "sim/simboard_config.h"
#include "sim/simulated_board.h"
#include "platform/keyboard.h"
#include "formats/olist_entry.h"
#include "platform/ports.h"
#include "platform/testing/scenario.h"
#include "formats/text.h"

namespace {

using platform::testing::Lines;
using platform::testing::Scenario;

const char* Dparms = "Standard\r\n0\r\nUT\r\n&H300\r\n1\r\n10\r\nManual\r\n";
const char* Filters = "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nDark,1\r\nND,1\r\nHalpha,1\r\nBlank,1\r\n";

// Counts per second through U, B, V, R at scale 1.
const char* SimBoard = "NOISE = OFF\r\nDARK = 0\r\nRATE1 = 1000\r\nRATE2 = 2000\r\nRATE3 = 3000\r\nRATE4 = 40000\r\n";

std::string OList(const std::vector<std::string>& entries) {
    std::string text = "FILE=night" + std::string(formats::OListTitleTail) + "\r\n" +
                       std::string(formats::OListColumnTitles) + "\r\n";
    for (const std::string& e : entries) text += e + "\r\n";
    return text;
}

std::string Entry(char catalog, const std::string& object, char filter) {
    return formats::OListEntryLine(catalog, object, filter);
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

// One whole program run: the observing directory, the board and the program.
struct Observatory {
    Observatory() {
        s.WriteFile("DPARMS.CFG", Dparms);
        s.WriteFile("FILTERS.CFG", Filters);
        s.WriteFile("SIMBOARD.CFG", SimBoard);
        std::string error;
        EXPECT_TRUE(sim::ReadSimBoardConfig(s.files, config, error)) << error;
        board = std::make_unique<sim::SimulatedBoard>(s.clock, config);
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
    // A new object's questions: the list's name and catalog kept, then the interval.
    void ConfirmObject(const std::string& interval) {
        s.script().When("Enter Object name: ").Enter().When("Enter Catalog: ").Enter();
        s.script().When("Enter new interval (1-4): ").Type(interval + "\r");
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
    sim::SimBoardConfig config;
    std::unique_ptr<sim::SimulatedBoard> board;
    korvelin::Korvelin k{s.io};
};

class Night : public ::testing::Test, protected Observatory {
protected:
    using Observatory::Run;
};

TEST_F(Night, OneObjectThroughThreeFiltersAsksOnceAndCommentsTheLastLine) {
    s.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U'), Entry('A', "VEGA", 'B'), Entry('A', "VEGA", 'V')}));
    OpenFiles();
    RunOList();
    Header("y");
    auto& script = s.script();
    ConfirmObject("2");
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
            ConfirmObject("1");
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
    ConfirmObject("1");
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

// A list edited while the run is halted is never read on as a mix of the
// old and the new: the change is noticed and the list runs from the top.
TEST_F(Night, AListEditedWhileHaltedRunsFromItsFirstEntry) {
    s.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U'), Entry('A', "VEGA", 'B'), Entry('A', "VEGA", 'V')}));
    OpenFiles();
    RunOList();
    Header("n");
    auto& script = s.script();
    ConfirmObject("1");
    script.When("1,000").F(10);
    script.When("Enter comments for observation: ").Type("halted\r");
    script.When("OList Halted.  Data was retained.").Do([&](platform::Platform&) {
        s.WriteFile("NIGHT.OLS", OList({Entry('V', "DENEB", 'R'), Entry('V', "DENEB", 'U'),
                                        Entry('V', "DENEB", 'V'), Entry('V', "DENEB", 'B')}));
    });
    RunOList();
    script.When("OList NIGHT.OLS has changed: it runs from its first entry.");
    ConfirmObject("1");
    script.When("Enter comments for observation: ").Type("new\r").When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    std::vector<std::string> expected = {
        RecordWithoutTime('A', "VEGA", " U", {1000, 0, 0, 0}, 1, 1, ""),
        RecordWithoutTime('A', "VEGA", " B", {2000, 0, 0, 0}, 1, 1, "halted"),
        RecordWithoutTime('V', "DENEB", " R", {40000, 0, 0, 0}, 1, 1, ""),
        RecordWithoutTime('V', "DENEB", " U", {1000, 0, 0, 0}, 1, 1, ""),
        RecordWithoutTime('V', "DENEB", " V", {3000, 0, 0, 0}, 1, 1, ""),
        RecordWithoutTime('V', "DENEB", " B", {2000, 0, 0, 0}, 1, 1, "new"),
    };
    EXPECT_EQ(Records(), expected);
}

// A data file deleted during the run, made read-only or turned into a link
// takes no more lines, and none is lost: each goes to DATA.RAW.KPT, the
// message says so, and the run halts after the entry in progress (the
// program goes on) with its journal still naming the last line the data
// file holds.
TEST(DataFileLost, ReadingsGoBesideItAndTheRunHalts) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> spoil;
        const char* message;
        bool unattended = false;
    } cases[] = {
        {"deleted", [](const std::filesystem::path& p) { std::filesystem::remove(p); },
         "File DATA.RAW has gone: the reading is kept in DATA.RAW.KPT."},
        {"read-only", [](const std::filesystem::path& p) { chmod(p.c_str(), 0444); },
         "File DATA.RAW cannot be written to: the reading is kept in DATA.RAW.KPT."},
        {"a link", [](const std::filesystem::path& p) {
             std::filesystem::rename(p, p.string() + ".OLD");
             std::filesystem::create_symlink(p.string() + ".OLD", p);
         }, "File DATA.RAW is now a symbolic link: the reading is kept in DATA.RAW.KPT."},
        // Nobody there: the night halts rather than ending on the fatal screen.
        {"read-only, unattended", [](const std::filesystem::path& p) { chmod(p.c_str(), 0444); },
         "File DATA.RAW cannot be written to: the reading is kept in DATA.RAW.KPT.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Observatory o;
        Scenario& s = o.s;
        s.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U'), Entry('A', "VEGA", 'B'), Entry('A', "VEGA", 'V'),
                                        Entry('A', "VEGA", 'R')}));
        auto& script = s.script();
        if (c.unattended) script.When("Count Status").AltLetter('s').Type("u");
        o.OpenFiles();
        o.RunOList();
        o.Header("n");
        if (!c.unattended) o.ConfirmObject("1");
        std::string before;
        // Entry 1's line is in the file while entry 2 is taken.
        script.When("2,000").Do([&](platform::Platform&) {
            before = s.ReadFile("DATA.RAW");
            c.spoil(s.Dir() / "DATA.RAW");
        });
        if (!c.unattended) script.When("Enter comments for observation: ").Type("last\r");
        script.When(c.message).Idle(5);
        o.Exit();
        EXPECT_EQ(o.Run(), 0) << s.failure;
        EXPECT_EQ(o.board->GatesEnded(), 3u);
        std::vector<std::string> kept = Lines(s.ReadFile("DATA.RAW.KPT"));
        for (std::string& line : kept) line = WithoutTime(line);
        std::vector<std::string> expected = {
            RecordWithoutTime('A', "VEGA", " B", {2000, 0, 0, 0}, 1, 1, ""),
            RecordWithoutTime('A', "VEGA", " V", {3000, 0, 0, 0}, 1, 1, c.unattended ? "" : "last"),
        };
        EXPECT_EQ(kept, expected);
        // Never made again without its header, never written behind a link.
        if (std::string(c.what) != "deleted") EXPECT_EQ(s.ReadFile("DATA.RAW"), before);
        else EXPECT_FALSE(s.Exists("DATA.RAW"));
        EXPECT_NE(s.ReadFile("DATA.RAW.JNL").find("\r\nENTRY=1\r\n"), std::string::npos) << s.ReadFile("DATA.RAW.JNL");
    }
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

TEST_F(Night, WithAutoObjectOffAutoSkyGoesOnWithoutAKeyOnlyAfterASkyEntry) {
    s.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U'), Entry(' ', "SKY", 'U'), Entry('A', "VEGA", 'B')}));
    auto& script = s.script();
    // Toggle AutoObject (the last but one item of the Run menu); AutoSky stays on.
    const std::string up = platform::ExtendedKey(platform::Scan::Up);
    script.When("Count Status").AltLetter('r').Key(up).Key(up).Enter().When("OFF");
    OpenFiles();
    RunOList();
    Header("n");
    auto questions = [&] {
        ConfirmObject("1");
    };
    // Before the first entry and after the star: a key. After the sky entry
    // the comments question comes at once; a pause there leaves the script stuck.
    script.When("Press any key to continue...").Type(" ");
    questions();
    script.When("Press any key to continue...").Type(" ");
    script.When("Enter comments for observation: ").Type("star\r");
    questions();
    script.When("Enter comments for observation: ").Type("sky\r");
    questions();
    script.When("Enter comments for observation: ").Type("end\r").When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    std::vector<std::string> expected = {
        RecordWithoutTime('A', "VEGA", " U", {1000, 0, 0, 0}, 1, 1, "star"),
        RecordWithoutTime(' ', "SKY", " U", {1000, 0, 0, 0}, 1, 1, "sky"),
        RecordWithoutTime('A', "VEGA", " B", {2000, 0, 0, 0}, 1, 1, "end"),
    };
    EXPECT_EQ(Records(), expected);
}

TEST_F(Night, TheFirstObjectsCommentsComeWithTheNextEntryAndItsLineAfterTheNextInterval) {
    s.WriteFile("NIGHT.OLS", OList({Entry('A', "ALTAIR", 'U'), Entry('F', "DENEB", 'B')}));
    OpenFiles();
    RunOList();
    Header("n");
    auto& script = s.script();
    ConfirmObject("1");
    script.When("Enter comments for observation: ").Do([&](platform::Platform&) {
        // DENEB's entry has been read and its filter selected; nothing written yet.
        EXPECT_EQ(board->GatesEnded(), 1u);
        EXPECT_EQ(board->WheelPosition(), 2);
        EXPECT_TRUE(Records().empty());
    });
    script.Type("a\r").When("Enter Object name: [DENEB     ]").Enter().When("Enter Catalog: ").Enter();
    script.When("Enter new interval (1-4): ").Do([&](platform::Platform&) { EXPECT_TRUE(Records().empty()); });
    script.Type("1\r");
    script.When("Enter comments for observation: ").Do([&](platform::Platform&) {
        EXPECT_EQ(board->GatesEnded(), 2u);
        EXPECT_EQ(Records(), std::vector<std::string>{RecordWithoutTime('A', "ALTAIR", " U", {1000, 0, 0, 0}, 1, 1, "a")});
    });
    script.Type("b\r").When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    std::vector<std::string> expected = {
        RecordWithoutTime('A', "ALTAIR", " U", {1000, 0, 0, 0}, 1, 1, "a"),
        RecordWithoutTime('F', "DENEB", " B", {2000, 0, 0, 0}, 1, 1, "b"),
    };
    EXPECT_EQ(Records(), expected);
}

TEST_F(Night, ANameTypedAtTheObjectPromptMakesTheNextEntryOfItANewObject) {
    s.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U'), Entry('A', "VEGA", 'B'), Entry('A', "VEGA", 'V')}));
    OpenFiles();
    RunOList();
    Header("n");
    auto& script = s.script();
    // "VEGA" typed has no trailing blanks, so the B entry's "VEGA      " is
    // another object; Enter there keeps the list's name and V follows unasked.
    script.When("Enter Object name: ").Type("VEGA\r").When("Enter Catalog: ").Enter();
    script.When("Enter new interval (1-4): ").Type("1\r");
    script.When("Enter comments for observation: ").Type("first\r");
    ConfirmObject("1");
    script.When("Enter comments for observation: ").Do([&](platform::Platform&) {
        EXPECT_EQ(board->GatesEnded(), 3u);
    });
    script.Type("last\r").When("OList Complete.");
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    std::vector<std::string> expected = {
        RecordWithoutTime('A', "VEGA", " U", {1000, 0, 0, 0}, 1, 1, "first"),
        RecordWithoutTime('A', "VEGA", " B", {2000, 0, 0, 0}, 1, 1, ""),
        RecordWithoutTime('A', "VEGA", " V", {3000, 0, 0, 0}, 1, 1, "last"),
    };
    EXPECT_EQ(Records(), expected);
}

TEST_F(Night, ARunAfterTheListsEndOnlySaysItIsComplete) {
    s.WriteFile("NIGHT.OLS", OList({Entry('A', "VEGA", 'U')}));
    OpenFiles();
    RunOList();
    Header("n");
    auto& script = s.script();
    ConfirmObject("1");
    script.When("Enter comments for observation: ").Type("once\r").When("OList Complete.");
    // Another message first, so that the second "OList Complete." is the new run's.
    script.AltLetter('f').Type("l").When("An OList is already open!");
    RunOList();
    script.When("OList Complete.").Do([&](platform::Platform&) { EXPECT_EQ(board->GatesEnded(), 1u); });
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    EXPECT_EQ(Records(), std::vector<std::string>{RecordWithoutTime('A', "VEGA", " U", {1000, 0, 0, 0}, 1, 1, "once")});
}

// FastMode on the simulated board.
struct FastObservatory : Observatory {
    void SetIntegrationAndPoints(const std::string& seconds, const std::string& points) {
        auto& script = s.script();
        script.When("Count Status").AltLetter('p').Type("i").When("New integration time: ").Type(seconds + "\r");
        script.When("Proceed [Y/n]? ").Enter();
        // "Set FInterval" has no hot letter of its own: it is the third item.
        script.AltLetter('p').Key(platform::ExtendedKey(platform::Scan::Down)).Key(platform::ExtendedKey(platform::Scan::Down));
        script.Enter().When("New FastMode Interval: ").Type(points + "\r").Idle(1);
    }
    // The time of day at a monotonic time of the run: the scenario's clock
    // reads 21:00:00 at monotonic 1000 s and is not set otherwise here.
    static double TimeOfDayAt(double monotonic) { return 21 * 3600.0 + monotonic - 1000.0; }
    // A FastMode point line as the data file holds it.
    static std::string PointLine(int number, const std::string& time, int count) {
        char text[64];
        std::snprintf(text, sizeof text, "   %5d  %s  %5d", number, time.c_str(), count);
        return text;
    }
    // The point lines the board's own gate ends call for: the last n gates, one count each.
    std::vector<std::string> PointsFromGates(int n, int count) {
        std::vector<double> ends = board->GateEnds();
        std::vector<std::string> lines;
        for (int r = 1; r <= n; ++r) {
            double end = ends[ends.size() - static_cast<std::size_t>(n - r) - 1];
            lines.push_back(PointLine(r, korvelin::SecondsText(TimeOfDayAt(end)), count));
        }
        return lines;
    }
    // Point numbers in the Count Status log, top to bottom.
    std::vector<int> ShownPoints() {
        static const std::regex point(R"(\d\d:\d\d:\d\d\.\d\d\d +(\d+) +-?\d+)");
        std::vector<int> numbers;
        for (int row = 2; row <= 25; ++row) {
            std::smatch m;
            std::string text = s.screen().RowText(row);
            if (std::regex_search(text, m, point)) numbers.push_back(std::stoi(m[1]));
        }
        return numbers;
    }
    void OpenDataFile(const std::string& name) {
        s.script().AltLetter('f').Type("o").When("Enter output file name:  ").Type(name + "\r");
    }
};

class Fast : public ::testing::Test, protected FastObservatory {
protected:
    using FastObservatory::Run;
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

// Each run's points are on the disk when it ends, not only when the file
// is closed.
TEST_F(Fast, EveryRunIsSyncedWhenItEnds) {
    std::string steps;
    SetIntegrationAndPoints("0.01", "3");
    auto& script = s.script();
    script.AltLetter('f').Type("o").When("Enter output file name:  ").Type("fast\r").When("File FAST.RAW opened.");
    script.Do([&](platform::Platform&) {
        s.files.SetProbe([&](platform::FileStep step, int channel, std::string_view) {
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
    EXPECT_EQ(Run(), 0) << s.failure;
    EXPECT_EQ(Lines(s.ReadFile("FAST.RAW")).size(), 16u);
}

// The data file deleted while a FastMode run holds it open: nothing it held
// is lost with it. All of it, the run's points with it, goes to
// FAST.RAW.KPT, the run's last message says so, and the next run's points
// follow there rather than in a data file made anew without its header.
TEST_F(Fast, ADataFileDeletedDuringARunIsKeptBesideIt) {
    SetIntegrationAndPoints("0.01", "3");
    auto& script = s.script();
    script.AltLetter('f').Type("o").When("Enter output file name:  ").Type("fast\r").When("File FAST.RAW opened.");
    int writes = 0;
    script.Do([&](platform::Platform&) {
        s.files.SetProbe([&](platform::FileStep step, int channel, std::string_view) {
            // After the header and the first point.
            if (channel == korvelin::AcquisitionFiles::DataChannel && step == platform::FileStep::Write &&
                ++writes == 3)
                std::filesystem::remove(s.Dir() / "FAST.RAW");
            return platform::FileError::None;
        });
    });
    script.AltLetter('r').Type("a").When("File FAST.RAW has gone: what it held is kept in FAST.RAW.KPT.").Idle(1);
    script.AltLetter('r').Type("a").When("File FAST.RAW has gone: the points are kept in FAST.RAW.KPT.").Idle(1);
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    EXPECT_FALSE(s.Exists("FAST.RAW"));
    std::vector<std::string> lines = Lines(s.ReadFile("FAST.RAW.KPT"));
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
        const char* points;
        char command;
        std::vector<int> shown;   // newest first, as the log holds them
        int written;
    } cases[] = {
        {"1", 'a', {1}, 1},
        {"5", 'f', {5, 4, 3, 2, 1}, 0},
        {"5", 'a', {5, 4, 3, 2, 1}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.points) + " points, command " + c.command);
        FastObservatory run;
        run.SetIntegrationAndPoints("0.01", c.points);
        auto& script = run.s.script();
        run.OpenDataFile("fast");
        script.When("File FAST.RAW opened.").AltLetter('r').Type(std::string(1, c.command));
        script.When("Done with FastMode.").Idle(1).Do([&](platform::Platform&) {
            EXPECT_EQ(run.ShownPoints(), c.shown);
        });
        run.Exit();
        EXPECT_EQ(run.Run(), 0) << run.s.failure;
        std::vector<std::string> lines = Lines(run.s.ReadFile("FAST.RAW"));
        if (c.written == 0) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 5u + static_cast<std::size_t>(c.written));
        lines.erase(lines.begin(), lines.begin() + 5);
        EXPECT_EQ(lines, run.PointsFromGates(c.written, 10));
    }
}

// FastMode-B samples on after its first points until a key and keeps the
// newest. A key typed during the first phase ends the second after one sample.
TEST_F(Fast, RunBKeepsTheLastPointsUntilAKey) {
    struct Case {
        double sampling;        // seconds of the second phase before the key
        bool keyEarly;
    } cases[] = {{0, true}, {0.2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyEarly ? "key during the first phase" : "key after 0.2 s");
        FastObservatory run;
        run.SetIntegrationAndPoints("0.01", "3");
        auto& script = run.s.script();
        run.OpenDataFile("fast");
        script.When("File FAST.RAW opened.").AltLetter('r').Type("b");
        script.When("Press any key to begin FastMode...").Type(" ");
        script.When("Running Fastmode-B.  Press any key to end...");
        if (!c.keyEarly) {
            // From here on the photometer gives twice the light: the kept
            // points must be the newest.
            script.Idle(0.05).Do([&](platform::Platform&) {
                run.config.rate[1] = 2000;
                run.board->SetConfig(run.config);
            });
            script.Idle(c.sampling);
        }
        script.Type(" ").When("Done with FastMode.");
        run.Exit();
        EXPECT_EQ(run.Run(), 0) << run.s.failure;
        if (c.keyEarly) {
            EXPECT_EQ(run.board->GatesEnded(), 4u);
        } else {
            EXPECT_GT(run.board->GatesEnded(), 20u);
        }
        std::vector<std::string> lines = Lines(run.s.ReadFile("FAST.RAW"));
        ASSERT_EQ(lines.size(), 8u);
        lines.erase(lines.begin(), lines.begin() + 5);
        EXPECT_EQ(lines, run.PointsFromGates(3, c.keyEarly ? 10 : 20));
    }
}

TEST_F(Fast, ACountAbove32767IsShownAndWrittenInFull) {
    config.rate[1] = 4.0e6;   // 40000 pulses in a 10 ms gate
    board->SetConfig(config);
    SetIntegrationAndPoints("0.01", "2");
    auto& script = s.script();
    OpenDataFile("fast");
    script.When("File FAST.RAW opened.").AltLetter('r').Type("a");
    script.When("Done with FastMode.").Idle(1).Do([&](platform::Platform&) {
        std::regex shown(R"(\d\d:\d\d:\d\d\.\d\d\d +2 +40000)");
        bool found = false;
        for (int row = 2; row <= 25; ++row) found = found || std::regex_search(s.screen().RowText(row), shown);
        EXPECT_TRUE(found) << platform::testing::ScreenDump(s.screen());
    });
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    std::vector<std::string> lines = Lines(s.ReadFile("FAST.RAW"));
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
    s.WriteFile("FAST.RAW", before);
    SetIntegrationAndPoints("0.01", "2");
    auto& script = s.script();
    OpenDataFile("fast");
    script.When("File FAST.RAW exists.  [A]ppend / [r]eplace?  ").Enter();
    script.When("File FAST.RAW opened.").AltLetter('r').Type("a").When("Done with FastMode.").Idle(1);
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    std::string text = s.ReadFile("FAST.RAW");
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
    auto& script = s.script();
    OpenDataFile("fast");
    script.When("File FAST.RAW opened.").AltLetter('r').Type("a");
    script.When("Running FastMode.  Please wait...").Do([&](platform::Platform&) {
        s.clock.Set(2026, 1, 15, 86400.0 - 0.03);
    });
    script.When("Done with FastMode.").Idle(1);
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    std::vector<std::string> lines = Lines(s.ReadFile("FAST.RAW"));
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
    auto& script = s.script();
    script.AltLetter('r').Type("f").When("Testing FastMode.  Please wait...").Idle(0.03);
    script.Do([&](platform::Platform&) { s.clock.Advance(0.015); });
    script.When("FastMode timing slipped 1 times.").Do([&](platform::Platform&) {
        std::vector<double> ends = board->GateEnds();
        int late = 0;
        for (std::size_t i = 1; i < ends.size(); ++i) late += ends[i] - ends[i - 1] > 0.0115 ? 1 : 0;
        EXPECT_EQ(late, 1);
    });
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
}

// A gate read late shifts every later gate: each point still carries the
// time its own gate ended, and the slip leaves a gap, never a wrong time.
TEST_F(Fast, ASlipLeavesAGapAndEveryPointKeepsItsOwnTime) {
    SetIntegrationAndPoints("0.01", "10");
    auto& script = s.script();
    OpenDataFile("fast");
    script.When("File FAST.RAW opened.").AltLetter('r').Type("a").When("Running FastMode.  Please wait...");
    script.Idle(0.03).Do([&](platform::Platform&) { s.clock.Advance(0.015); });
    script.When("FastMode timing slipped 1 times.");
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    std::vector<std::string> lines = Lines(s.ReadFile("FAST.RAW"));
    ASSERT_EQ(lines.size(), 15u);
    lines.erase(lines.begin(), lines.begin() + 5);
    EXPECT_EQ(lines, PointsFromGates(10, 10));
}

// The board as the program sees it when the machine holds the program up
// for `hold` seconds right after the trigger of one gate of a run.
struct HeldAfterTrigger : platform::PortBus {
    HeldAfterTrigger(platform::PortBus& wrapped, platform::Clock& held) : board(wrapped), clock(held) {}
    std::uint8_t In(std::uint16_t port) override { return board.In(port); }
    void Out(std::uint16_t port, std::uint8_t value) override {
        board.Out(port, value);
        // The gate's trigger: 4, then 0, into the motor and gate lines.
        if (!counting || port != 0x300) return;
        if (value == 4) ++triggers;
        if (value == 0 && triggers == heldAt) clock.Advance(hold);
    }
    void PointAt(std::string_view object, bool sky) override { board.PointAt(object, sky); }
    platform::PortBus& board;
    platform::Clock& clock;
    bool counting = false;
    int triggers = 0, heldAt = 5;
    double hold = 0.004;
};

// Held 4 ms past a 2 ms gate's end between its trigger and the clock: the
// point's time is bounded only to its sighting, the observer is told with
// the slip, and the run's header names the point and its bound.
TEST_F(Fast, APointHeldUpAroundItsTriggerIsToldAndItsBoundKept) {
    HeldAfterTrigger held(*board, s.clock);
    s.io.ports = &held;
    SetIntegrationAndPoints("0.002", "10");
    auto& script = s.script();
    OpenDataFile("fast");
    script.When("File FAST.RAW opened.").AltLetter('r').Type("a");
    script.When("Running FastMode.  Please wait...").Do([&](platform::Platform&) { held.counting = true; });
    script.When("1 point timed only to ").Do([&](platform::Platform&) {
        EXPECT_TRUE(s.screen().Contains("FastMode timing slipped 1 times. 1 point timed only to "))
            << platform::testing::ScreenDump(s.screen());
    });
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    std::vector<std::string> lines = Lines(s.ReadFile("FAST.RAW"));
    ASSERT_EQ(lines.size(), 15u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[0], m, std::regex(R"(TIMES AT MOST 1\.0 MS LATE, POINTS 5:(\d+\.\d)$)")))
        << lines[0];
    const double bound = std::stod(m[1]);
    // Between the trigger plus the gate and the sighting 4 ms after the trigger.
    EXPECT_GT(bound, 2.0);
    EXPECT_LE(bound, 5.0);
    // The point's time is still no earlier than its gate's end.
    std::vector<double> ends = board->GateEnds();
    const std::string fifth = lines[9].substr(10, 12);
    EXPECT_GE(fifth, korvelin::SecondsText(TimeOfDayAt(ends[ends.size() - 6])));
}

// What the message line says around a run: whether the points are recorded,
// and where the light curve of a recorded run can be drawn.
TEST_F(Fast, TheMessagesSayWhetherTheRunIsRecordedAndWhereItsPictureIsMade) {
    struct Case {
        bool file;
        char command;
        const char* before;   // shown before the run starts, or empty
        const char* after;    // the message line at the end
    } cases[] = {
        {true, 'a', "", "Done with FastMode. Picture: korvelin-reduce --plot FAST.png FAST.RAW"},
        {false, 'a', "No data file open: the points are not recorded.",
         "Done with FastMode. No data file open: the points are not recorded."},
        {false, 'b', "No data file open: the points are not recorded.",
         "Done with FastMode. No data file open: the points are not recorded."},
        {false, 'f', "", "Done with FastMode."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.command) + (c.file ? " with a file" : " without a file"));
        FastObservatory run;
        run.SetIntegrationAndPoints("0.01", "3");
        auto& script = run.s.script();
        if (c.file) run.OpenDataFile("fast");
        if (c.file) script.When("File FAST.RAW opened.");
        script.AltLetter('r').Type(std::string(1, c.command));
        if (*c.before) script.When(c.before);
        if (c.command == 'b') script.When("Press any key to begin FastMode...").Type(" ").When("Running").Type(" ");
        script.When("Done with FastMode.").Do([&](platform::Platform&) {
            EXPECT_EQ(formats::TrimRight(run.s.screen().RowText(17).substr(2, 77)), c.after);
        });
        run.Exit();
        EXPECT_EQ(run.Run(), 0) << run.s.failure;
        EXPECT_EQ(run.s.Exists("FAST.RAW"), c.file);
    }
}

// More pulses in a gate than the counter holds: the points are marked in
// the log and the file, never written as a wrapped count, and the observer
// is told.
TEST_F(Fast, OverflowedPointsAreMarked) {
    config.rate[1] = 8.0e6;   // 80000 pulses in a 10 ms gate
    board->SetConfig(config);
    SetIntegrationAndPoints("0.01", "2");
    auto& script = s.script();
    OpenDataFile("fast");
    script.When("File FAST.RAW opened.").AltLetter('r').Type("a");
    script.When("Counter overflow: 65,536 pulses or more. Lower the scale or integration time.");
    script.Do([&](platform::Platform&) {
        std::regex shown(R"(\d\d:\d\d:\d\d\.\d\d\d +2 +>65535)");
        bool found = false;
        for (int row = 2; row <= 25; ++row) found = found || std::regex_search(s.screen().RowText(row), shown);
        EXPECT_TRUE(found) << platform::testing::ScreenDump(s.screen());
    });
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
    std::vector<std::string> lines = Lines(s.ReadFile("FAST.RAW"));
    ASSERT_EQ(lines.size(), 7u);
    std::vector<std::string> expected = PointsFromGates(2, 0);
    for (std::string& line : expected) line.replace(24, 5, ">65535");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()), expected);
}

// The disk fills up in the middle of a run's points: the file keeps the
// lines before, whole, and the program stops on the fatal screen.
TEST_F(Fast, AFullDiskInTheMiddleOfARunLeavesWholeLines) {
    SetIntegrationAndPoints("0.01", "10");
    auto& script = s.script();
    OpenDataFile("fast");
    script.When("File FAST.RAW opened.").AltLetter('r').Type("a");
    // Room for the header, six points of 31 bytes and 10 bytes of the seventh.
    script.When("Running FastMode.").Do([&](platform::Platform& io) {
        std::string header = korvelin::JoinLines(korvelin::FastHeaderLines("FAST.RAW", 1, io.clock.Date(), "TIMES AT MOST 1.0 MS LATE"));
        io.files.SetSpaceLeft(static_cast<long long>(header.size()) + 2 + 6 * 31 + 10);
    });
    EXPECT_EQ(Run(), korvelin::ExitStatus::Fatal) << s.failure;
    EXPECT_TRUE(s.screen().Contains("Disk full."));
    std::string text = s.ReadFile("FAST.RAW");
    EXPECT_EQ(Lines(text).size(), 5u + 6u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

}  // namespace

namespace {

// With no board answering there is no series: the gate's message stays, and
// nothing is shown or written as if it had been measured.
TEST_F(Fast, NoBoardStopsTheSeriesAtItsFirstGate) {
    SetIntegrationAndPoints("0.01", "5");
    auto& script = s.script();
    script.Do([&](platform::Platform&) {
        sim::SimBoardConfig missing = board->Config();
        missing.present = false;
        board->SetConfig(missing);
    });
    script.AltLetter('r').Type("f").When("No response from the photometer interface board.").Idle(1);
    script.Do([&](platform::Platform&) {
        EXPECT_FALSE(s.screen().Contains("Done with FastMode."));
        EXPECT_TRUE(ShownPoints().empty());
    });
    Exit();
    EXPECT_EQ(Run(), 0) << s.failure;
}

}  // namespace
