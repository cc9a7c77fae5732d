// The observation settings commands, answered as an observer would answer
// them, on a started program with the simulated board.
#include "korvelin/control/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvelin/control/parameter_file.h"
#include "korvelin/control/startup.h"
#include "korvelin/screen/status_display.h"
#include "formats/text.h"
#include "tests/korvelin/control/night_fixture.h"

namespace {

using night_fixture::Night;

// Instrument Status window (frame at column 1, row 19): a field at offset
// (x, y) stands at screen column 1 + x, row 19 + y.
std::string StatusField(Night& n, int x, int y, int width) {
    return n.S.screen().RowText(19 + y).substr(x, width);
}

// The message window's one interior row, columns 2 to 79.
std::string MessageLine(Night& n) { return n.S.screen().RowText(17).substr(1, 78); }

TEST(Settings, CatalogAnswers) {
    struct Case {
        int Check;
        std::string Typed;
        std::string Catalog;
    };
    const std::vector<Case> cases = {
        {1, "v", "V"},  {1, "x", " "},   {0, "x", "X"}, {0, "7", "7"},
        {1, "", "A"},   {1, "mira", "M"}, {1, " ", " "},
    };
    Night n;
    for (const Case& c : cases) n.script().When("Enter Catalog: ").Type(c.Typed + "\r");
    std::vector<std::string> got, shown;
    n.Run([&] {
        for (const Case& c : cases) {
            n.K.State.CatalogCheck = c.Check;
            korvelin::ShowCatalog(n.K, "A");
            korvelin::EnterCatalog(n.K);
            got.push_back(n.K.State.CatalogLetter);
            shown.push_back(StatusField(n, 39, 2, 1));
        }
    });
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(got[i], cases[i].Catalog) << "typed \"" << cases[i].Typed << "\", check " << cases[i].Check;
        EXPECT_EQ(shown[i], cases[i].Catalog) << "typed \"" << cases[i].Typed << "\"";
    }
}

TEST(Settings, CatalogValidLetters) {
    for (const char* valid : {"A", "F", "S", "C", "V", "M", " "}) EXPECT_EQ(korvelin::CatalogValid(valid), 1) << valid;
    for (const char* invalid : {"", "a", "X", "AF", "7"}) EXPECT_EQ(korvelin::CatalogValid(invalid), 0) << invalid;
}

TEST(Settings, ObjectAnswers) {
    Night n;
    n.script().When("Enter Object name: [Default   ]  ").Type("ALPHA CEPHEI\r");
    n.script().When("Enter Object name: [ALPHA CEPH]  ").Enter();
    std::string first, second;
    n.Run([&] {
        first = korvelin::EnterObject(n.K);
        EXPECT_EQ(n.K.State.ObjectName, "ALPHA CEPH");
        second = korvelin::EnterObject(n.K);
    });
    EXPECT_EQ(first, "ALPHA CEPHEI");   // the caller gets the answer as typed
    EXPECT_EQ(second, "ALPHA CEPH");
    EXPECT_EQ(n.K.State.ObjectName, "ALPHA CEPH");
    EXPECT_EQ(StatusField(n, 39, 1, 10), "ALPHA CEPH");
}

