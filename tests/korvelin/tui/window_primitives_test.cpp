#include "korvelin/tui/window_primitives.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/korvelin/tui/tui_fixture.h"

namespace {

using platform::testing::Scenario;
using tui_test::Attr;
using tui_test::Ch;

struct Primitives : ::testing::Test {
    Scenario s;
    korvelin::Korvelin k{s.io};
    platform::Screen& screen = s.io.screen;
    korvelin::SaveStack stack;

    // Every cell different, so a misplaced restore shows.
    void FillPattern() {
        for (int r = 1; r <= platform::Screen::Rows; ++r) {
            for (int c = 1; c <= platform::Screen::Columns; ++c) {
                screen.Put(r, c, static_cast<std::uint8_t>('!' + (r * 7 + c) % 90),
                           static_cast<std::uint8_t>((r + c) % 0x7F + 1));
            }
        }
    }
    std::vector<platform::Cell> Snapshot() const {
        std::vector<platform::Cell> cells;
        for (int r = 1; r <= platform::Screen::Rows; ++r) {
            for (int c = 1; c <= platform::Screen::Columns; ++c) cells.push_back(screen.Get(r, c));
        }
        return cells;
    }
};

TEST_F(Primitives, WindowsClosedInReverseOrderRestoreTheScreenExactly) {
    FillPattern();
    auto original = Snapshot();
    korvelin::WINCLOSE(k, stack);   // empty stack: nothing happens
    EXPECT_EQ(Snapshot(), original);

    korvelin::WINOPEN(k, "First", 1, 5, 10, 12, 40, 0x70, 1, 4, 0, stack);
    EXPECT_EQ(Attr(screen, 13, 42), 0x08);   // under the shadow
    auto afterFirst = Snapshot();
    korvelin::WINOPEN(k, "Second", -2, 8, 30, 20, 70, 0x1E, 2, 2, 0, stack);
    EXPECT_NE(Snapshot(), afterFirst);
    korvelin::WINCLOSE(k, stack);
    EXPECT_EQ(Snapshot(), afterFirst);
    korvelin::WINCLOSE(k, stack);
    EXPECT_EQ(Snapshot(), original);
    EXPECT_TRUE(stack.Empty());
}

TEST_F(Primitives, FrameShadowAndTitleCells) {
    korvelin::WINOPEN(k, "Ab", 1, 3, 10, 8, 39, 0x70, 2, 4, 0, stack);
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 3, 10)), 0xDA);
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 3, 11)), 0xC4);
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 3, 39)), 0xBF);
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 5, 39)), 0xB3);
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 8, 39)), 0xD9);
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 8, 10)), 0xC0);
    EXPECT_EQ(Attr(screen, 5, 20), 0x70);
    // Shadow 4: the row below from column left + 2, the two columns right of it from the row below the top.
    EXPECT_EQ(Attr(screen, 9, 11), 0x07);
    EXPECT_EQ(Attr(screen, 9, 12), 0x08);
    EXPECT_EQ(Attr(screen, 9, 41), 0x08);
    EXPECT_EQ(Attr(screen, 3, 40), 0x07);
    EXPECT_EQ(Attr(screen, 4, 40), 0x08);
    EXPECT_EQ(Attr(screen, 4, 41), 0x08);
    EXPECT_EQ(Attr(screen, 4, 42), 0x07);
    // Title block at cell 2 from the left corner: bracket, title, bracket.
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 3, 12)), 0xB4);
    EXPECT_EQ(Ch(screen, 3, 13), 'A');
    EXPECT_EQ(Ch(screen, 3, 14), 'b');
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 3, 15)), 0xC3);
}

TEST_F(Primitives, TitlePositionsAndInversion) {
    struct Case {
        int position;
        int row;
        int bracket;   // column of the left bracket
        int titleAttr;
    } cases[] = {
        {1, 3, 12, 0x70}, {2, 3, 23, 0x70}, {3, 3, 34, 0x70}, {4, 8, 12, 0x70},
        {5, 8, 23, 0x70}, {6, 8, 34, 0x70}, {-1, 3, 12, 0x07}, {9, 3, 12, 0x70},
    };
    for (const Case& c : cases) {
        korvelin::SaveStack own;
        korvelin::WINOPEN(k, "Ab", c.position, 3, 10, 8, 39, 0x70, 1, 0, 0, own);
        EXPECT_EQ(static_cast<unsigned char>(Ch(screen, c.row, c.bracket)), 0xB5) << c.position;
        EXPECT_EQ(Ch(screen, c.row, c.bracket + 1), 'A') << c.position;
        EXPECT_EQ(static_cast<unsigned char>(Ch(screen, c.row, c.bracket + 3)), 0xC6) << c.position;
        EXPECT_EQ(Attr(screen, c.row, c.bracket + 1), c.titleAttr) << c.position;
        EXPECT_EQ(Attr(screen, c.row, c.bracket), 0x70) << c.position;   // the bracket keeps the frame's colour
        korvelin::WINCLOSE(k, own);
    }
}

TEST_F(Primitives, OneRowWindowHasNoFrame) {
    FillPattern();
    korvelin::WINOPEN(k, "T", 1, 5, 10, 5, 20, 0x1F, 1, 0, 0, stack);
    EXPECT_EQ(Ch(screen, 5, 10), ' ');
    EXPECT_EQ(Ch(screen, 5, 20), ' ');
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 5, 12)), 0xB5);
    EXPECT_EQ(Ch(screen, 5, 13), 'T');
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 5, 14)), 0xC6);
    EXPECT_EQ(Attr(screen, 5, 18), 0x1F);
    EXPECT_NE(Attr(screen, 4, 15), 0x1F);
}

