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
    korvelin::WCLEAR(k);
    for (int n = 1; n <= 10; ++n) {
        int bg = 1, fg = 7;
        EXPECT_EQ(korvelin::WOPEN(k, 1, 2 * n, 20, 2 * n + 1, bg, fg, "W"), n);
    }
    std::string before = screen.Text();
    int bg = 1, fg = 7;
    EXPECT_EQ(korvelin::WOPEN(k, 40, 5, 60, 9, bg, fg, "Eleven"), 0);
    EXPECT_EQ(screen.Text(), before);
    // Writing to the refused window 0 draws nothing.
    korvelin::WPRINT(k, 0, "lost");
    EXPECT_EQ(screen.Text(), before);
    korvelin::WCLEAR(k);
    EXPECT_EQ(korvelin::WOPEN(k, 1, 2, 20, 5, bg, fg, "Again"), 1);
}

TEST_F(Display, TitleIsCentredWithBracketsAndColours) {
    korvelin::WCLEAR(k);
    int bg = 1, fg = 7;
    korvelin::WOPEN(k, 1, 19, 80, 25, bg, fg, "Count Status");   // 12 characters
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 19, 32)), 0xB5);
    EXPECT_EQ(Cells(screen, 19, 34, 12), "Count Status");
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 19, 47)), 0xC6);
    EXPECT_EQ(Attr(screen, 19, 32), 0x17);
    EXPECT_EQ(Attr(screen, 19, 34), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 19, 1)), 0xC9);
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 25, 80)), 0xBC);
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 22, 80)), 0xBA);
    EXPECT_EQ(Attr(screen, 22, 40), 0x17);
}

TEST_F(Display, NightModeTurnsWindowsRedOnBlack) {
    k.state.NightMode = true;
    korvelin::WCLEAR(k);
    int bg = 1, fg = 7;
    int w = korvelin::WOPEN(k, 1, 19, 55, 25, bg, fg, "Instrument Status");
    EXPECT_EQ(bg, 0);
    EXPECT_EQ(fg, 4);
    EXPECT_EQ(Attr(screen, 19, 1), 0x04);
    EXPECT_EQ(Attr(screen, 21, 20), 0x04);
    int title = static_cast<int>(screen.RowText(19).find("Instrument")) + 1;
    EXPECT_EQ(Attr(screen, 19, title), 0x0C);
    korvelin::WLOCATE(k, w, 1, 1);
    korvelin::WPRINT(k, w, "a");
    korvelin::WPRINTHI(k, w, "b");
    EXPECT_EQ(Attr(screen, 20, 2), 0x04);
    EXPECT_EQ(Attr(screen, 20, 3), 0x0C);
}

// Window from column 1 to 20: the last interior column is 19.
TEST_F(Display, PrintClipsAtTheRightFrame) {
    struct Case {
        int offset;               // column offset of the cursor
        const char* text;
        const char* shown;        // columns from the cursor to 19
        int cursor;               // cursor column afterwards
    } cases[] = {
        {15, "ABCDEF", "ABCF", 19},   // four columns before the frame: head of three, then the last
        {15, "ABCD", "ABCD", 19},     // ends exactly on the last interior column
        {15, "ABC", "ABC ", 19},      // fits with room to spare
        {1, "0123456789012345678901", "012345678901234561", 19},
    };
    for (const Case& c : cases) {
        korvelin::WCLEAR(k);
        int bg = 1, fg = 7;
        int w = korvelin::WOPEN(k, 1, 2, 20, 4, bg, fg, "");
        korvelin::WLOCATE(k, w, c.offset, 1);
        korvelin::WPRINT(k, w, c.text);
        std::string shown = c.shown;
        EXPECT_EQ(Cells(screen, 3, 1 + c.offset, static_cast<int>(shown.size())), shown) << c.text;
        EXPECT_EQ(k.windows.slot[static_cast<std::size_t>(w)].cursorColumn, c.cursor) << c.text;
        EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 3, 20)), 0xBA) << c.text;
    }
    // Further text lands on the last interior cell.
    korvelin::WPRINT(k, 1, "Z");
    EXPECT_EQ(Ch(screen, 3, 19), 'Z');
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 3, 20)), 0xBA);
}

TEST_F(Display, NewLineOnTheLastRowScrollsInsideTheFrame) {
    korvelin::WCLEAR(k);
    int bg = 1, fg = 7;
    int w = korvelin::WOPEN(k, 5, 2, 20, 5, bg, fg, "Log");   // interior rows 3 and 4
    std::string top = screen.RowText(2);
    std::string bottom = screen.RowText(5);
    korvelin::WPRINT(k, w, "one");
    korvelin::WNEWLINE(k, w);
    korvelin::WPRINT(k, w, "two");
    korvelin::WNEWLINE(k, w);
    korvelin::WPRINT(k, w, "three");
    EXPECT_EQ(Cells(screen, 3, 6, 14), "two           ");
    EXPECT_EQ(Cells(screen, 4, 6, 14), "three         ");
    EXPECT_EQ(screen.RowText(2), top);
    EXPECT_EQ(screen.RowText(5), bottom);
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 4, 5)), 0xBA);
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 4, 20)), 0xBA);
    EXPECT_EQ(Attr(screen, 4, 19), 0x17);
}

}  // namespace
