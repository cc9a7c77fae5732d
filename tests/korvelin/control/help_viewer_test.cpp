// The help viewer and its file, on a small help file built by the compiler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/help_viewer.h"
#include "korvelin/control/startup.h"
#include "korvelin/helpfile/help_file.h"
#include "sim/simulated_board.h"
#include "platform/testing/scenario.h"
#include "formats/text.h"

namespace {

using korvelin::CompileHelp;
using korvelin::Korvelin;
using platform::testing::Scenario;

// Three topics, so the pages begin at record 4; the third topic's page ends
// with the end marker in its fifth record.
std::string FixtureSource() {
    std::string source = "Intro with a @B>bright< word\n";
    source += "TOPIC >One<\n";
    for (int i = 1; i <= 13; ++i) source += "one-" + std::to_string(i) + "\n";
    source += "TOPIC >Two<\n";
    for (int i = 1; i <= 13; ++i) source += "two-" + std::to_string(i) + "\n";
    source += "TOPIC >Three<\n";
    for (int i = 1; i <= 4; ++i) source += "three-" + std::to_string(i) + "\n";
    return source;
}

// Row of the help window's n-th page line.
int Row(int line) { return 2 + line; }

std::string RowText(Scenario& s, int line) { return s.screen().RowText(Row(line)); }

TEST(HelpCompiler, LaysOutTopicsPagesAndMarkers) {
    auto help = CompileHelp(FixtureSource());
    ASSERT_EQ(help.Error, "");
    EXPECT_EQ(help.Records[0], "1.14 >One<");  // page 2 is record 17 = 14 + 4 - 1
    EXPECT_EQ(help.Records[3].rfind("@T>", 0), 0u);
    EXPECT_EQ(help.Records[16].rfind("one-1 ", 0), 0u);
    EXPECT_EQ(help.Records.back(), "@EO");
    EXPECT_EQ(help.Records.size(), 47u);
    // Page lines are padded so a page covers the one before it.
    EXPECT_EQ(help.Records[16].size(), static_cast<std::size_t>(korvelin::HelpLineWidth));
    std::string bytes = korvelin::HelpFileBytes(help.Records);
    EXPECT_EQ(bytes.size(), 47u * korvelin::HelpRecordLength);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 10u);  // "1.14 >One<"
    EXPECT_EQ(bytes[1], 0);
}

TEST(HelpCompiler, Refusals) {
    EXPECT_NE(CompileHelp(std::string(122, 'x') + "\n").Error, "");
    EXPECT_NE(CompileHelp("TOPIC >No end\n").Error, "");
    EXPECT_NE(CompileHelp("TOPIC >" + std::string(27, 't') + "<\n").Error, "");
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "TOPIC >T" + std::to_string(i) + "<\n";
    EXPECT_NE(CompileHelp(ten).Error, "");
    // 121 bytes at most, of which 76 show; the bright markers take no room,
    // and a remark may be longer.
    const std::string topic = "TOPIC >T<\n## a remark may be longer: " + std::string(90, '#') + "\n";
    std::string marked;
    for (int i = 0; i < 20; ++i) marked += "@B>ab<";
    EXPECT_EQ(CompileHelp(topic + marked + "x\n").Error, "");
    EXPECT_EQ(CompileHelp(topic + std::string(76, 'x') + "\n").Error, "");
    EXPECT_EQ(CompileHelp(topic + "@B>" + std::string(76, 'x') + "<\n").Error, "");
    EXPECT_EQ(CompileHelp(topic + "\n" + std::string(77, 'x') + "\n").Error,
              "line 4: a page line shows 77 characters; the help window shows 76");
    // The source is UTF-8: what code page 437 holds is converted and counts
    // one character; tabs move to every eighth column; the rest is refused
    // with its line. "@EO" alone would end the help early.
    auto page = [&](const std::string& line) {
        auto help = CompileHelp(topic + line + "\n");
        return help.Error.empty() ? formats::TrimRight(help.Records.at(help.Records.size() - 2)) : help.Error;
    };
    std::string ruled;
    for (int i = 0; i < 76; ++i) ruled += "\xE2\x94\x80";   // 76 box-drawing characters, 228 bytes
    EXPECT_EQ(page("20 \xC2\xB0" "C, caf\xC3\xA9 \xE2\x94\x80"), "20 \xF8" "C, caf\x82 \xC4");
    EXPECT_EQ(page(ruled), std::string(76, '\xC4'));
    EXPECT_EQ(page("a\tb\t\tc"), "a       b               c");
    EXPECT_EQ(page("@B>ab<\tc"), "@B>ab<      c");
    EXPECT_EQ(page("a \xE2\x80\x93 dash"),
              "line 3: \"\xE2\x80\x93\" (U+2013) is not in code page 437, which the help shows");
    EXPECT_EQ(page("latin-1 caf\xE9"), "line 3: byte 0xE9 is not UTF-8 text");
    EXPECT_EQ(page("bell\x07"), "line 3: a control character (code 7) cannot be shown");
    EXPECT_EQ(page("@EO"), "line 3: a line \"@EO\" would end the help here; the end is marked by itself");
    EXPECT_EQ(page("type @EO to end"), "type @EO to end");
    // A byte-order mark before the first line is no text of it.
    EXPECT_EQ(CompileHelp("\xEF\xBB\xBFTOPIC >T<\n").Error, "");
    // No topic: nothing to page through.
    for (const char* none : {"", "\r\r\r", "\n\n", "just a page line\n"})
        EXPECT_EQ(CompileHelp(none).Error, "no topic: a help source holds at least one line \"TOPIC >Title<\"");
}

