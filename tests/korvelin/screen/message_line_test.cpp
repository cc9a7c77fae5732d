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

// The blank takes column 2 and the text columns 3 to 79, so 77 characters are what fits before the
// border in column 80. The last one shown is number 77, a Y; the other 23 are dropped rather than
// written over the border or wrapped.
TEST_F(Display, MessageShowsTheFirst77CharactersAfterABlank) {
    OpenMessageWindow();
    std::string text;
    for (int i = 0; i < 100; ++i) text.push_back(static_cast<char>('A' + i % 26));
    korvelin::MESSAGE(K, "an earlier line that must go");
    korvelin::MESSAGE(K, text);
    EXPECT_EQ(Cells(Screen, 17, 2, 78), " " + text.substr(0, 77));
    // The cast matters where char is signed: 0xBA would otherwise compare as a negative number and
    // not match.
    EXPECT_EQ(static_cast<unsigned char>(Ch(Screen, 17, 80)), 0xBA);
    EXPECT_EQ(Attr(Screen, 17, 3), 0x1F);
}

TEST_F(Display, AskDefaultShowsTheDefaultAndReturnsItOnEnter) {
    OpenMessageWindow();
    std::string shown;
    // The line is captured while the question is still waiting, because it is blanked by the time
    // Run returns.
    S.script()
        .When("Enter Object name: [M31]")
        .Do([&](platform::Platform&) { shown = Cells(Screen, 17, 2, 28); })
        .Enter();
    std::string answer;
    S.Run([&](platform::Platform&) { answer = korvelin::ASKDEFAULT(K, "Enter Object name: ", "M31"); });
    EXPECT_EQ(S.Failure, "");
    EXPECT_EQ(answer, "M31");
    EXPECT_EQ(shown, " Enter Object name: [M31]   ");
    EXPECT_EQ(Cells(Screen, 17, 2, 78), std::string(78, ' '));   // the line is blanked afterwards
}

// One blank stays between the bracket in column 26 and the echo, which starts in column 28. Typed
// text replaces the default instead of being added to it.
TEST_F(Display, AskDefaultEchoStartsOnTheLastBlank) {
    OpenMessageWindow();
    std::string echo;
    S.script()
        .When("Enter Object name: [M31]")
        .Type("NGC")
        .When("NGC")
        .Do([&](platform::Platform&) { echo = Cells(Screen, 17, 2, 31); })
        .Enter();
    std::string answer;
    S.Run([&](platform::Platform&) { answer = korvelin::ASKDEFAULT(K, "Enter Object name: ", "M31"); });
    EXPECT_EQ(S.Failure, "");
    EXPECT_EQ(answer, "NGC");
    EXPECT_EQ(echo, " Enter Object name: [M31] NGC  ");
}

// Only printable characters enter an answer: Escape, Tab, Ctrl-U, DEL and
// the extended keys typed by mistake never reach a name or a comment.
TEST_F(Display, AskLineTakesPrintableCharactersOnly) {
    using platform::ExtendedKey;
    namespace Scan = platform::Scan;
    // Each key is a string of its own because an extended key has to arrive as one keystroke, not
    // as separate characters. A backspace on an empty answer does nothing; after a and b it
    // removes the b, so c gives "ac".
    struct Case {
        std::vector<std::string> Keys;
        std::string Answer;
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
        S.script().When("Comment?");
        for (const std::string& key : c.Keys) S.script().Key(key);
        S.script().Enter();
        // Two cases expect an empty answer, so the starting value must differ from it, or an
        // ASKLINE that did not return would pass.
        std::string answer = "unset";
        S.Run([&](platform::Platform&) { answer = korvelin::ASKLINE(K, "Comment?"); });
        EXPECT_EQ(S.Failure, "");
        EXPECT_EQ(answer, c.Answer);
    }
}

// The trap is served in the middle of an answer: "ab" is typed before F1 and "c" after it, so both
// halves must survive the handler.
TEST_F(Display, AskLineEchoComesBackAfterATrapHandlerRedraws) {
    OpenMessageWindow();
    // Without this flag the test would also pass if F1 were simply ignored, as the answer and echo
    // would look the same.
    bool served = false;
    S.Io.Keyboard.SetTrap(platform::Trap::F1, [&] {
        served = true;
        korvelin_test::OpenStatusMessageWindow(K);
    });
    S.Io.Keyboard.TrapOn(platform::Trap::F1, true);
    std::string echo;
    S.script()
        .When("Observer:")
        .Type("ab")
        .F(1)
        .Type("c")
        .When("abc")
        .Do([&](platform::Platform&) { echo = Cells(Screen, 17, 1, 15); })
        .Enter();
    std::string answer;
    S.Run([&](platform::Platform&) { answer = korvelin::ASKLINE(K, "Observer:"); });
    EXPECT_EQ(S.Failure, "");
    EXPECT_TRUE(served);
    EXPECT_EQ(answer, "abc");
    // The redraw wiped the message line; the question and the echo are back.
    EXPECT_EQ(echo.substr(1), " Observer:abc ");
}

}  // namespace
