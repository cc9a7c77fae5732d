/*
 * Checks the framed windows that save what they cover, along with the mouse call and direct
 * printing. WINOPEN pushes the covered cells onto the SaveStack it is given and draws over them;
 * WINCLOSE takes the top entry off and puts the cells back, so windows must be closed in reverse
 * order on the stack they were opened with. Most tests compare single cells, and the save and
 * restore tests compare the whole screen before and after. Sounds are read from the scenario's
 * speaker.
 */
#include "korvelin/tui/window_primitives.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/korvelin/tui/tui_fixture.h"

namespace {

using platform::testing::Scenario;
using tui_test::Attr;
using tui_test::Ch;

struct Primitives : ::testing::Test {
    Scenario S;
    korvelin::Korvelin K{S.Io};
    platform::Screen& Screen = S.Io.Screen;
    korvelin::SaveStack Stack;

    // Every cell different, so a misplaced restore shows.
    void FillPattern() {
        // The remainders keep characters within 33 to 122 and attributes within 1 to 127, so no
        // cell is blank. Row 1, column 1 gets 33 + 8 = 41, a closing bracket, with attribute 3.
        for (int r = 1; r <= platform::Screen::Rows; ++r) {
            for (int c = 1; c <= platform::Screen::Columns; ++c) {
                Screen.Put(r, c, static_cast<std::uint8_t>('!' + (r * 7 + c) % 90),
                           static_cast<std::uint8_t>((r + c) % 0x7F + 1));
            }
        }
    }
    // Copies characters and attributes row by row, so the cell at r, c has index (r - 1) * Columns
    // + c - 1.
    std::vector<platform::Cell> Snapshot() const {
        std::vector<platform::Cell> cells;
        for (int r = 1; r <= platform::Screen::Rows; ++r) {
            for (int c = 1; c <= platform::Screen::Columns; ++c) cells.push_back(Screen.Get(r, c));
        }
        return cells;
    }
};

TEST_F(Primitives, WindowsClosedInReverseOrderRestoreTheScreenExactly) {
    FillPattern();
    auto original = Snapshot();
    korvelin::WINCLOSE(K, Stack);   // empty stack: nothing happens
    EXPECT_EQ(Snapshot(), original);

    korvelin::WINOPEN(K, "First", 1, 5, 10, 12, 40, 0x70, 1, 4, 0, Stack);
    EXPECT_EQ(Attr(Screen, 13, 42), 0x08);   // under the shadow
    auto afterFirst = Snapshot();
    // Overlaps the first window in rows 8 to 12, columns 30 to 40. Closing it must bring back that
    // window's cells there, not the pattern beneath.
    korvelin::WINOPEN(K, "Second", -2, 8, 30, 20, 70, 0x1E, 2, 2, 0, Stack);
    EXPECT_NE(Snapshot(), afterFirst);
    korvelin::WINCLOSE(K, Stack);
    EXPECT_EQ(Snapshot(), afterFirst);
    korvelin::WINCLOSE(K, Stack);
    EXPECT_EQ(Snapshot(), original);
    EXPECT_TRUE(Stack.Empty());
}

TEST_F(Primitives, FrameShadowAndTitleCells) {
    korvelin::WINOPEN(K, "Ab", 1, 3, 10, 8, 39, 0x70, 2, 4, 0, Stack);
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 3, 10)), 0xDA);
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 3, 11)), 0xC4);
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 3, 39)), 0xBF);
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 5, 39)), 0xB3);
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 8, 39)), 0xD9);
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 8, 10)), 0xC0);
    EXPECT_EQ(Attr(Screen, 5, 20), 0x70);
    // Shadow 4: the row below from column left + 2, the two columns right of it from the row below the top.
    EXPECT_EQ(Attr(Screen, 9, 11), 0x07);
    EXPECT_EQ(Attr(Screen, 9, 12), 0x08);
    EXPECT_EQ(Attr(Screen, 9, 41), 0x08);
    // The cells that still have 0x07 lie just outside the shadow and fix its edges: it starts one
    // row below the top and ends at column 41.
    EXPECT_EQ(Attr(Screen, 3, 40), 0x07);
    EXPECT_EQ(Attr(Screen, 4, 40), 0x08);
    EXPECT_EQ(Attr(Screen, 4, 41), 0x08);
    EXPECT_EQ(Attr(Screen, 4, 42), 0x07);
    // Title block at cell 2 from the left corner: bracket, title, bracket.
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 3, 12)), 0xB4);
    EXPECT_EQ(Ch(Screen, 3, 13), 'A');
    EXPECT_EQ(Ch(Screen, 3, 14), 'b');
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 3, 15)), 0xC3);
}