class HelpViewer : public ::testing::Test {
protected:
    void SetUp() override {
        S.WriteFile("KORVELIN.HLP", korvelin::HelpFileBytes(CompileHelp(FixtureSource()).Records));
        S.WriteFile("FILTERS.CFG", "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nDark,1\r\nN,1\r\nH,1\r\nX,1\r\n");
    }
    int RunViewer() {
        return S.Run([&](platform::Platform&) { korvelin::HELPVIEW(K); });
    }
    Scenario S;
    Korvelin K{S.Io};
};

TEST_F(HelpViewer, PagesForwardBackAndTheEndMarker) {
    auto& script = S.script();
    script.When("Intro").Do([&](platform::Platform&) {
        EXPECT_EQ(RowText(S, 1).substr(2, 3), "@T>");
        EXPECT_EQ(RowText(S, 2).substr(1, 20), " Intro with a bright");
        // The bright word shows in the bright colour, without its markers.
        EXPECT_EQ(S.screen().Get(Row(2), 2 + 14).Attr & 0x0F, 15);
        EXPECT_EQ(S.screen().Get(Row(2), 2 + 7).Attr & 0x0F, 7);
    });
    script.Type("f").When(" one-1 ").Type("f").When(" two-1 ").Type("f").When(" three-1 ");
    script.Do([&](platform::Platform&) {
        EXPECT_NE(RowText(S, 4).find("three-4"), std::string::npos);
        for (int line = 5; line <= 13; ++line) EXPECT_EQ(RowText(S, line).substr(1, 77), std::string(77, ' '));
    });
    // Forward on the last page shows it again; back goes one page back.
    script.Type("f").Idle(1).Do([&](platform::Platform&) {
        EXPECT_NE(RowText(S, 1).find("three-1"), std::string::npos);
    });
    script.Type("b").When(" two-1 ").Type("b").When(" one-1 ");
    script.Type("b").When("Intro").Type("q");
    EXPECT_EQ(RunViewer(), 0) << S.Failure;
}

