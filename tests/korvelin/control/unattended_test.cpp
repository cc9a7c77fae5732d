// Unattended nights: OList runs that ask nothing, go on after a restart and
// halt when asked from outside. Whole program runs on the virtual clock and
// the simulated board with the noise off, so every count is known.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/startup.h"
#include "sim/simboard_config.h"
#include "sim/simulated_board.h"
#include "platform/keyboard.h"
#include "formats/olist_entry.h"
#include "platform/testing/scenario.h"
#include "tests/korvelin/control/observatory.h"

namespace {

using platform::testing::Lines;
using platform::testing::Scenario;


struct Entry {
    char Catalog;
    std::string Object;
    char Filter;
};

std::string OList(const std::vector<Entry>& entries) {
    std::string text = "FILE=night" + std::string(formats::OListTitleTail) + "\r\n" +
                       std::string(formats::OListColumnTitles) + "\r\n";
    for (const Entry& e : entries) text += formats::OListEntryLine(e.Catalog, e.Object, e.Filter) + "\r\n";
    return text;
}

// The entries of an OList file, as its lines give them.
std::vector<Entry> EntriesOf(const std::string& olist) {
    std::vector<Entry> entries;
    std::vector<std::string> lines = Lines(olist);
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::string object = line.substr(3, 10);
        object.erase(object.find_last_not_of(' ') + 1);
        entries.push_back({line[1], object, line[16]});
    }
    return entries;
}

// A record line from its catalog to its end (the date and time cut off).
std::string RecordTail(char catalog, const std::string& object, const std::string& filter, std::vector<int> counts) {
    char text[120];
    std::snprintf(text, sizeof text, "%c    %-10s%2s%7d%7d%7d%7d   1 1    %-20s", catalog, object.c_str(),
                  filter.c_str(), counts[0], counts[1], counts[2], counts[3], "");
    return text;
}

// The record lines of entries taken with this many readings on a line:
// the board gives 1000, 2000 and 3000 counts a second through U, B and V.
std::vector<std::string> Expected(const std::vector<Entry>& entries, int readingsOnALine) {
    std::vector<std::string> lines;
    for (const Entry& e : entries) {
        int count = e.Filter == 'U' ? 1000 : e.Filter == 'B' ? 2000 : 3000;
        lines.push_back(RecordTail(e.Catalog, e.Object, std::string(" ") + e.Filter,
                                   {count, readingsOnALine > 1 ? count : 0, 0, 0}));
    }
    return lines;
}

// One observing directory and its simulated board, for one or more starts
// of the program.
struct Observatory : observatory::ObservingDirectory {
    Observatory() {
        // The differential list that comes with the observing directory:
        // comparison, variable and check star in turn through B and V, with
        // sky readings.
        S.CopyFromSource("site/DELCEP.OLS", "NIGHT.OLS");
        Differential = EntriesOf(S.ReadFile("NIGHT.OLS"));
    }

    platform::testing::ScriptedConsole& script() { return S.script(); }
    void Scale() { script().When("What is the current Scale setting? ").Type("1\r"); }
    void ToggleUnattended() { script().When("Count Status").AltLetter('s').Type("u"); }
    // File > Open, then File > OList; answer is given when the data file exists.
    void OpenFiles(const std::string& exists = "") {
        script().When("Count Status").AltLetter('f').Type("o").When("Enter output file name:  ").Type("data\r");
        if (!exists.empty()) script().When("File DATA.RAW exists.").Type(exists);
        script().When("File DATA.RAW opened.").AltLetter('f').Type("l").When("Enter OList name: ").Type("night\r");
    }
    void RunOList() { script().AltLetter('r').Type("o"); }
    void Header(const std::string& compression) {
        script().When("Observer name: ").Type("me\r").When("Telescope: ").Type("t\r");
        script().When("Conditions: ").Type("c\r").When("Use data file compression [y/N]? ").Type(compression + "\r");
    }
    void Exit() { script().AltLetter('f').Type("x"); }
    // One start of the program, with a context of its own as after a restart.
    int Start() {
        korvelin::Korvelin k(S.Io);
        return S.Run([&](platform::Platform&) { korvelin::StartUp(k); });
    }
    // The record lines of the data file, each from its catalog on; the "@"
    // and backspace that an append leaves in front of its first line are
    // looked at separately.
    std::vector<std::string> Records() {
        std::vector<std::string> lines = Lines(S.ReadFile("DATA.RAW"));
        if (lines.size() >= 4) lines.erase(lines.begin(), lines.begin() + 4);
        for (std::string& line : lines) {
            if (line.starts_with("@\b")) line.erase(0, 2);
            line = line.size() > 21 ? line.substr(21) : line;
        }
        return lines;
    }
    // The run of the first start ends abruptly once the data file holds
    // this many record lines, as it would in a power cut: no orderly exit.
    void KillAfter(std::size_t records) {
        script().Until([this, records](platform::Platform&) { return Records().size() >= records; },
                       std::to_string(records) + " record lines in DATA.RAW");
        script().Do([](platform::Platform& io) { io.End(137); });
    }