// Refused answers bring the question back; the answer that ends it sets the
// interval and becomes the next default.
TEST(Settings, IntervalAnswers) {
    struct Case {
        std::vector<std::string> Answers;   // the last is accepted
        int Readings;
        std::string Kept;                   // the next default
    };
    const std::vector<Case> cases = {
        {{"0.4", "4.6", "0", "5", "many", "3"}, 3, "3"},
        // Enter alone takes the default, the last interval set.
        {{""}, 3, "3"},
        {{"2.5"}, 2, "2.5"},
        {{"3.5"}, 4, "3.5"},
        {{"&H4"}, 4, "&H4"},
        {{" 2 readings"}, 2, " 2 readings"},
    };
    Night n;
    // The first question already offers one: the interval of start-up.
    n.script().When("Enter new interval (1-4): [1]  ").Enter();
    for (const Case& c : cases) {
        for (const std::string& a : c.Answers) n.script().When("Enter new interval (1-4): ").Type(a + "\r");
    }
    // Enter alone takes the last answer again.
    n.script().When("Enter new interval (1-4): [ 2 readings]  ").Enter();
    std::vector<int> got;
    n.Run([&] {
        korvelin::EnterInterval(n.K);
        EXPECT_EQ(n.K.State.ReadingsWanted, 1);
        EXPECT_EQ(n.K.State.LastIntervalText, "1");
        for (std::size_t i = 0; i < cases.size(); ++i) {
            n.K.State.ReadingsTaken = 3;
            korvelin::EnterInterval(n.K);
            got.push_back(n.K.State.ReadingsWanted);
            EXPECT_EQ(n.K.State.ReadingsTaken, 0);
            EXPECT_EQ(n.K.State.LastIntervalText, cases[i].Kept);
        }
        korvelin::EnterInterval(n.K);
        EXPECT_EQ(n.K.State.ReadingsWanted, 2);
    });
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(got[i], cases[i].Readings) << "case " << i;
    EXPECT_EQ(StatusField(n, 14, 1, 3), "2  ");
}

TEST(Settings, FIntervalAnswers) {
    struct Case {
        std::string Typed;
        int Finterval;
        std::string Message;
    };
    const std::vector<Case> cases = {
        {"0.5", 10, " Mininum FInterval size: 1"},
        {"10001", 10, " Maximum FInterval size: 10000"},
        {"250.9", 250, ""},
        {"10000", 10000, ""},
        {"1", 1, ""},
        {"", 1, " Mininum FInterval size: 1"},
    };
    Night n;
    for (const Case& c : cases) n.script().When("New FastMode Interval: ").Type(c.Typed + "\r");
    n.Run([&] {
        for (const Case& c : cases) {
            korvelin::EnterFInterval(n.K);
            EXPECT_EQ(n.K.State.FInterval, c.Finterval) << "typed " << c.Typed;
            EXPECT_EQ(formats::TrimRight(MessageLine(n)), c.Message) << "typed " << c.Typed;
        }
    });
}

TEST(Settings, IntegrationAnswers) {
    struct Case {
        std::string Typed;
        std::string FastModeReply;   // empty: not asked
        int Milliseconds;            // after the answer; the run starts at 1000
        std::string Message;
    };
    const std::vector<Case> cases = {
        {"2.5", "", 2000, " Integration time rounded to 2 s: SlowMode takes whole seconds."},
        {"3.5", "", 4000, " Integration time rounded to 4 s: SlowMode takes whole seconds."},
        {"32", "", 32000, ""},
        {"33", "", 32000, " Valid integration times:  0.001 to 32 seconds"},
        {"0.0005", "", 32000, " Valid integration times:  0.001 to 32 seconds"},
        {"0.5", "n", 32000, " Integration time not changed."},
        {"0.5", "\r", 500, ""},
        {"1", "", 1000, ""},
        {"0.025", "yes", 25, ""},
        {"0.0015", "\r", 2, " Integration time rounded to 0.002 s: the board counts whole milliseconds."},
    };
    Night n;
    for (const Case& c : cases) {
        n.script().When("New integration time: ").Type(c.Typed + "\r");
        if (!c.FastModeReply.empty()) {
            n.script()
                .When("Integ times of less than one second require FastMode.  Proceed [Y/n]? ")
                .Type(c.FastModeReply == "\r" ? "\r" : c.FastModeReply + "\r");
        }
    }
    n.Run([&] {
        for (const Case& c : cases) {
            korvelin::EnterIntegration(n.K);
            EXPECT_EQ(n.K.Instrument.Board.IntegrationMs, c.Milliseconds) << "typed " << c.Typed;
            EXPECT_EQ(formats::TrimRight(MessageLine(n)), c.Message) << "typed " << c.Typed;
        }
    });
}