// Back shows the page before, line for line, from a middle page and from
// the last one; an "@EO" inside a line of text is text, not the end.
TEST_F(HelpViewer, BackShowsThePageBeforeFromEveryPage) {
    std::string source = "TOPIC >Long<\n";
    for (int i = 1; i <= 40; ++i) source += "line-" + std::to_string(i) + (i == 20 ? " type @EO to end\n" : "\n");
    S.WriteFile("KORVELIN.HLP", korvelin::HelpFileBytes(CompileHelp(source).Records));
    auto top = [&](const std::string& first) {
        return [&, first](platform::Platform&) { EXPECT_EQ(RowText(S, 1).substr(1, 1 + first.size()), " " + first); };
    };
    auto& script = S.script();
    // The heading has a page of its own; the topic's pages hold line-1 to
    // line-13, line-14 to line-26, line-27 to line-39 and line-40.
    script.When("@T>").Type("f").When("line-13 ").Do(top("line-1"));
    script.Type("f").When("line-26 ").Do(top("line-14")).Do([&](platform::Platform&) {
        EXPECT_TRUE(S.screen().Contains("line-20 type @EO to end"));
    });
    script.Type("f").When("line-39 ").Do(top("line-27"));
    // Back from a middle page.
    script.Type("b").When("line-26 ").Do(top("line-14"));
    script.Type("b").When("line-13 ").Do(top("line-1"));
    // Back from the last page, and from the page after it.
    script.Type("f").When("line-26 ").Type("f").When("line-39 ").Type("f").When("line-40 ").Do(top("line-40"));
    script.Type("b").When("line-39 ").Do(top("line-27"));
    script.Type("b").When("line-26 ").Do(top("line-14"));
    script.Type("b").When("line-13 ").Do(top("line-1"));
    script.Type("b").Idle(1).Do(top("@T>"));
    script.Type("q");
    EXPECT_EQ(RunViewer(), 0) << S.Failure;
}

TEST_F(HelpViewer, TopicListJumpsAndIgnoresOtherKeys) {
    auto& script = S.script();
    script.When("Intro").Type("t").When(" Help Topics ").Do([&](platform::Platform&) {
        EXPECT_TRUE(S.screen().Contains(" 1. One"));
        EXPECT_TRUE(S.screen().Contains(" 3. Three"));
    });
    script.Type("2").When(" two-1 ").Type("t").When(" Help Topics ").Type("x").When(" two-1 ");
    script.Escape();
    EXPECT_EQ(RunViewer(), 0) << S.Failure;
}

// The installed help file serves when the observing directory has none of
// its own; its own comes first.
TEST_F(HelpViewer, InstalledHelpFileAfterTheDirectorysOwn) {
    std::filesystem::create_directories(S.Dir() / "share");
    std::string installed = FixtureSource();
    installed.replace(0, 5, "Installed");
    std::ofstream(S.Dir() / "share" / "KORVELIN.HLP", std::ios::binary)
        << korvelin::HelpFileBytes(CompileHelp(installed).Records);
    K.SharedDirectories = {S.Dir() / "share"};

    S.script().When("Intro with").Do([&](platform::Platform&) { EXPECT_FALSE(S.screen().Contains("Installed")); });
    S.script().Type("q");
    EXPECT_EQ(RunViewer(), 0) << S.Failure;

    std::filesystem::remove(S.Dir() / "KORVELIN.HLP");
    S.script().When("Installed with").Type("f").When(" one-1 ").Type("q");
    EXPECT_EQ(RunViewer(), 0) << S.Failure;
}

// Every cell of a page line is written anew: lines that reach the window's
// last column, followed by a page of short lines and the end marker, leave
// nothing of themselves behind (a help file not padded by the compiler).
TEST_F(HelpViewer, PagingLeavesNothingOfThePageBefore) {
    std::vector<std::string> records = {"1.1 >Wide<", "@T> wide lines"};
    for (int i = 2; i <= 13; ++i) records.push_back(std::string(78, 'x'));
    records.push_back("short");
    records.push_back("@EO");
    S.WriteFile("KORVELIN.HLP", korvelin::HelpFileBytes(records));
    auto& script = S.script();
    script.When("wide lines").Type("f").When(" short").Do([&](platform::Platform&) {
        for (int line = 1; line <= 13; ++line) {
            EXPECT_EQ(RowText(S, line).substr(1, 78).find('x'), std::string::npos) << "line " << line;
        }
    });
    script.Type("q");
    EXPECT_EQ(RunViewer(), 0) << S.Failure;
}

}  // namespace

