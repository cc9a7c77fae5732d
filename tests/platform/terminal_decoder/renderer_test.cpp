// The renderer: the first frame draws everything, later frames only the
// cells that changed, with colours and the cursor as the terminal needs them.
#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace platform::terminal {
namespace {

TEST(Renderer, FirstFrameDrawsAllLaterFramesOnlyChanges) {
    Screen screen;
    Renderer r;
    std::string first = r.Frame(screen);
    EXPECT_EQ(first.rfind("\x1b[0m\x1b[2J", 0), 0u);
    EXPECT_EQ(std::count(first.begin(), first.end(), ' '), Screen::Rows * Screen::Columns);

    EXPECT_EQ(r.Frame(screen), "");  // nothing changed, nothing sent

    screen.Put(5, 10, 'X', 0x07);
    EXPECT_EQ(r.Frame(screen), "\x1b[5;10HX");

    // Neighbours in one run; a short gap hops forward; same colour, no SGR.
    screen.Put(7, 1, 'a', 0x07);
    screen.Put(7, 2, 'b', 0x07);
    screen.Put(7, 5, 'c', 0x07);
    screen.Put(9, 3, 'd', 0x07);
    EXPECT_EQ(r.Frame(screen), "\x1b[7;1Hab\x1b[2Cc\x1b[9;3Hd");

    // After the last column the terminal's position is not trusted.
    screen.Put(2, 80, 'e', 0x07);
    screen.Put(3, 1, 'f', 0x07);
    EXPECT_EQ(r.Frame(screen), "\x1b[2;80He\x1b[3;1Hf");

    // Invalidate: everything again.
    r.Invalidate();
    EXPECT_EQ(r.Frame(screen).rfind("\x1b[0m\x1b[2J", 0), 0u);
}

TEST(Renderer, ColoursInAnsiOrderBrightAndBlink) {
    // PC order to ANSI: blue 1 -> 4, red 4 -> 1; yellow (14) is bright brown.
    EXPECT_EQ(AttributeSgr(0x1E, 16), "\x1b[0;93;44m");
    EXPECT_EQ(AttributeSgr(0x1E, 8), "\x1b[0;1;33;44m");
    EXPECT_EQ(AttributeSgr(0x47, 16), "\x1b[0;37;41m");
    EXPECT_EQ(AttributeSgr(0x9C, 256), "\x1b[0;5;91;44m");
    EXPECT_EQ(AttributeSgr(0x07, 8), "\x1b[0;37;40m");

    Screen screen;
    Renderer r;
    r.Frame(screen);
    screen.Put(1, 1, 'A', 0x1E);
    screen.Put(1, 2, 'B', 0x1E);
    screen.Put(1, 3, 'C', 0x07);
    EXPECT_EQ(r.Frame(screen), "\x1b[1;1H\x1b[0;93;44mAB\x1b[0;37;40mC");
    // A colour change alone is a change.
    screen.PutAttr(1, 3, 0x1E);
    EXPECT_EQ(r.Frame(screen), "\x1b[1;3H\x1b[0;93;44mC");
}

TEST(Renderer, MonochromeUsesReverseBoldAndBlink) {
    // On a terminal without colours: a background at least as light as the
    // letters is reverse video (the menu bar, a chosen item, night mode's
    // black on red), bright letters are bold except the dim dark grey, and
    // no colour is ever sent.
    struct Case {
        std::uint8_t Attr;
        const char* Sgr;
    } cases[] = {
        {0x17, "\x1b[0m"},      // grey on blue: the windows
        {0x1E, "\x1b[0;1m"},    // yellow on blue
        {0x07, "\x1b[0m"},      // grey on black: a chosen item in the bar
        {0x70, "\x1b[0;7m"},    // black on grey: the menu bar
        {0x7F, "\x1b[0;7;1m"},  // white on grey: a hot letter in the bar
        {0x78, "\x1b[0;7m"},    // dark grey on grey: a disabled item
        {0x04, "\x1b[0m"},      // red on black: night mode
        {0x40, "\x1b[0;7m"},    // black on red: night mode's chosen item
        {0x0C, "\x1b[0;1m"},    // bright red on black: night mode's hot letter
        {0x9C, "\x1b[0;1;5m"},  // blinking bright red on blue
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttributeSgr(c.Attr, 0), c.Sgr) << std::hex << int(c.Attr);
    }
    Screen screen;
    Renderer r({true, 0});
    std::string frame = r.Frame(screen);
    screen.SetColour(7, 1);
    screen.Clear();
    screen.Put(1, 1, 'F', 0x70);
    frame += r.Frame(screen);
    EXPECT_EQ(frame.find("\x1b[0;3"), std::string::npos);
    EXPECT_EQ(frame.find("\x1b[0;4"), std::string::npos);
    EXPECT_NE(frame.find("\x1b[0;7mF"), std::string::npos);
}