    std::vector<Entry> Differential;
};

class Unattended : public ::testing::Test, protected Observatory {};

TEST_F(Unattended, ADifferentialListRunsToItsEndWithoutAQuestion) {
    Scale();
    ToggleUnattended();
    // The interval comes from the last one set.
    script().When("UNATTENDED OLIST").AltLetter('p').Type("n").When("Enter new interval (1-4): [1]  ").Type("2\r");
    OpenFiles();
    RunOList();
    Header("y");
    // From here to the list's end the script types nothing: one question
    // anywhere in the run would wait for ever and leave the script stuck.
    script().When("OList Complete.");
    Exit();
    EXPECT_EQ(Start(), 0) << S.Failure;
    EXPECT_EQ(Board->GatesEnded(), 2 * Differential.size());
    EXPECT_EQ(Records(), Expected(Differential, 2));
    EXPECT_FALSE(S.Exists("DATA.RAW.JNL"));
}

TEST_F(Unattended, AutoObjectAndAutoSkyStillDecideThePauses) {
    // AutoObject off, AutoSky on: a key before the first entry and after a
    // star, none after a sky entry, and still no question.
    S.WriteFile("NIGHT.OLS", OList({{'A', "VEGA", 'U'}, {' ', "SKY", 'U'}, {'A', "VEGA", 'B'}}));
    Scale();
    ToggleUnattended();
    const std::string up = platform::ExtendedKey(platform::Scan::Up);
    script().When("UNATTENDED OLIST").AltLetter('r').Key(up).Key(up).Enter().When("OFF");
    OpenFiles();
    RunOList();
    Header("n");
    script().When("Press any key to continue...").Do([&](platform::Platform&) { EXPECT_EQ(Board->GatesEnded(), 0u); });
    script().Type(" ").Until([&](platform::Platform&) { return Board->GatesEnded() == 1; }, "the first gate");
    script().When("Press any key to continue...").Do([&](platform::Platform&) { EXPECT_EQ(Board->GatesEnded(), 1u); });
    script().Type(" ").When("OList Complete.");
    Exit();
    EXPECT_EQ(Start(), 0) << S.Failure;
    EXPECT_EQ(Records(), (std::vector<std::string>{RecordTail('A', "VEGA", " U", {1000, 0, 0, 0}),
                                                   RecordTail(' ', "SKY", " U", {1000, 0, 0, 0}),
                                                   RecordTail('A', "VEGA", " B", {2000, 0, 0, 0})}));
}

TEST_F(Unattended, TheSwitchIsTickedAndMarkedUntilTurnedOffThroughAFullRedraw) {
    const std::string ticked = "\x07Unattended OList";
    Scale();
    script().When("Count Status").Do([&](platform::Platform&) {
        EXPECT_FALSE(S.screen().Contains("UNATTENDED OLIST"));
    });
    ToggleUnattended();
    script().When("UNATTENDED OLIST").AltLetter('s').When(ticked).Escape().Idle(1);
    // Night mode draws the whole screen again, menu table included.
    script().AltLetter('s').Type("t").Idle(1).AltLetter('s').When(ticked).Escape().Idle(1);
    script().When("UNATTENDED OLIST").AltLetter('s').Type("u").Idle(1).Do([&](platform::Platform&) {
        EXPECT_FALSE(S.screen().Contains("UNATTENDED OLIST"));
    });
    script().AltLetter('s').When(" Unattended OList").Do([&](platform::Platform&) {
        EXPECT_FALSE(S.screen().Contains(ticked));
    });
    script().Escape().Idle(1);
    Exit();
    EXPECT_EQ(Start(), 0) << S.Failure;
}

TEST_F(Unattended, AHaltAskedFromOutsideEndsTheRunAfterTheEntryInProgress) {
    S.WriteFile("NIGHT.OLS", OList({{'A', "VEGA", 'U'}, {'A', "VEGA", 'B'}, {'A', "VEGA", 'V'}, {'A', "DENEB", 'U'}}));
    Scale();
    ToggleUnattended();
    OpenFiles();
    RunOList();
    Header("n");
    // What SIGUSR1 raises, while the second entry is being taken.
    script().When("1,000").Do([](platform::Platform& io) { io.Keyboard.RequestHalt(); });
    script().When("OList Halted.  Data was retained.").Do([&](platform::Platform&) {
        EXPECT_EQ(Board->GatesEnded(), 2u);
        EXPECT_EQ(Records().size(), 2u);
        EXPECT_TRUE(S.Exists("DATA.RAW.JNL"));
    });
    // The halted list goes on with its third entry; outside a run the
    // request does nothing.
    RunOList();
    script().When("OList Complete.").Do([](platform::Platform& io) { io.Keyboard.RequestHalt(); });
    Exit();
    EXPECT_EQ(Start(), 0) << S.Failure;
    EXPECT_EQ(Records(), (std::vector<std::string>{RecordTail('A', "VEGA", " U", {1000, 0, 0, 0}),
                                                   RecordTail('A', "VEGA", " B", {2000, 0, 0, 0}),
                                                   RecordTail('A', "VEGA", " V", {3000, 0, 0, 0}),
                                                   RecordTail('A', "DENEB", " U", {1000, 0, 0, 0})}));
    EXPECT_FALSE(S.Exists("DATA.RAW.JNL"));
}