namespace {

// F1 inside a question: the help shows over it, a second F1 meanwhile opens
// no second viewer, and afterwards the question still waits with the text
// typed so far.
TEST(HelpKey, InsideAPromptKeepsTheTypedTextAndDoesNotNest) {
    Scenario s;
    s.WriteFile("KORVELIN.HLP", korvelin::HelpFileBytes(CompileHelp(FixtureSource()).Records));
    s.WriteFile("DPARMS.CFG", "Standard\r\n0\r\nUT\r\n&H300\r\n1\r\n10\r\nManual\r\n");
    s.WriteFile("FILTERS.CFG", "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nDark,1\r\nN,1\r\nH,1\r\nX,1\r\n");
    sim::SimulatedBoard board(s.Clock);
    s.Io.Ports = &board;
    Korvelin k{s.Io};
    auto& script = s.script();
    script.When("What is the current Scale setting? ").Type("1\r");
    script.When("Count Status").AltLetter('o').Type("o").When("Enter Object name: ").Type("AB").F(1);
    script.When("Help on KORVELIN.EXE").F(1).Idle(1).Type("q");
    script.When("Enter Object name: [Default   ] AB").Do([&](platform::Platform&) {
        EXPECT_FALSE(s.screen().Contains("Help on KORVELIN.EXE"));
    });
    script.Type("C\r").When("Object: ABC").AltLetter('f').Type("x");
    EXPECT_EQ(s.Run([&](platform::Platform&) { korvelin::StartUp(k); }), 0);
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(k.State.ObjectName, "ABC       ");
}

// F1 without a help file that can be shown: the message window says what is
// wrong and the program goes on, in the main loop and inside a question,
// which is back with the text typed so far at the next key.
TEST(HelpKey, WithoutAUsableHelpFileSaysWhyAndGoesOn) {
    struct Case {
        const char* File;   // nullptr: there is none
        std::string Contents;
        std::string Message;
    };
    const Case cases[] = {
        {nullptr, "", "No help: KORVELIN.HLP is not in the observing directory, nor installed."},
        {"KORVELIN.HLP", "", "No help: KORVELIN.HLP is empty."},
        {"korvelin.hlp", std::string(5 * korvelin::HelpRecordLength, '\0'),
         "No help: KORVELIN.HLP is damaged: no page record (@T>) in records 1 to 5."},
        {"KORVELIN.HLP", "\x01\x02 random bytes, not a help file",
         "No help: KORVELIN.HLP is damaged: its size is not whole 123-byte records."},
        {"KORVELIN.HLP/README", "", "No help: KORVELIN.HLP is a directory."},
    };
    for (const Case& c : cases) {
        Scenario s;
        if (c.File) s.WriteFile(c.File, c.Contents);
        s.WriteFile("DPARMS.CFG", "Standard\r\n0\r\nUT\r\n&H300\r\n1\r\n10\r\nManual\r\n");
        s.WriteFile("FILTERS.CFG", "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nDark,1\r\nN,1\r\nH,1\r\nX,1\r\n");
        sim::SimulatedBoard board(s.Clock);
        s.Io.Ports = &board;
        Korvelin k{s.Io};
        auto& script = s.script();
        script.When("What is the current Scale setting? ").Type("1\r");
        script.When("Count Status").F(1).When(c.Message);
        script.AltLetter('o').Type("o").When("Enter Object name: ").Type("AB").F(1).When(c.Message);
        script.Type("C").When("Enter Object name: [Default   ] ABC ").Type("\r");
        script.When("Object: ABC").AltLetter('f').Type("x");
        EXPECT_EQ(s.Run([&](platform::Platform&) { korvelin::StartUp(k); }), 0) << c.Message;
        EXPECT_EQ(s.Failure, "") << c.Message;
        EXPECT_EQ(k.State.ObjectName, "ABC       ") << c.Message;
    }
}

}  // namespace
