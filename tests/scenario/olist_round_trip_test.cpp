// A list written by MARQUEL is opened and run by KORVELIN: the two programs
// meet only in the OList file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/startup.h"
#include "korvelin/files/olist_file.h"
#include "marquel/marquel.h"
#include "sim/simboard_config.h"
#include "sim/simulated_board.h"
#include "platform/testing/scenario.h"
#include "tests/korvelin/tui/message_window.h"

namespace {

using platform::testing::Lines;
using platform::testing::Scenario;

// MARQUEL: one ordinary block (VEGA through U and B) and one differential
// block (variable and comparison star through V, both in COMP.CAT), saved
// under a lower-case name.
std::string WriteListWithMarquel() {
    // The answers must come in the order MARQUEL asks. "stop" ends a block and leads back to the
    // filter question, while "end" finishes the list. VEGA through U and B gives two entries, and
    // the variable and the comparison through V give one each. The check star is named but never
    // picked at "Next Object", so it has no entry.
    Scenario m;
    m.WriteFile("MARQUEL.CFG", "* filter system\r\nJOHNSON\r\n");
    auto& k = m.script();
    k.When("Press any key to continue").Type(" ").When("OList File Name:  ").Type("night1\r");
    k.When("Filter sequence to use:  ").Type("ub\r").When("Is this okay? <[Y]/N>").Type("y");
    k.When("differential photometry block <[Y]/N>?  ").Type("n\r");
    k.When("Next Object:>  ").Type("vega\r").When("Catalog:  ").Type("a\r");
    k.When("Next Object:>  ").Type("stop\r");
    k.When("Filter sequence to use:  ").Type("v\r").When("Is this okay? <[Y]/N>").Type("y");
    k.When("differential photometry block <[Y]/N>?  ").Type("y\r");
    k.When("both in COMP.CAT <[Y]/N>?  ").Type("y\r");
    k.When("Variable star:  ").Type("RR Lyr\r").When("Comparison star:  ").Type("HD 1234\r");
    k.When("Check star:  ").Type("HD 99\r");
    k.When("Next Object:>  ").Type("v\r").When("Next Object:>  ").Type("c\r");
    k.When("Next Object:>  ").Type("end\r");
    EXPECT_EQ(m.Run(marquel::Run), 0);
    EXPECT_EQ(m.Failure, "");
    return m.ReadFile("NIGHT1.OLS");
}

// Lays out a data file line as KORVELIN should write it, with the time masked by eight # signs in
// columns 12 to 19. The catalogue letter falls in column 21, the object in 26 to 35 and the filter
// in 37, counted from 0. The object is padded to ten characters but not cut, so a longer name
// would shift the columns after it. Just the first of the four counts is filled, as each object is
// read once.
std::string Record(char catalog, const std::string& object, char filter, int count, const std::string& comments) {
    char text[200];
    std::snprintf(text, sizeof text, " 01-15-2026 ######## %c    %-10s %c%7d%7d%7d%7d   1 1    %-20s", catalog,
                  object.c_str(), filter, count, 0, 0, 0, comments.c_str());
    return text;
}

TEST(OListRoundTrip, KorvelinRunsTheListMarquelWrote) {
    std::string list = WriteListWithMarquel();
    ASSERT_EQ(Lines(list).size(), 6u);   // two title lines, four entries
    // The list keeps the name as typed, "RR Lyr", whereas the data file has it in capitals. The
    // object starts at column 3 in a field of ten, and the filter is the 17th character.
    EXPECT_EQ(Lines(list)[4], " V RR Lyr       V");

    Scenario s;
    s.WriteFile("night1.ols", list);   // copied by hand in another letter case
    s.WriteFile("DPARMS.CFG", "Standard\r\n0\r\nUT\r\n&H300\r\n1\r\n10\r\nManual\r\n");
    s.WriteFile("FILTERS.CFG", "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nDark,1\r\nND,1\r\nHa,1\r\nBlank,1\r\n");
    // With noise and dark counts off, the three rates tell the filters apart: U, B and V stand
    // first, second and third in FILTERS.CFG and should give 1000, 2000 and 3000 counts. A reading
    // through the wrong filter would show in its count.
    s.WriteFile("SIMBOARD.CFG", "NOISE = OFF\r\nDARK = 0\r\nRATE1 = 1000\r\nRATE2 = 2000\r\nRATE3 = 3000\r\n");
    sim::SimBoardConfig config;
    std::string error;
    ASSERT_TRUE(sim::ReadSimBoardConfig(s.Files, config, error)) << error;
    sim::SimulatedBoard board(s.Clock, config);
    s.Io.Ports = &board;

    auto& k = s.script();
    k.When("What is the current Scale setting? ").Type("1\r");
    k.When("Count Status").AltLetter('f').Type("o").When("Enter output file name:  ").Type("night\r");
    // The reader finds the list in any letter case: NIGHT1.OLS is night1.ols.
    k.When("File NIGHT.RAW opened.").AltLetter('f').Type("l").When("Enter OList name: ").Type("night1\r");
    k.When("OList NIGHT1.OLS opened.").AltLetter('r').Type("o");
    k.When("Observer name: ").Type("me\r").When("Telescope: ").Type("t\r").When("Conditions: ").Type("c\r");
    k.When("Use data file compression [y/N]? ").Type("n\r");
    // KORVELIN asks for a star's comment when the next star begins, so comments[1] belongs to the
    // first star, VEGA, and comments[3] is typed after the loop. The empty first element is never
    // typed.
    const char* comments[] = {"", "vega done", "rr done", "hd done"};
    // Three rounds serve four entries, because VEGA's U and B entries follow each other and share
    // one set of prompts.
    for (int object = 0; object < 3; ++object) {
        if (object > 0) k.When("Enter comments for observation: ").Type(std::string(comments[object]) + "\r");
        // Enter alone accepts the name and catalogue offered from the list; the expected records
        // below show that they came through.
        k.When("Enter Object name: ").Enter().When("Enter Catalog: ").Enter();
        k.When("Enter new interval (1-4): ").Type("1\r");
    }
    k.When("Enter comments for observation: ").Type(std::string(comments[3]) + "\r");
    k.When("OList Complete.").AltLetter('f').Type("x");
    korvelin::Korvelin korvelin(s.Io);
    EXPECT_EQ(s.Run([&](platform::Platform&) { korvelin::StartUp(korvelin); }), 0);
    EXPECT_EQ(s.Failure, "");

    std::vector<std::string> lines = Lines(s.ReadFile("NIGHT.RAW"));
    ASSERT_EQ(lines.size(), 8u);
    std::vector<std::string> records(lines.begin() + 4, lines.end());
    // Times depend on how long the script and the run take, so they are masked. The replacement is
    // as long as the time it covers, which keeps the later columns in place, and the date is still
    // compared.
    for (std::string& line : records) line.replace(12, 8, "########");
    // VEGA's comment appears on its last record, B, and the U record's comment field stays blank.
    std::vector<std::string> expected = {
        Record('A', "VEGA", 'U', 1000, ""),
        Record('A', "VEGA", 'B', 2000, "vega done"),
        Record('V', "RR LYR", 'V', 3000, "rr done"),
        Record('C', "HD 1234", 'V', 3000, "hd done"),
    };
    EXPECT_EQ(records, expected);
}

// Whatever the observer types for a list's name in MARQUEL, the same typing
// at File > OList finds it; MARQUEL says the name it saved under, and
// KORVELIN names the file it looked for when there is none.
TEST(OListRoundTrip, AListIsFoundByTheNameItWasSavedWith) {
    struct Case {
        const char* Typed;
        const char* Saved;
    };
    // Together the cases fix the naming rule: the file name goes to capitals, spaces are dropped,
    // .OLS is added unless it is there, and an empty answer becomes DEFAULT.OLS. A directory typed
    // before the name keeps its case, as in lists/DELCEP.OLS.
    const Case cases[] = {{"night1", "NIGHT1.OLS"},
                          {"my list.ols", "MYLIST.OLS"},
                          {"", "DEFAULT.OLS"},
                          {"Summer night 2", "SUMMERNIGHT2.OLS"},
                          {"lists/delcep", "lists/DELCEP.OLS"}};
    for (const Case& c : cases) {
        Scenario m;
        std::filesystem::create_directory(m.Dir() / "lists");
        m.WriteFile("MARQUEL.CFG", "STANDARD\r\n");
        auto& script = m.script();
        script.When("Press any key to continue").Type(" ").When("OList File Name:  ").Type(std::string(c.Typed) + "\r");
        script.When("Filter sequence to use:  ").Type("v\r").When("Is this okay? <[Y]/N>").Type("y");
        script.When("differential photometry block <[Y]/N>?  ").Type("n\r");
        script.When("Next Object:>  ").Type("s\r").When("Next Object:>  ").Type("end\r");
        EXPECT_EQ(m.Run(marquel::Run), 0) << c.Typed;
        EXPECT_EQ(m.Failure, "") << c.Typed;
        EXPECT_TRUE(m.screen().Contains("OList saved as " + std::string(c.Saved) + " (1 entry).")) << c.Typed;
        std::string list = m.ReadFile(c.Saved);
        // Two title lines and one entry, as the sequence has a single filter and one object is
        // given.
        ASSERT_EQ(Lines(list).size(), 3u) << c.Typed;

        // KORVELIN gets a scenario of its own, and the list is carried over under the name MARQUEL
        // reported. The lists directory has to be made here again for the last case.
        Scenario s;
        std::filesystem::create_directory(s.Dir() / "lists");
        s.WriteFile(c.Saved, list);
        s.script().When("Enter OList name: ").Type(std::string(c.Typed) + "\r");
        // The second OpenOList below takes this answer. No file of that name is written, so it
        // brings up the message for a missing list.
        s.script().When("Enter OList name: ").Type("nightx\r");
        s.Run([&](platform::Platform& io) {
            korvelin::Korvelin k(io);
            // OpenOList is called directly here, without StartUp, so the message window its
            // replies are read from has to be opened first.
            korvelin_test::OpenMessageWindow(k);
            korvelin::OpenOList(k);
            EXPECT_TRUE(io.Screen.Contains("OList " + std::string(c.Saved) + " opened.")) << c.Typed;
            korvelin::CloseOList(k);
            korvelin::OpenOList(k);
            EXPECT_TRUE(io.Screen.Contains("That OList does not exist! Looked for NIGHTX.OLS.")) << c.Typed;
        });
        EXPECT_EQ(s.Failure, "") << c.Typed;
    }
}

}  // namespace