TEST_F(Primitives, ShadowAtTheScreenEdgeIsSavedAndDrawnOnlyOnTheScreen) {
    struct Case {
        int top, left, bottom, right, shadow;
        int saveTop, saveLeft, saveBottom, saveRight;   // from 1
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
        korvelin::WINOPEN(k, "", 0, c.top, c.left, c.bottom, c.right, 0x70, 2, c.shadow, 0, own);
        std::size_t last = own.words[0];
        EXPECT_EQ(own.words[last - 2], ((c.saveTop - 1) << 8) | (c.saveLeft - 1)) << c.shadow;
        EXPECT_EQ(own.words[last - 1], ((c.saveBottom - 1) << 8) | (c.saveRight - 1)) << c.shadow;
        // Nothing changed outside the window itself.
        auto now = Snapshot();
        for (int r = 1; r <= platform::Screen::Rows; ++r) {
            for (int col = 1; col <= platform::Screen::Columns; ++col) {
                bool inside = r >= c.top && r <= c.bottom && col >= c.left && col <= c.right;
                std::size_t i = static_cast<std::size_t>((r - 1) * platform::Screen::Columns + col - 1);
                if (!inside) {
                    EXPECT_EQ(now[i], original[i]) << c.shadow << " at " << r << "," << col;
                }
            }
        }
        korvelin::WINCLOSE(k, own);
        EXPECT_EQ(Snapshot(), original) << c.shadow;
    }
}

TEST_F(Primitives, GrowingWindowClicksAndClosesWithASweep) {
    korvelin::WINOPEN(k, "", 0, 1, 1, 5, 5, 0x70, 1, -4, 1, stack);
    // Centre cell, the 3 x 3 box, the whole window: six clicks from 700 down,
    // then more until the divisor goes below 0.
    std::vector<int> expected;
    for (int d : {700, 600, 500, 400, 300, 200, 100, 0, -100}) {
        int divisor = d == 0 ? 65536 : d < 0 ? 65536 + d : d;
        expected.push_back(1193182 / divisor);
    }
    EXPECT_EQ(s.io.speaker.Tones(), expected);
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 1, 1)), 0xC9);
    korvelin::WINCLOSE(k, stack);
    ASSERT_EQ(s.io.speaker.Tones().size(), expected.size() + 10);
    EXPECT_EQ(s.io.speaker.Tones()[expected.size()], 1193182 / 100);
    EXPECT_EQ(s.io.speaker.Tones().back(), 1193182 / 1000);
}

TEST_F(Primitives, GrowingWindowWithoutSoundIsSilentAndStepsBoxes) {
    korvelin::WINOPEN(k, "", 0, 1, 1, 12, 30, 0x70, 1, -4, 0, stack);
    EXPECT_TRUE(s.io.speaker.Tones().empty());
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 12, 30)), 0xBC);
    korvelin::WINCLOSE(k, stack);
    EXPECT_TRUE(s.io.speaker.Tones().empty());   // the sweep belongs to sound type 1
}

TEST_F(Primitives, ToneAndBellSoundTypes) {
    korvelin::WINOPEN(k, "", 0, 3, 3, 8, 20, 0x70, 1, 0, 2, stack);
    EXPECT_EQ(s.io.speaker.Tones(), std::vector<int>({1193182 / 880}));
    korvelin::WINOPEN(k, "", 0, 3, 3, 8, 20, 0x70, 1, 0, 3, stack);
    EXPECT_EQ(s.io.speaker.Bells(), 1);
    korvelin::WINOPEN(k, "", 0, 3, 3, 8, 20, 0x70, 1, 4, 1, stack);   // clicks only while growing
    EXPECT_EQ(s.io.speaker.Tones().size(), 1u);
}

TEST_F(Primitives, MouseSwitchedOffLeavesTheValues) {
    s.io.mouse.Press(0, 11, 3);
    int f = 3, b = 7, c = 8, d = 9;
    korvelin::MOUSE(k, f, b, c, d, 0);
    EXPECT_EQ(std::vector<int>({f, b, c, d}), std::vector<int>({3, 7, 8, 9}));
    korvelin::MOUSE(k, f, b, c, d, 1);
    EXPECT_EQ(std::vector<int>({f, b, c, d}), std::vector<int>({3, 1, 80, 16}));
}

TEST_F(Primitives, PrintAtWritesOneAttribute) {
    korvelin::PRINTAT(k, "Hello", 2, 78, 0x4E);
    EXPECT_EQ(Ch(screen, 2, 78), 'H');
    EXPECT_EQ(Ch(screen, 2, 80), 'l');
    EXPECT_EQ(Ch(screen, 3, 1), 'l');   // screen order, as the adapter's memory
    EXPECT_EQ(Attr(screen, 3, 2), 0x4E);
    korvelin::PRINTAT(k, "xyz", 25, 79, 0x07);   // past the end: not written
    EXPECT_EQ(Ch(screen, 25, 80), 'y');
    EXPECT_GE(korvelin::VIDTYPE(k), 2);
}

}  // namespace