TEST_F(Primitives, TitlePositionsAndInversion) {
    // The window spans columns 10 to 39 and the block takes 4 cells: bracket, Ab, bracket. It
    // starts at 10 + 2 = 12 on the left, at 10 + (30 - 4) / 2 = 23 in the centre and at 34 on the
    // right, two cells short of the corner. Positions 4 to 6 repeat this on the bottom row, a
    // negative one swaps the title's colours, and 9 is treated as 1.
    struct Case {
        int Position;
        int Row;
        int Bracket;   // column of the left bracket
        int TitleAttr;
    } cases[] = {
        {1, 3, 12, 0x70}, {2, 3, 23, 0x70}, {3, 3, 34, 0x70}, {4, 8, 12, 0x70},
        {5, 8, 23, 0x70}, {6, 8, 34, 0x70}, {-1, 3, 12, 0x07}, {9, 3, 12, 0x70},
    };
    for (const Case& c : cases) {
        korvelin::SaveStack own;
        korvelin::WINOPEN(K, "Ab", c.Position, 3, 10, 8, 39, 0x70, 1, 0, 0, own);
        EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, c.Row, c.Bracket)), 0xB5) << c.Position;
        EXPECT_EQ(Ch(Screen, c.Row, c.Bracket + 1), 'A') << c.Position;
        EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, c.Row, c.Bracket + 3)), 0xC6) << c.Position;
        EXPECT_EQ(Attr(Screen, c.Row, c.Bracket + 1), c.TitleAttr) << c.Position;
        EXPECT_EQ(Attr(Screen, c.Row, c.Bracket), 0x70) << c.Position;   // the bracket keeps the frame's colour
        korvelin::WINCLOSE(K, own);
    }
}

TEST_F(Primitives, OneRowWindowHasNoFrame) {
    FillPattern();
    korvelin::WINOPEN(K, "T", 1, 5, 10, 5, 20, 0x1F, 1, 0, 0, Stack);
    EXPECT_EQ(Ch(Screen, 5, 10), ' ');
    EXPECT_EQ(Ch(Screen, 5, 20), ' ');
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 5, 12)), 0xB5);
    EXPECT_EQ(Ch(Screen, 5, 13), 'T');
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 5, 14)), 0xC6);
    EXPECT_EQ(Attr(Screen, 5, 18), 0x1F);
    // The pattern gives this cell attribute 20, so 0x1F would mean that the window spilled onto
    // the row above.
    EXPECT_NE(Attr(Screen, 4, 15), 0x1F);
}

TEST_F(Primitives, ShadowAtTheScreenEdgeIsSavedAndDrawnOnlyOnTheScreen) {
    // Each window touches a corner of the screen, and the area saved must be exactly the window,
    // with nothing added for the shadow.
    struct Case {
        int Top, Left, Bottom, Right, Shadow;
        int SaveTop, SaveLeft, SaveBottom, SaveRight;   // from 1
    } cases[] = {
        {1, 1, 5, 20, 2, 1, 1, 5, 20},
        {1, 70, 4, 80, 3, 1, 70, 4, 80},
        {20, 60, 25, 80, 4, 20, 60, 25, 80},
        {21, 1, 25, 10, -5, 21, 1, 25, 10},
    };
    for (const Case& c : cases) {
        FillPattern();
        auto original = Snapshot();
        korvelin::SaveStack own;
        korvelin::WINOPEN(K, "", 0, c.Top, c.Left, c.Bottom, c.Right, 0x70, 2, c.Shadow, 0, own);
        // Words[0] is the index of the top of the stack, and the two words below it hold the
        // corners of the saved area, counted from 0 with the row in the high byte. Row 20, column
        // 60 becomes 19 * 256 + 59 = 4923.
        std::size_t last = own.Words[0];
        EXPECT_EQ(own.Words[last - 2], ((c.SaveTop - 1) << 8) | (c.SaveLeft - 1)) << c.Shadow;
        EXPECT_EQ(own.Words[last - 1], ((c.SaveBottom - 1) << 8) | (c.SaveRight - 1)) << c.Shadow;
        // Nothing changed outside the window itself.
        auto now = Snapshot();
        for (int r = 1; r <= platform::Screen::Rows; ++r) {
            for (int col = 1; col <= platform::Screen::Columns; ++col) {
                bool inside = r >= c.Top && r <= c.Bottom && col >= c.Left && col <= c.Right;
                std::size_t i = static_cast<std::size_t>((r - 1) * platform::Screen::Columns + col - 1);
                if (!inside) {
                    EXPECT_EQ(now[i], original[i]) << c.Shadow << " at " << r << "," << col;
                }
            }
        }
        korvelin::WINCLOSE(K, own);
        EXPECT_EQ(Snapshot(), original) << c.Shadow;
    }
}