TEST_F(Unattended, AfterARestartTheListGoesOnWhereItStopped) {
    Scale();
    ToggleUnattended();
    OpenFiles();
    RunOList();
    Header("n");
    KillAfter(4);
    // The next start, with the switch set again (it is off at every start).
    Scale();
    ToggleUnattended();
    OpenFiles("\r");
    script().When("Resume at entry 5 of " + std::to_string(Differential.size()) + "? <[Y]/N>").Enter().When("OList NIGHT.OLS opened at entry 5.");
    RunOList();
    script().When("OList Complete.");
    Exit();
    EXPECT_EQ(Start(), 137) << S.Failure;
    EXPECT_EQ(Start(), 0) << S.Failure;
    EXPECT_EQ(Records(), Expected(Differential, 1));
    // The appended part begins right after the old contents, as a whole record.
    std::vector<std::string> lines = Lines(S.ReadFile("DATA.RAW"));
    ASSERT_EQ(lines.size(), 4 + Differential.size());
    EXPECT_TRUE(lines[4 + 4].starts_with(" 01-15-2026 ")) << lines[8];
    EXPECT_FALSE(S.Exists("DATA.RAW.JNL"));
}

// A journal that does not fit the list or the data file now opened is never
// trusted: one line says why, and the list starts from its first entry.
TEST(UnattendedJournal, OnlyAMatchingJournalOffersToResume) {
    struct Case {
        const char* Name;
        std::function<void(Observatory&)> Between;   // done to the files between the two starts
        std::string Exists;                          // the answer to "exists.  [A]ppend / [r]eplace?"
        std::string Shown;                           // what opening the list shows
        std::string Answer;                          // typed to it, if it asks
        bool Header;                                 // the new start writes a header (its questions asked)
        std::size_t Lines;                           // lines of DATA.RAW at the end: header and records
    };
    const std::string ignored = "OList NIGHT.OLS has changed since its journal: journal ignored.";
    const std::size_t n = Observatory().Differential.size();
    const std::vector<Case> cases = {
        {"answered N", nullptr, "\r", "Resume at entry 5 of " + std::to_string(n) + "? <[Y]/N>", "n\r", false, 4 + 4 + n},
        {"list edited",
         [](Observatory& o) {
             std::vector<Entry> longer = o.Differential;
             longer.push_back({'A', "COMP", 'B'});
             o.S.WriteFile("NIGHT.OLS", OList(longer));
         },
         "\r", ignored, "", false, 4 + 4 + n + 1},
        {"data file replaced", nullptr, "r\r", "Data file DATA.RAW does not hold its journal's lines: journal ignored.",
         "", true, 4 + n},
        // An empty file appended to is given its header, as a new one is.
        {"data file emptied", [](Observatory& o) { o.S.WriteFile("DATA.RAW", ""); }, "\r",
         "Data file DATA.RAW does not hold its journal's lines: journal ignored.", "", true, 4 + n},
        {"journal garbled", [](Observatory& o) { o.S.WriteFile("DATA.RAW.JNL", "ENTRY=four\r\n"); }, "\r",
         "Journal DATA.RAW.JNL cannot be read: ignored.", "", false, 4 + 4 + n},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Observatory o;
        o.Scale();
        o.ToggleUnattended();
        o.OpenFiles();
        o.RunOList();
        o.Header("n");
        o.KillAfter(4);
        if (c.Between) o.script().Do([&](platform::Platform&) { c.Between(o); });
        o.Scale();
        o.ToggleUnattended();
        o.OpenFiles(c.Exists);
        o.script().When(c.Shown);
        if (!c.Answer.empty()) o.script().Type(c.Answer);
        o.RunOList();
        if (c.Header) o.Header("n");
        o.script().When("OList Complete.");
        o.Exit();
        EXPECT_EQ(o.Start(), 137) << o.S.Failure;
        EXPECT_EQ(o.Start(), 0) << o.S.Failure;
        EXPECT_EQ(Lines(o.S.ReadFile("DATA.RAW")).size(), c.Lines);
        EXPECT_FALSE(o.S.Exists("DATA.RAW.JNL"));
    }
}

TEST_F(Unattended, AJournalThatCannotBeWrittenIsSaidAndTheRunGoesOn) {
    std::filesystem::create_directory(S.Dir() / "DATA.RAW.JNL");
    Scale();
    ToggleUnattended();
    OpenFiles();
    RunOList();
    Header("n");
    script().When("Journal DATA.RAW.JNL cannot be written: a restart begins the list again.");
    script().When("OList Complete.");
    Exit();
    EXPECT_EQ(Start(), 0) << S.Failure;
    EXPECT_EQ(Records(), Expected(Differential, 1));
}

}  // namespace
