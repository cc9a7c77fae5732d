// The generator's screen toolkit: windows, line input and the critical-error screen.
#include <gtest/gtest.h>

#include <string>

#include "marquel/marquel.h"
#include "marquel/toolkit.h"
#include "platform/keyboard.h"
#include "platform/testing/scenario.h"

namespace {

using platform::testing::Scenario;

// Runs one LineInput from column 1 of the given row and hands back its answer. The text starts as
// "(not returned)", so a run that stops before LineInput comes back cannot pass for an empty
// answer.
std::string InputAt(Scenario& s, int row, const std::string& prompt) {
    marquel::Marquel m(s.Io);
    std::string text = "(not returned)";
    s.Run([&](platform::Platform& io) {
        io.Screen.Locate(row, 1);
        text = marquel::LineInput(m, prompt);
    });
    return text;
}

TEST(LineInput, BackspaceOnEmptyDoesNothingAndEnterGivesEmptyText) {
    Scenario s;
    s.script().When("Name:  ").Type("\b\b\r");
    EXPECT_EQ(InputAt(s, 5, "Name:  "), "");
    EXPECT_EQ(s.Failure, "");
}

TEST(LineInput, EditsAndIgnoresExtendedKeys) {
    Scenario s;
    // "vex" less one letter is "ve", Left is dropped, and "ga" makes "vega". Had Left moved the
    // insertion point, the result would be "vgae".
    s.script().When("Name:  ").Type("vex\b").Key(platform::ExtendedKey(platform::Scan::Left)).Type("ga\r");
    EXPECT_EQ(InputAt(s, 5, "Name:  "), "vega");
    EXPECT_EQ(s.Failure, "");
}

TEST(LineInput, BlinkingMarkFollowsTheTextAndIsBlankedOnEnter) {
    Scenario s;
    platform::Cell mark, afterMark;
    // Do runs after "ab" is typed and before Enter, the only time the mark can be seen. The prompt
    // fills columns 1 to 7 and the text 8 and 9, so the mark stands in 10.
    s.script().When("Name:  ").Type("ab").Do([&](platform::Platform& io) {
        mark = io.Screen.Get(7, 10);
        afterMark = io.Screen.Get(7, 11);
    }).Type("\r");
    marquel::Marquel m(s.Io);
    int rowAfter = 0, columnAfter = 0;
    s.Run([&](platform::Platform& io) {
        io.Screen.Locate(7, 1);
        marquel::LineInput(m, "Name:  ");
        rowAfter = io.Screen.TextRow();
        columnAfter = io.Screen.TextColumn();
    });
    ASSERT_EQ(s.Failure, "");
    EXPECT_EQ(mark.Ch, '_');
    EXPECT_EQ(mark.Attr, 0x87);        // white on black, blinking
    EXPECT_EQ(afterMark.Attr, 0x87);
    // Twelve columns are the prompt, "ab" and three blanks, so column 10 must have been cleared of
    // its mark.
    EXPECT_EQ(s.screen().RowText(7).substr(0, 12), "Name:  ab   ");
    EXPECT_EQ(rowAfter, 8);
    EXPECT_EQ(columnAfter, 1);
}

TEST(LineInput, TextIsCutSoItEndsByColumn78) {
    Scenario s;
    // The prompt is 15 characters wide, so text starts in column 16, and 16 to 78 holds 63
    // characters. Of the 70 typed the last seven are dropped, and Enter still works afterwards.
    s.script().When("Next Object:>  ").Type(std::string(70, 'x') + "\r");
    std::string text = InputAt(s, 16, "Next Object:>  ");
    EXPECT_EQ(s.Failure, "");
    EXPECT_EQ(text, std::string(63, 'x'));
    EXPECT_EQ(s.screen().Get(16, 78).Ch, 'x');
}

TEST(LineInput, EnterOnTheLastRowOfTheBandScrollsOnlyTheBand) {
    Scenario s;
    s.script().When("Q:  ").Type("a\r");
    marquel::Marquel m(s.Io);
    s.Run([&](platform::Platform& io) {
        io.Screen.Locate(3, 1);
        io.Screen.Write("kept above the band");
        // With the cursor on row 25, the bottom of the band, Enter has to scroll. The prompt line
        // moves up to 24, while row 3 lies outside the band and stays put.
        io.Screen.SetScrollBand(16, 25);
        io.Screen.Locate(25, 1);
        marquel::LineInput(m, "Q:  ");
    });
    ASSERT_EQ(s.Failure, "");
    EXPECT_EQ(s.screen().RowText(24).substr(0, 5), "Q:  a");
    EXPECT_EQ(s.screen().RowText(3).substr(0, 19), "kept above the band");
}

TEST(LineInputDefault, EmptyAnswerGivesTheDefaultAndNoFirstMark) {
    Scenario s;
    // Starts true so that the test fails if the Do step never runs.
    bool markShown = true;
    // The prompt is 14 characters wide, so a mark would stand in column 15. The keys serve both
    // calls: a bare Enter answers the first, "f" and Enter the second, where the typed text
    // replaces the default.
    s.script().When("Catalog [A]:  ").Do([&](platform::Platform& io) {
        markShown = io.Screen.Get(4, 15).Ch == '_';
    }).Type("\r").Type("f\r");
    marquel::Marquel m(s.Io);
    std::string first, second;
    s.Run([&](platform::Platform& io) {
        io.Screen.Locate(4, 1);
        first = marquel::LineInputDefault(m, "Catalog [A]:  ", "A");
        second = marquel::LineInputDefault(m, "Catalog [A]:  ", "A");
    });
    ASSERT_EQ(s.Failure, "");
    EXPECT_FALSE(markShown);
    EXPECT_EQ(first, "A");
    EXPECT_EQ(second, "f");
}

TEST(DrawWindow, FramesTheRectangleAndCentresTheTitleHalvesToEven) {
    Scenario s;
    marquel::Marquel m(s.Io);
    s.Run([&](platform::Platform&) {
        // The framed title is 11 columns wide. Centred between columns 10 and 70 it would start at
        // 34.5; rounding to the even 34 leaves 23 bars on the left and 25 on the right.
        marquel::DrawWindow(m, marquel::BannerWindow, "Marquel");            // 34.5 -> 34
        marquel::DrawWindow(m, marquel::BlockStatusWindow, "Block Status");  // 62
    });
    const platform::Screen& screen = s.screen();
    EXPECT_EQ(screen.RowText(5).substr(9, 61),
              "\xC9" + std::string(23, '\xCD') + "\xB5 Marquel \xC6" + std::string(25, '\xCD') + "\xBB");
    EXPECT_EQ(screen.Get(12, 10).Ch, 186);
    EXPECT_EQ(screen.Get(12, 70).Ch, 186);
    EXPECT_EQ(screen.Get(20, 10).Ch, 200);
    EXPECT_EQ(screen.Get(24, 60).Ch, 200);
    EXPECT_EQ(screen.Get(24, 80).Ch, 188);
    // The two windows overlap, and the one drawn later wins: the "S" of "Status" stands in column
    // 70, where the banner has its right side.
    EXPECT_EQ(screen.RowText(16).substr(59, 21), "\xC9\xCD\xB5 Block Status \xC6\xCD\xCD\xBB");
    EXPECT_EQ(screen.Get(16, 62).Attr, 0x07);
}

TEST(CriticalError, WholeScreenMessageWithItsLinesAndAnEnd) {
    Scenario s;
    marquel::Marquel m(s.Io);
    int status = s.Run([&](platform::Platform& io) {
        // The band and the colour are set first to show that the error screen ignores both: its
        // text starts on row 1, outside the band, and the last cell has attribute 0x07 again. Each
        // "\r" in the message begins a new row.
        io.Screen.SetScrollBand(16, 25);
        io.Screen.SetColour(4, 1);
        marquel::CriticalError(m, "first\rsecond");
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(s.screen().RowText(1).substr(0, 29), "Critical error in execution: ");
    EXPECT_EQ(s.screen().RowText(2).substr(0, 6), "first ");
    EXPECT_EQ(s.screen().RowText(3).substr(0, 7), "second ");
    EXPECT_EQ(s.screen().Get(25, 80).Attr, 0x07);
}

}  // namespace
