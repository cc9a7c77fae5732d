/*
 * Checks the 25 by 80 text screen, each test on a fresh Screen. Text goes in at the cursor in the
 * current colour and is read back as cells, a character with its attribute byte, or as row text,
 * with rows and columns counted from 1. Steps within a test build on one another, so expected rows
 * depend on the writes before them.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

std::string Row(const Screen& s, int row, int from, int count) { return s.RowText(row).substr(from - 1, count); }

TEST(Screen, ClearColoursAndCells) {
    Screen s;
    s.SetColour(7, 1);
    s.Locate(5, 5);
    s.Clear();
    EXPECT_EQ(s.Get(25, 80), (Cell{' ', Attribute(7, 1)}));
    EXPECT_EQ(s.TextRow(), 1);
    EXPECT_EQ(s.TextColumn(), 1);
    s.SetColour(20, 0);                     // 16 and above blink
    s.Write("Hi");
    // Colour 20 is 16 + 4: the blink bit 0x80 with foreground 4 on background 0 gives 0x84.
    EXPECT_EQ(s.Get(1, 1), (Cell{'H', 0x84}));
    s.PutAttr(1, 2, 0x1E);
    EXPECT_EQ(s.Get(1, 2), (Cell{'i', 0x1E}));
    s.Put(0, 1, 'x', 7);                    // off the screen: ignored
    s.Put(26, 1, 'x', 7);
    EXPECT_EQ(s.Get(26, 1), Cell{});
    s.ResetDisplay();
    EXPECT_EQ(s.Get(1, 1), (Cell{' ', 0x07}));
}

TEST(Screen, WriteWrapsAndScrollsInsideTheBand) {
    Screen s;
    s.Clear();
    s.Locate(1, 1);
    s.Write("TOP", true);
    s.SetScrollBand(20, 22);
    EXPECT_EQ(s.TextRow(), 20);
    s.Write("one", true);
    s.Write("two", true);
    s.Write("three", true);                 // a line end on the band's last row scrolls it
    EXPECT_EQ(s.TextRow(), 22);
    EXPECT_EQ(Row(s, 21, 1, 5), "three");
    // Starts on row 22, left blank by the last scroll; its own line end scrolls again, so "two" is
    // lost and "three" moves to row 20.
    s.Write("four", true);
    EXPECT_EQ(Row(s, 20, 1, 5), "three");
    EXPECT_EQ(Row(s, 21, 1, 5), "four ");
    EXPECT_EQ(Row(s, 22, 1, 5), "     ");
    EXPECT_EQ(Row(s, 1, 1, 3), "TOP");      // outside the band: untouched
    EXPECT_EQ(s.Get(23, 1).Ch, ' ');
    s.Write(std::string(80, 'x') + "yz");  // wraps at column 80 and scrolls again
    EXPECT_EQ(Row(s, 21, 1, 80), std::string(80, 'x'));
    EXPECT_EQ(Row(s, 22, 1, 3), "yz ");
    EXPECT_EQ(Row(s, 20, 1, 5), "four ");
    s.ResetScrollBand();
    s.Locate(25, 1);
    s.Write("last", true);                  // the whole screen scrolls
    EXPECT_EQ(Row(s, 24, 1, 4), "last");
    EXPECT_EQ(s.RowText(25), std::string(80, ' '));
    EXPECT_TRUE(s.Contains("yz"));
}

TEST(Screen, ScrollUpMovesOnlyTheRectangle) {
    Screen s;
    s.Clear();
    for (int r = 1; r <= 6; ++r) {
        s.Locate(r, 1);
        s.Write(std::string(10, static_cast<char>('0' + r)));
    }
    // Rows 2 to 5, columns 3 to 6, move up one line: row 2 takes 3333 between its own 2s, and the
    // emptied cells of row 5 get attribute 0x4F.
    s.ScrollUp(2, 3, 5, 6, 1, 0x4F);
    EXPECT_EQ(Row(s, 1, 1, 10), "1111111111");
    EXPECT_EQ(Row(s, 2, 1, 10), "2233332222");
    EXPECT_EQ(Row(s, 4, 1, 10), "4455554444");
    EXPECT_EQ(Row(s, 5, 1, 10), "55    5555");
    EXPECT_EQ(s.Get(5, 3), (Cell{' ', 0x4F}));
    EXPECT_EQ(s.Get(5, 7).Attr, 0x07);
    EXPECT_EQ(Row(s, 6, 1, 10), "6666666666");
    s.ScrollUp(1, 1, 2, 2, 0, 0x07);        // 0 lines clears the rectangle
    EXPECT_EQ(Row(s, 1, 1, 3), "  1");
    // Column 3 lies outside the cleared part and still holds the 3 brought up by the first scroll.
    EXPECT_EQ(Row(s, 2, 1, 3), "  3");
}

}  // namespace
}  // namespace platform
