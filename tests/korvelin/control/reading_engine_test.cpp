// The reading engine on the simulated board: SlowMode intervals into the
// data file with and without compression, an appended file, sky readings,
// trial reads, the ESC abort and a photometer that gives nothing.
#include "korvelin/control/reading_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvelin/control/settings.h"
#include "korvelin/files/data_file.h"
#include "korvelin/instrument/board.h"
#include "korvelin/screen/status_display.h"
#include "formats/text.h"
#include "tests/korvelin/control/night_fixture.h"

namespace {

using night_fixture::Night;
using formats::PadRight;
using platform::testing::Lines;

std::string MessageLine(Night& n) { return formats::TrimRight(n.S.screen().RowText(17).substr(1, 78)); }

// Line i (1-11) of the reading log in the Count Status window.
std::string LogLine(Night& n, int i) { return formats::TrimRight(n.S.screen().RowText(3 + i).substr(1, 78)); }

// The readings start at 22:00:00 on the PC clock (UT), so each one-second
// interval reading lands two seconds after the one before.
void StartTheClock(Night& n) { n.S.Clock.Set(2026, 1, 15, 22 * 3600.0); }

void OpenNewFile(Night& n, const std::string& typed) {
    n.script().When("Enter output file name:  ").Type(typed + "\r");
}

void AnswerHeader(Night& n, const std::string& compression) {
    n.script()
        .When("Observer name: ")
        .Type("ann\r")
        .When("Telescope: ")
        .Type("t16\r")
        .When("Conditions: ")
        .Type("clear\r")
        .When("Use data file compression [y/N]? ")
        .Type(compression + "\r");
}

void AnswerSlowMode(Night& n, const std::string& object, const std::string& catalog, const std::string& interval) {
    n.script().When("Enter Object name: ").Type(object + "\r").When("Enter Catalog: ").Type(catalog + "\r");
    if (!interval.empty()) n.script().When("Enter new interval (1-4): ").Type(interval + "\r");
}

// After the count text of one reading shows, the next gate counts another rate.
void ThenRate(Night& n, const std::string& countShown, double nextRate) {
    n.script().When(countShown).Do([&n, nextRate](platform::Platform&) { n.SetRate(1, nextRate); });
}

TEST(ReadingEngine, IntervalOfThreeCompressedIsOneLineWrittenAfterTheComments) {
    Night n;
    OpenNewFile(n, "night");
    AnswerHeader(n, "y");
    AnswerSlowMode(n, "VEGA", "a", "3");
    ThenRate(n, "1,000", 2000);
    ThenRate(n, "2,000", 3000);
    std::size_t linesAtComments = 0;
    n.script().When("Enter comments for observation: ").Do([&](platform::Platform&) {
        linesAtComments = Lines(n.S.ReadFile("NIGHT.RAW")).size();
    });
    n.script().Type("fine\r");
    n.Run([&] {
        korvelin::OpenDataFile(n.K);
        StartTheClock(n);
        korvelin::RunReadings(n.K);
    });
    std::vector<std::string> lines = Lines(n.S.ReadFile("NIGHT.RAW"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(linesAtComments, 4u);   // the header only
    EXPECT_EQ(lines[4], " 01-15-2026" " 22:00:02" " A" "    " "VEGA      " " U"
                        "   1000" "   2000" "   3000" "      0"
                        "   1" " " "1   " " " + PadRight("fine", 20));
    EXPECT_EQ(MessageLine(n), " Interval Reading Complete.");
    EXPECT_EQ(n.K.State.CompressionAsked, 1);
    EXPECT_EQ(n.K.State.ReadingsTaken, 3);
}

TEST(ReadingEngine, IntervalOfFourUncompressedIsFourLinesWithTheCommentsOnTheLast) {
    Night n(false, "10");
    OpenNewFile(n, "night");
    AnswerHeader(n, "");
    AnswerSlowMode(n, "BD+28 4211", "", "4");
    ThenRate(n, "1,000", 2000);
    ThenRate(n, "2,000", 3000);
    ThenRate(n, "3,000", 4000);
    std::size_t linesAtComments = 0;
    n.script().When("Enter comments for observation: ").Do([&](platform::Platform&) {
        linesAtComments = Lines(n.S.ReadFile("NIGHT.RAW")).size();
    });
    n.script().Type("seeing 2 arcsec, thin cirrus\r");
    n.Run([&] {
        korvelin::OpenDataFile(n.K);
        StartTheClock(n);
        korvelin::RunReadings(n.K);
    });
    std::vector<std::string> lines = Lines(n.S.ReadFile("NIGHT.RAW"));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(linesAtComments, 7u);   // readings 1 to 3 went out at once
    const std::string tail = "      0      0      0   1 10   ";
    EXPECT_EQ(lines[4], " 01-15-2026 22:00:02 A    BD+28 4211 U   1000" + tail + PadRight("", 20));
    EXPECT_EQ(lines[5], " 01-15-2026 22:00:04 A    BD+28 4211 U   2000" + tail + PadRight("", 20));
    EXPECT_EQ(lines[6], " 01-15-2026 22:00:06 A    BD+28 4211 U   3000" + tail + PadRight("", 20));
    EXPECT_EQ(lines[7], " 01-15-2026 22:00:08 A    BD+28 4211 U   4000" + tail + "seeing 2 arcsec, thi");
}

// More pulses in a gate than the counter holds (about 120,000 through U in
// a second): the reading is marked in the Count Status log and in the file,
// the next count of the interval is written as it is, and the interval ends
// with the overflow message.
TEST(ReadingEngine, AnOverflowedReadingIsMarkedNeverWrappedAndTold) {
    Night n;
    n.SetRate(1, 120000);
    OpenNewFile(n, "night");
    AnswerHeader(n, "y");
    AnswerSlowMode(n, "VEGA", "a", "2");
    ThenRate(n, ">65,535", 2000);
    n.script().When("Enter comments for observation: ").Type("bright\r");
    n.Run([&] {
        korvelin::OpenDataFile(n.K);
        StartTheClock(n);
        korvelin::RunReadings(n.K);
    });
    std::vector<std::string> lines = Lines(n.S.ReadFile("NIGHT.RAW"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4], " 01-15-2026 22:00:02 A    VEGA       U >65535   2000      0      0   1 1    " +
                            PadRight("bright", 20));
    EXPECT_NE(LogLine(n, 2).find("    >65,535   "), std::string::npos) << LogLine(n, 2);
    EXPECT_NE(LogLine(n, 1).find("      2,000   "), std::string::npos) << LogLine(n, 1);
    EXPECT_EQ(MessageLine(n), " Counter overflow: 65,536 pulses or more. Lower the scale or integration time.");
}

// A file opened for appending owes no header; its readings keep the form
// the file's last SlowMode part gives them, and only a file without record
// lines is asked.
TEST(ReadingEngine, AppendedFileKeepsItsOwnForm) {
    const std::string header =
        " FILENAME=NIGHT.RAW              RAW OUTPUT DATA FILE FROM \"PMX3\"\r\n"
        " MO-DY-YEAR    UT    CAT  OBJECT     F  ----------COUNTS---------- INT SCLE COMMENTS\r\n";
    const std::string packed = " 01-14-2026 22:00:02 M    M13        U   1000    990      0      0   1 1\r\n";
    const std::string single = " 01-14-2026 22:00:02 M    M13        U   1000      0      0      0   1 1\r\n";
    struct Case {
        std::string Before;     // the file as it was
        std::string Asked;      // the compression answer; empty: not asked
        bool Packs;
    };
    const std::vector<Case> cases = {
        {header + single + packed, "", true},
        {header + packed + header + single + single, "", false},   // the last part tells
        {"an earlier night\r\n", "y", true},
        {"an earlier night\r\n", "n", false},
    };
    for (const Case& c : cases) {
        Night n;
        n.S.WriteFile("NIGHT.RAW", c.Before);
        OpenNewFile(n, "night");
        n.script().When("File NIGHT.RAW exists.  [A]ppend / [r]eplace?  ").Enter();
        if (!c.Asked.empty()) n.script().When("Use data file compression [y/N]? ").Type(c.Asked + "\r");
        AnswerSlowMode(n, "M13", "m", "2");
        n.script().When("Enter comments for observation: ").Enter();
        n.Run([&] {
            korvelin::OpenDataFile(n.K);
            StartTheClock(n);
            korvelin::RunReadings(n.K);
        });
        std::vector<std::string> lines = Lines(n.S.ReadFile("NIGHT.RAW").substr(c.Before.size()));
        ASSERT_EQ(lines.size(), c.Packs ? 1u : 2u) << c.Before;
        EXPECT_EQ(lines[0].substr(38, 14), c.Packs ? "   1000   1000" : "   1000      0") << c.Before;
        EXPECT_FALSE(n.S.screen().Contains("Use data file compression") && c.Asked.empty());
    }
}

TEST(ReadingEngine, FilterCodes) {
    struct Case {
        std::string Name;
        std::string Code;
    };
    const std::vector<Case> cases = {
        {"Dark", " d"}, {"V", " V"}, {"Hb", "Hb"}, {"Clear", "Cl"}, {"Darkness", "Da"}, {"", "  "},
    };
    platform::testing::Scenario s;
    korvelin::Korvelin k(s.Io);
    k.Instrument.Board.IntegrationMs = 4000;
    for (const Case& c : cases) {
        k.State.FilterName = PadRight(c.Name, 12);
        k.State.ReadingsTaken = 2;
        korvelin::BeginInterval(k, "HD 1234", "S");
        EXPECT_EQ(k.Record.Filter, c.Code) << c.Name;
        EXPECT_EQ(k.Record.Object, "HD 1234   ");
        EXPECT_EQ(k.Record.Catalog, "S");
        EXPECT_EQ(k.Record.IntegrationMs, 4000);
        EXPECT_EQ(k.State.ReadingsTaken, 0);
    }
}

// A data file is open, but a trial reading is only shown.
TEST(ReadingEngine, TrialReadOfATenCharacterObject) {
    Night n;
    OpenNewFile(n, "trial");
    n.Run([&] {
        korvelin::OpenDataFile(n.K);
        korvelin::ShowObject(n.K, "ABCDEFGHIJ");
        korvelin::TestRead(n.K);
    });
    EXPECT_NE(LogLine(n, 1).find(" A    *ABCDEFGHI  U"), std::string::npos) << LogLine(n, 1);
    EXPECT_NE(LogLine(n, 1).find("1,000"), std::string::npos) << LogLine(n, 1);
    EXPECT_EQ(MessageLine(n), " Test Read complete.");
    EXPECT_EQ(n.K.State.TrialFlag, 0);
    EXPECT_EQ(n.S.ReadFile("TRIAL.RAW"), "");
}

TEST(ReadingEngine, EscapeDuringTheSecondOfFourWithNoFile) {
    Night n;
    AnswerSlowMode(n, "", "", "");
    // The log header appears with the first reading; ESC then falls into the
    // second integration.
    n.script().When(" DATE      TIME").Escape();
    n.Run([&] {
        korvelin::ShowInterval(n.K, 4);
        korvelin::RunReadings(n.K);
    });
    EXPECT_EQ(n.Board->GatesEnded(), 2u);   // no third integration
    EXPECT_NE(LogLine(n, 1), "");           // the second reading is shown
    EXPECT_NE(LogLine(n, 2), "");
    EXPECT_EQ(LogLine(n, 3), "");
    EXPECT_EQ(MessageLine(n), " Interval Reading Aborted.");
    EXPECT_EQ(n.K.State.ReadingsTaken, 1);
    EXPECT_EQ(n.K.State.AbortRequest, 0);
}

TEST(ReadingEngine, IntervalWithNoFileIsShownOnly) {
    Night n;
    AnswerSlowMode(n, "ALTAIR", "x", "");
    n.Run([&] {
        korvelin::ShowInterval(n.K, 2);
        korvelin::RunReadings(n.K);
    });
    EXPECT_EQ(n.Board->GatesEnded(), 2u);
    EXPECT_NE(LogLine(n, 1).find("     ALTAIR      U"), std::string::npos) << LogLine(n, 1);
    EXPECT_NE(LogLine(n, 2).find("     ALTAIR      U"), std::string::npos) << LogLine(n, 2);
    EXPECT_EQ(n.K.State.CatalogLetter, " ");   // x is no catalog
    EXPECT_EQ(MessageLine(n), " Interval Readings Complete.");
}

TEST(ReadingEngine, SkyWithNoFile) {
    Night n;
    // The SKYNEXT reading is in the log while the SKYLAST one is taken.
    n.script().When("Running SKY read.  Press ESC to abort...");
    n.script().When("SKYNEXT     U");
    n.script().When("Running SKY read.  Press ESC to abort...");
    std::string objectShown, skyTypeShown;
    n.Run([&] {
        korvelin::SkyCommand(n.K, 2);
        objectShown = n.S.screen().RowText(20).substr(39, 10);
        skyTypeShown = n.S.screen().RowText(23).substr(39, 7);
        korvelin::SkyCommand(n.K, 3);
    });
    EXPECT_EQ(objectShown, "SKYNEXT   ");
    EXPECT_EQ(skyTypeShown, "SKYNEXT");
    EXPECT_NE(LogLine(n, 2).find("SKYNEXT"), std::string::npos) << LogLine(n, 2);
    EXPECT_NE(LogLine(n, 1).find("SKYLAST"), std::string::npos) << LogLine(n, 1);
    EXPECT_EQ(n.K.State.ObjectName, "SKYLAST   ");
    EXPECT_EQ(n.K.State.CatalogLetter, " ");
    EXPECT_EQ(n.K.State.SkyType, 3);
    EXPECT_EQ(n.K.State.SkyPending, 0);
    EXPECT_EQ(n.Board->GatesEnded(), 2u);
}

// Through the Dark slide, whose code is " d", with the interval in force.
TEST(ReadingEngine, SkyWithAFile) {
    Night n;
    OpenNewFile(n, "sky");
    AnswerHeader(n, "n");
    n.script().When("Running SKYLAST read.  Press ESC to abort...");
    n.script().When("Enter comments for observation: ").Type("moonrise\r");
    n.Run([&] {
        korvelin::MoveFilter(n.K.Instrument, 7);
        korvelin::ShowInterval(n.K, 2);
        korvelin::OpenDataFile(n.K);
        StartTheClock(n);
        korvelin::SkyCommand(n.K, 3);
    });
    std::vector<std::string> lines = Lines(n.S.ReadFile("SKY.RAW"));
    ASSERT_EQ(lines.size(), 6u);
    const std::string tail = "      0      0      0   1 1    ";
    EXPECT_EQ(lines[4], " 01-15-2026 22:00:02      SKYLAST    d   7000" + tail + PadRight("", 20));
    EXPECT_EQ(lines[5], " 01-15-2026 22:00:04      SKYLAST    d   7000" + tail + PadRight("moonrise", 20));
    EXPECT_EQ(n.K.State.SkyPending, 0);
}

// A photometer that never gives a pulse: the sequence ends by itself after
// ten empty gates, and nothing is recorded.
TEST(ReadingEngine, NoCountsEndTheInterval) {
    Night n;
    OpenNewFile(n, "dead");
    AnswerHeader(n, "y");
    AnswerSlowMode(n, "VEGA", "a", "2");
    n.Run([&] {
        n.SetRate(1, 0);
        korvelin::OpenDataFile(n.K);
        korvelin::RunReadings(n.K);
    });
    EXPECT_EQ(n.Board->GatesEnded(), 10u);
    EXPECT_EQ(MessageLine(n), " No counts from the photometer. Interval Reading Aborted.");
    EXPECT_EQ(Lines(n.S.ReadFile("DEAD.RAW")).size(), 4u);   // the header only
    EXPECT_EQ(LogLine(n, 1), "");
}

TEST(ReadingEngine, EscapeAfterAnEmptyGate) {
    Night n;
    AnswerSlowMode(n, "", "", "");
    n.script().When("Running SlowMode.  Press ESC to abort...").Idle(5.0).Escape();
    n.Run([&] {
        n.SetRate(1, 0);
        korvelin::ShowInterval(n.K, 4);
        korvelin::RunReadings(n.K);
    });
    EXPECT_EQ(MessageLine(n), " Interval Reading Aborted.");
    EXPECT_GE(n.Board->GatesEnded(), 2u);
    EXPECT_LE(n.Board->GatesEnded(), 4u);
    EXPECT_EQ(n.K.State.AbortRequest, 0);
}

// The OList run looks a filter up among the first six names only.
TEST(ReadingEngine, SelectFilterByName) {
    Night n;
    std::vector<bool> found;
    std::vector<int> positions;
    n.Run([&] {
        for (const char* name : {"V", "a", "H", "I"}) {
            found.push_back(korvelin::SelectFilterByName(n.K, name));
            positions.push_back(n.Board->WheelPosition());
        }
    });
    EXPECT_EQ(found, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(positions, (std::vector<int>{3, 6, 6, 5}));
}

}  // namespace

// A reading is stamped with its gate's end, whatever held the program after
// the gate: here a stop of a minute in the middle of the gate, just before
// midnight, so the program sees the count on the next day.
TEST(ReadingEngine, StampIsTheGateEndAfterAStopAcrossMidnight) {
    Night n;
    OpenNewFile(n, "night");
    AnswerHeader(n, "n");
    AnswerSlowMode(n, "VEGA", "a", "1");
    n.script().When("Running SlowMode").Idle(1.5).Do([](platform::Platform& io) { io.Clock.Advance(60); });
    n.script().When("Enter comments for observation: ").Enter();
    n.Run([&] {
        korvelin::OpenDataFile(n.K);
        n.S.Clock.Set(2026, 1, 15, 86400.0 - 10);
        korvelin::RunReadings(n.K);
    });
    std::vector<std::string> lines = Lines(n.S.ReadFile("NIGHT.RAW"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4].substr(0, 20), " 01-15-2026 23:59:52");
}
