/*
 * Drives the numbered text windows on a scenario's screen and reads characters, attributes and the
 * cursor back from it. Each test calls WCLEAR before its first WOPEN, which frees the slots, and
 * the number WOPEN returns selects the window for WLOCATE, WPRINT and WNEWLINE. The colours go in
 * as variables because WOPEN can rewrite them. Screen rows and columns count from 1, while WLOCATE
 * offsets count from the window's frame.
 */
#include "korvelin/tui/display.h"

#include <gtest/gtest.h>

#include "tests/korvelin/tui/tui_fixture.h"

namespace {

using platform::testing::Scenario;
using tui_test::Attr;
using tui_test::Cells;
using tui_test::Ch;

using tui_test::Display;

TEST_F(Display, SlotsFillFromOneAndAnEleventhOpenIsRefused) {
    korvelin::WCLEAR(K);
    for (int n = 1; n <= 10; ++n) {
        // Declared inside the loop so that every WOPEN starts from 1 and 7, whatever an earlier
        // call stored in its colour arguments.
        int bg = 1, fg = 7;
        EXPECT_EQ(korvelin::WOPEN(K, 1, 2 * n, 20, 2 * n + 1, bg, fg, "W"), n);
    }
    std::string before = Screen.Text();
    int bg = 1, fg = 7;
    EXPECT_EQ(korvelin::WOPEN(K, 40, 5, 60, 9, bg, fg, "Eleven"), 0);
    EXPECT_EQ(Screen.Text(), before);
    // Writing to the refused window 0 draws nothing.
    korvelin::WPRINT(K, 0, "lost");
    EXPECT_EQ(Screen.Text(), before);
    // Clearing gives all the slots back: the next WOPEN returns 1 again instead of 0.
    korvelin::WCLEAR(K);
    EXPECT_EQ(korvelin::WOPEN(K, 1, 2, 20, 5, bg, fg, "Again"), 1);
}

TEST_F(Display, TitleIsCentredWithBracketsAndColours) {
    korvelin::WCLEAR(K);
    int bg = 1, fg = 7;
    korvelin::WOPEN(K, 1, 19, 80, 25, bg, fg, "Count Status");   // 12 characters
    // The block from bracket to bracket takes columns 32 to 47, 16 cells for a 12-character title.
    // That leaves 31 columns on its left and 33 on its right.
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 19, 32)), 0xB5);
    EXPECT_EQ(Cells(Screen, 19, 34, 12), "Count Status");
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 19, 47)), 0xC6);
    // Background 1 and foreground 7 make 0x17; the title adds 8 to the foreground, giving 0x1F.
    EXPECT_EQ(Attr(Screen, 19, 32), 0x17);
    EXPECT_EQ(Attr(Screen, 19, 34), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 19, 1)), 0xC9);
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 25, 80)), 0xBC);
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 22, 80)), 0xBA);
    EXPECT_EQ(Attr(Screen, 22, 40), 0x17);
}

TEST_F(Display, NightModeTurnsWindowsRedOnBlack) {
    K.State.NightMode = true;
    korvelin::WCLEAR(K);
    int bg = 1, fg = 7;
    int w = korvelin::WOPEN(K, 1, 19, 55, 25, bg, fg, "Instrument Status");
    // WOPEN writes the night colours back through its arguments, 1 and 7 becoming 0 and 4.
    EXPECT_EQ(bg, 0);
    EXPECT_EQ(fg, 4);
    EXPECT_EQ(Attr(Screen, 19, 1), 0x04);
    EXPECT_EQ(Attr(Screen, 21, 20), 0x04);
    int title = static_cast<int>(Screen.RowText(19).find("Instrument")) + 1;
    EXPECT_EQ(Attr(Screen, 19, title), 0x0C);
    // Offset 1, 1 in a window at column 1, row 19 is the cell at row 20, column 2.
    korvelin::WLOCATE(K, w, 1, 1);
    korvelin::WPRINT(K, w, "a");
    korvelin::WPRINTHI(K, w, "b");
    EXPECT_EQ(Attr(Screen, 20, 2), 0x04);
    EXPECT_EQ(Attr(Screen, 20, 3), 0x0C);
}

// Window from column 1 to 20: the last interior column is 19.
TEST_F(Display, PrintClipsAtTheRightFrame) {
    struct Case {
        int Offset;               // column offset of the cursor
        const char* Text;
        const char* Shown;        // columns from the cursor to 19
        int Cursor;               // cursor column afterwards
    } cases[] = {
        {15, "ABCDEF", "ABCF", 19},   // four columns before the frame: head of three, then the last
        {15, "ABCD", "ABCD", 19},     // ends exactly on the last interior column
        {15, "ABC", "ABC ", 19},      // fits with room to spare
        {1, "0123456789012345678901", "012345678901234561", 19},
    };
    // A fresh WCLEAR per case puts the window in slot 1 each time, which the literal 1 in the
    // WPRINT after the loop relies on. Offset 15 starts at column 16 and leaves columns 16 to 19,
    // so of ABCDEF the cells show ABC and then F.
    for (const Case& c : cases) {
        korvelin::WCLEAR(K);
        int bg = 1, fg = 7;
        int w = korvelin::WOPEN(K, 1, 2, 20, 4, bg, fg, "");
        korvelin::WLOCATE(K, w, c.Offset, 1);
        korvelin::WPRINT(K, w, c.Text);
        std::string shown = c.Shown;
        EXPECT_EQ(Cells(Screen, 3, 1 + c.Offset, static_cast<int>(shown.size())), shown) << c.Text;
        EXPECT_EQ(K.Windows.Slot[static_cast<std::size_t>(w)].CursorColumn, c.Cursor) << c.Text;
        EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 3, 20)), 0xBA) << c.Text;
    }
    // Further text lands on the last interior cell.
    korvelin::WPRINT(K, 1, "Z");
    EXPECT_EQ(Ch(Screen, 3, 19), 'Z');
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 3, 20)), 0xBA);
}

TEST_F(Display, NewLineOnTheLastRowScrollsInsideTheFrame) {
    korvelin::WCLEAR(K);
    int bg = 1, fg = 7;
    int w = korvelin::WOPEN(K, 5, 2, 20, 5, bg, fg, "Log");   // interior rows 3 and 4
    std::string top = Screen.RowText(2);
    std::string bottom = Screen.RowText(5);
    korvelin::WPRINT(K, w, "one");
    korvelin::WNEWLINE(K, w);
    korvelin::WPRINT(K, w, "two");
    korvelin::WNEWLINE(K, w);
    korvelin::WPRINT(K, w, "three");
    // The second WNEWLINE finds the cursor on row 4, so "one" is lost, "two" moves up to row 3 and
    // "three" gets a blanked row 4. The interior is columns 6 to 19, 14 cells.
    EXPECT_EQ(Cells(Screen, 3, 6, 14), "two           ");
    EXPECT_EQ(Cells(Screen, 4, 6, 14), "three         ");
    EXPECT_EQ(Screen.RowText(2), top);
    EXPECT_EQ(Screen.RowText(5), bottom);
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 4, 5)), 0xBA);
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 4, 20)), 0xBA);
    EXPECT_EQ(Attr(Screen, 4, 19), 0x17);
}

}  // namespace