TEST_F(Primitives, GrowingWindowClicksAndClosesWithASweep) {
    // The negative shadow number makes the window grow, and sound type 1 adds the clicks.
    korvelin::WINOPEN(K, "", 0, 1, 1, 5, 5, 0x70, 1, -4, 1, Stack);
    // Centre cell, the 3 x 3 box, the whole window: six clicks from 700 down,
    // then more until the divisor goes below 0.
    std::vector<int> expected;
    for (int d : {700, 600, 500, 400, 300, 200, 100, 0, -100}) {
        // The timer's divisor has 16 bits: 0 counts as 65536 and -100 wraps to 65436, both giving
        // a tone of 18. The first divisor, 700, gives 1704.
        int divisor = d == 0 ? 65536 : d < 0 ? 65536 + d : d;
        expected.push_back(1193182 / divisor);
    }
    EXPECT_EQ(S.Io.Speaker.Tones(), expected);
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 1, 1)), 0xC9);
    korvelin::WINCLOSE(K, Stack);
    // An ASSERT, because the next lines index into the list. Closing adds ten tones, from divisor
    // 100 to 1000, so the pitch falls from 11931 to 1193.
    ASSERT_EQ(S.Io.Speaker.Tones().size(), expected.size() + 10);
    EXPECT_EQ(S.Io.Speaker.Tones()[expected.size()], 1193182 / 100);
    EXPECT_EQ(S.Io.Speaker.Tones().back(), 1193182 / 1000);
}

TEST_F(Primitives, GrowingWindowWithoutSoundIsSilentAndStepsBoxes) {
    korvelin::WINOPEN(K, "", 0, 1, 1, 12, 30, 0x70, 1, -4, 0, Stack);
    EXPECT_TRUE(S.Io.Speaker.Tones().empty());
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 12, 30)), 0xBC);
    korvelin::WINCLOSE(K, Stack);
    EXPECT_TRUE(S.Io.Speaker.Tones().empty());   // the sweep belongs to sound type 1
}

TEST_F(Primitives, ToneAndBellSoundTypes) {
    korvelin::WINOPEN(K, "", 0, 3, 3, 8, 20, 0x70, 1, 0, 2, Stack);
    EXPECT_EQ(S.Io.Speaker.Tones(), std::vector<int>({1193182 / 880}));
    korvelin::WINOPEN(K, "", 0, 3, 3, 8, 20, 0x70, 1, 0, 3, Stack);
    EXPECT_EQ(S.Io.Speaker.Bells(), 1);
    korvelin::WINOPEN(K, "", 0, 3, 3, 8, 20, 0x70, 1, 4, 1, Stack);   // clicks only while growing
    // Still the single tone of type 2: the bell is counted apart, and type 1 is silent for a
    // shadow of 4 because that window does not grow.
    EXPECT_EQ(S.Io.Speaker.Tones().size(), 1u);
}

TEST_F(Primitives, MouseSwitchedOffLeavesTheValues) {
    S.Io.Mouse.Press(0, 11, 3);
    int f = 3, b = 7, c = 8, d = 9;
    korvelin::MOUSE(K, f, b, c, d, 0);
    EXPECT_EQ(std::vector<int>({f, b, c, d}), std::vector<int>({3, 7, 8, 9}));
    // With the last argument 1 the values are filled in: button mask 1, then the position at 8
    // units per cell from 0. Column 11 gives 80 and row 3 gives 16.
    korvelin::MOUSE(K, f, b, c, d, 1);
    EXPECT_EQ(std::vector<int>({f, b, c, d}), std::vector<int>({3, 1, 80, 16}));
}

TEST_F(Primitives, PrintAtWritesOneAttribute) {
    korvelin::PRINTAT(K, "Hello", 2, 78, 0x4E);
    EXPECT_EQ(Ch(Screen, 2, 78), 'H');
    EXPECT_EQ(Ch(Screen, 2, 80), 'l');
    EXPECT_EQ(Ch(Screen, 3, 1), 'l');   // screen order, as the adapter's memory
    EXPECT_EQ(Attr(Screen, 3, 2), 0x4E);
    korvelin::PRINTAT(K, "xyz", 25, 79, 0x07);   // past the end: not written
    // Only x and y fit into columns 79 and 80 of the last row; z has no cell left and is dropped.
    EXPECT_EQ(Ch(Screen, 25, 80), 'y');
    EXPECT_GE(korvelin::VIDTYPE(K), 2);
}

}  // namespace