TEST(Renderer, GlyphsInUtf8OrAscii) {
    Screen screen;
    Renderer utf8({true, 16});
    Renderer ascii({false, 8});
    utf8.Frame(screen);
    ascii.Frame(screen);
    screen.Put(4, 4, 0x07, 0x07);  // the menu's check mark: a bullet, never the bell
    screen.Put(4, 5, 0xC9, 0x07);
    screen.Put(4, 6, 0xCD, 0x07);
    EXPECT_EQ(utf8.Frame(screen), "\x1b[4;4H\xe2\x80\xa2\xe2\x95\x94\xe2\x95\x90");
    EXPECT_EQ(ascii.Frame(screen), "\x1b[4;4H*+=");
}

TEST(Renderer, TextCursorShownWhereTheTextGoes) {
    Screen screen;
    Renderer r;
    std::string first = r.Frame(screen);
    EXPECT_NE(first.find("\x1b[?25l"), std::string::npos);
    screen.Locate(3, 4, true);
    EXPECT_EQ(r.Frame(screen), "\x1b[3;4H\x1b[?25h");
    // Drawing hides it meanwhile and puts it back.
    screen.Put(10, 10, 'z', 0x07);
    EXPECT_EQ(r.Frame(screen), "\x1b[?25l\x1b[10;10Hz\x1b[3;4H\x1b[?25h");
    screen.Locate(3, 4, false);
    EXPECT_EQ(r.Frame(screen), "\x1b[?25l");
}

TEST(Renderer, SmallWindowNoticeThenFullRedraw) {
    Screen screen;
    Renderer r;
    r.Frame(screen);
    std::string notice = r.SmallWindowNotice(20, 60);
    EXPECT_NE(notice.find("60 x 20"), std::string::npos);
    EXPECT_NE(notice.find("80 x 25"), std::string::npos);
    EXPECT_EQ(r.Frame(screen).rfind("\x1b[0m\x1b[2J", 0), 0u);
}

TEST(Cp437, GlyphsOfTheControlRangeAndTheBoxes) {
    const std::pair<int, char32_t> cases[] = {
        {0x00, U' '},     {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'}, {0x1B, U'\u2190'},
        {0x41, U'A'},     {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'},
        {0xBA, U'\u2551'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDA, U'\u250C'},
        {0xDB, U'\u2588'}, {0xDF, U'\u2580'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (auto [byte, code] : cases) {
        EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(byte)), code) << std::hex << byte;
    }
    // Every glyph but the blank of 0x00 leads back to its byte; every
    // byte has a printable ASCII stand-in.
    for (int b = 1; b < 256; ++b) {
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(b))), b) << b;
        char a = Cp437ToAscii(static_cast<std::uint8_t>(b));
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << b;
    }
    EXPECT_EQ(UnicodeToCp437(U'\u4E00'), 0);
}

}  // namespace
}  // namespace platform::terminal
