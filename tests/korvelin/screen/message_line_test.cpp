// The message line: MESSAGE, ASKLINE and ASKDEFAULT in the Message window.
#include "korvelin/screen/message_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"

#include "korvelin/tui/display.h"
#include "tests/korvelin/tui/tui_fixture.h"

namespace {

using platform::testing::Scenario;
using tui_test::Attr;
using tui_test::Cells;
using tui_test::Ch;
using tui_test::Display;

TEST_F(Display, MessageShowsTheFirst77CharactersAfterABlank) {
    OpenMessageWindow();
    std::string text;
    for (int i = 0; i < 100; ++i) text.push_back(static_cast<char>('A' + i % 26));
    korvelin::MESSAGE(k, "an earlier line that must go");
    korvelin::MESSAGE(k, text);
    EXPECT_EQ(Cells(screen, 17, 2, 78), " " + text.substr(0, 77));
    EXPECT_EQ(static_cast<unsigned char>(Ch(screen, 17, 80)), 0xBA);
    EXPECT_EQ(Attr(screen, 17, 3), 0x1F);
}

TEST_F(Display, AskDefaultShowsTheDefaultAndReturnsItOnEnter) {
    OpenMessageWindow();
    std::string shown;
    s.script()
        .When("Enter Object name: [M31]")
        .Do([&](platform::Platform&) { shown = Cells(screen, 17, 2, 28); })
        .Enter();
    std::string answer;
    s.Run([&](platform::Platform&) { answer = korvelin::ASKDEFAULT(k, "Enter Object name: ", "M31"); });
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(answer, "M31");
    EXPECT_EQ(shown, " Enter Object name: [M31]   ");
    EXPECT_EQ(Cells(screen, 17, 2, 78), std::string(78, ' '));   // the line is blanked afterwards
}

TEST_F(Display, AskDefaultEchoStartsOnTheLastBlank) {
    OpenMessageWindow();
    std::string echo;
    s.script()
        .When("Enter Object name: [M31]")
        .Type("NGC")
        .When("NGC")
        .Do([&](platform::Platform&) { echo = Cells(screen, 17, 2, 31); })
        .Enter();
    std::string answer;
    s.Run([&](platform::Platform&) { answer = korvelin::ASKDEFAULT(k, "Enter Object name: ", "M31"); });
    EXPECT_EQ(s.failure, "");
    EXPECT_EQ(answer, "NGC");
    EXPECT_EQ(echo, " Enter Object name: [M31] NGC  ");
}

// Only printable characters enter an answer: Escape, Tab, Ctrl-U, DEL and
// the extended keys typed by mistake never reach a name or a comment.
TEST_F(Display, AskLineTakesPrintableCharactersOnly) {
    using platform::ExtendedKey;
    namespace Scan = platform::Scan;
    struct Case {
        std::vector<std::string> keys;
        std::string answer;
    } cases[] = {
        {{"\b"}, ""},
        {{"\b", "a", "b", "\b", "c"}, "ac"},
        {{"\x1b"}, ""},
        {{"Z", "C", "\t", "\x15", "\x7f", " ", "1"}, "ZC 1"},
        {{ExtendedKey(Scan::Left), "M", ExtendedKey(Scan::F5), "3", ExtendedKey(Scan::Del), "1"}, "M31"},
        {{"\x9b", "\xe1"}, "\x9b\xe1"},   // code page 437 letters are text
    };
    for (const Case& c : cases) {
        OpenMessageWindow();
        s.script().When("Comment?");
        for (const std::string& key : c.keys) s.script().Key(key);
        s.script().Enter();
        std::string answer = "unset";
        s.Run([&](platform::Platform&) { answer = korvelin::ASKLINE(k, "Comment?"); });
        EXPECT_EQ(s.failure, "");
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(Display, AskLineEchoComesBackAfterATrapHandlerRedraws) {
    OpenMessageWindow();
    bool served = false;
    s.io.keyboard.SetTrap(platform::Trap::F1, [&] {
        served = true;
        korvelin_test::OpenStatusMessageWindow(k);
    });
    s.io.keyboard.TrapOn(platform::Trap::F1, true);
    std::string echo;
    s.script()
        .When("Observer:")
        .Type("ab")
        .F(1)
        .Type("c")
        .When("abc")
        .Do([&](platform::Platform&) { echo = Cells(screen, 17, 1, 15); })
        .Enter();
    std::string answer;
    s.Run([&](platform::Platform&) { answer = korvelin::ASKLINE(k, "Observer:"); });
    EXPECT_EQ(s.failure, "");
    EXPECT_TRUE(served);
    EXPECT_EQ(answer, "abc");
    // The redraw wiped the message line; the question and the echo are back.
    EXPECT_EQ(echo.substr(1), " Observer:abc ");
}

}  // namespace