// A refused answer is asked again until the scale is one a reading can be
// recorded with: at start-up too, where no scale was set before.
TEST(Settings, ScaleAnswers) {
    Night n(false, "5");
    n.script().When("Scale must be either 1, 10, or 100! Enter Scale? ").Type("\r");
    n.script().When("Scale must be either 1, 10, or 100! Enter Scale? ").Type("10\r");
    n.script().When("What is the current Scale setting? ").Type("1.0\r");
    n.script().When("What is the current Scale setting? ").Type("50\r");
    n.script().When("Scale must be either 1, 10, or 100! Enter Scale? ").Type("100\r");
    std::vector<int> got;
    n.Run([&] {
        got.push_back(n.K.Instrument.Board.ScaleSetting);
        for (int i = 0; i < 2; ++i) {
            korvelin::EnterScale(n.K);
            got.push_back(n.K.Instrument.Board.ScaleSetting);
        }
    });
    EXPECT_EQ(got, (std::vector<int>{10, 1, 100}));
    EXPECT_EQ(StatusField(n, 14, 3, 3), "100");
}

// In auto-scale mode the question waits, with the warning blinking, until
// the SCALE switch stands at 100.
TEST(Settings, AutoScaleWaitsForTheSwitch) {
    Night n(true);
    n.script().When("SCALE switch not set to 100. Set SCALE to 100").Idle(3.0).Do([&](platform::Platform&) {
        n.Config.ScaleSwitch = 100;
        n.Board->SetConfig(n.Config);
    });
    n.script().When("Auto scale. Enter Scale? ").Type("10\r");
    n.Run([] {});
    EXPECT_EQ(n.K.Instrument.Board.ScaleSetting, 10);
    EXPECT_EQ(n.Board->GainLines(), 6);   // the program drives the gain lines
}

// ESC leaves the blinking warning: the scale question follows and the scale
// is set by hand for the rest of the run (the gain lines stay where homing
// left them, Set Scale asks the manual question), while DPARMS.CFG, when
// the program rewrites it, still says Auto.
TEST(Settings, EscapeAtTheSwitchWarningSetsTheScaleByHandForTheRun) {
    Night n(true);
    n.script().When("SCALE switch not set to 100. Set SCALE to 100").Idle(2.2).Type("q").Escape();
    n.script().When("Scale by hand for this run. What is the current Scale setting? ").Type("10\r");
    n.script().When("What is the current Scale setting? ").Type("1\r");
    n.Run([&] {
        EXPECT_EQ(n.K.Instrument.Board.ScaleSetting, 10);   // the "q" was not part of the answer
        EXPECT_FALSE(n.K.Instrument.Board.AutoScale);
        EXPECT_EQ(StatusField(n, 2, 3, 16), "     Scale: 10  ");
        korvelin::EnterScale(n.K);
        EXPECT_EQ(n.K.Instrument.Board.ScaleSetting, 1);
        korvelin::ToggleNightMode(n.K);
    });
    EXPECT_EQ(n.Board->GainLines(), 2);
    EXPECT_NE(n.S.ReadFile("DPARMS.CFG").find("\r\nAuto\r\n"), std::string::npos);
}

TEST(Settings, FilterSearchOverAllTenNames) {
    struct Case {
        std::string Typed;
        int Position;   // where the wheel stands afterwards; it starts at 1
    };
    const std::vector<Case> cases = {
        {"V", 3},      // position 3 only
        {"l", 6},      // Clear
        {"v", 6},      // no match: the wheel stays
        {"Hb", 9},     // beyond the six positions the menu offers
        {"a", 10},     // Clear, Dark, Ha, Na: the last match wins
        {"Dark", 7},
    };
    Night n;
    n.S.WriteFile("DPARMS.CFG", "Standard\r\n0\r\nUT\r\n&H300\r\n1\r\n6\r\nManual\r\n");
    for (const Case& c : cases) n.script().When("Filter Name:  ").Type(c.Typed + "\r");
    n.Run([&] {
        EXPECT_EQ(n.K.State.FilterPositions, 6);
        for (const Case& c : cases) {
            korvelin::FilterCommand(n.K);
            EXPECT_EQ(n.K.State.FilterNumber, c.Position) << "typed " << c.Typed;
            EXPECT_EQ(n.Board->WheelPosition(), c.Position) << "typed " << c.Typed;
        }
    });
}

TEST(Settings, Toggles) {
    Night n;
    n.Run([&] {
        // Start-up leaves all three on.
        EXPECT_EQ(n.K.State.CatalogCheck, 1);
        EXPECT_EQ(n.K.State.AutoObject, 1);
        EXPECT_EQ(n.K.State.AutoSky, 1);
        struct Step {
            void (*Command)(korvelin::Korvelin&);
            int AutoObject, AutoSky;
        };
        const std::vector<Step> steps = {
            {korvelin::ToggleAutoSky, 1, 0},    // AutoSky goes off alone
            {korvelin::ToggleAutoObject, 0, 0},  // both off now
            {korvelin::ToggleAutoObject, 1, 1},  // switching AutoObject on brings AutoSky
            {korvelin::ToggleAutoObject, 0, 1},  // off again: AutoSky stays
            {korvelin::ToggleAutoSky, 0, 0},
            {korvelin::ToggleAutoSky, 0, 1},
        };
        for (std::size_t i = 0; i < steps.size(); ++i) {
            steps[i].Command(n.K);
            EXPECT_EQ(n.K.State.AutoObject, steps[i].AutoObject) << "step " << i;
            EXPECT_EQ(n.K.State.AutoSky, steps[i].AutoSky) << "step " << i;
            EXPECT_EQ(StatusField(n, 14, 4, 3), steps[i].AutoObject ? "ON " : "OFF") << "step " << i;
            EXPECT_EQ(StatusField(n, 14, 5, 3), steps[i].AutoSky ? "ON " : "OFF") << "step " << i;
        }
        korvelin::ToggleCatalogCheck(n.K);
        EXPECT_EQ(n.K.State.CatalogCheck, 0);
        korvelin::ToggleCatalogCheck(n.K);
        EXPECT_EQ(n.K.State.CatalogCheck, 1);
    });
}

TEST(Settings, SkyTypeField) {
    Night n;
    n.Run([&] {
        EXPECT_EQ(StatusField(n, 39, 4, 7), "SKY    ");
        korvelin::SetSkyType(n.K, 3);
        EXPECT_EQ(StatusField(n, 39, 4, 7), "SKYLAST");
        korvelin::SetSkyType(n.K, 2);
        EXPECT_EQ(StatusField(n, 39, 4, 7), "SKYNEXT");
        EXPECT_EQ(n.K.State.SkyType, 2);
        korvelin::SetSkyType(n.K, 1);
        EXPECT_EQ(StatusField(n, 39, 4, 7), "SKY    ");
    });
}

TEST(Settings, InvalidSkyTypeIsFatal) {
    Night n;
    int status = n.S.Run([&](platform::Platform&) {
        korvelin::Initialise(n.K);
        korvelin::SetSkyType(n.K, 5);
    });
    EXPECT_EQ(n.S.Failure, "");
    EXPECT_EQ(status, korvelin::ExitStatus::Fatal);
    EXPECT_TRUE(n.S.screen().Contains("Fatal error in execution:"));
    EXPECT_TRUE(n.S.screen().Contains("SetSky:  Invalid sky type!  ( 5)"));
}

// An OList's new object: the list's name and catalog are the defaults.
TEST(Settings, AskObjectAndCatalog) {
    Night n;
    n.script().When("Enter Object name: [ETA AQL   ]  ").Enter();
    n.script().When("Enter Catalog: [V]  ").Enter();
    n.script().When("Enter Object name: [ETA AQL   ]  ").Type("eta aql b\r");
    n.script().When("Enter Catalog: [V]  ").Type("q\r");
    n.Run([&] {
        std::string object = "ETA AQL   ", catalog = "V";
        korvelin::AskObjectAndCatalog(n.K, object, catalog);
        EXPECT_EQ(object, "ETA AQL   ");
        EXPECT_EQ(catalog, "V");
        EXPECT_EQ(n.K.State.ObjectName, "ETA AQL   ");
        object = "ETA AQL   ";
        korvelin::AskObjectAndCatalog(n.K, object, catalog);
        EXPECT_EQ(object, "eta aql b");
        EXPECT_EQ(catalog, " ");   // Q is no catalog while checking is on
        EXPECT_EQ(n.K.State.CatalogLetter, " ");
    });
}

}  // namespace
