// What the terminal's description decides: terminals that cannot carry the
// screen are refused in one line, the others give their colours, their
// alternate screen and their mouse. These use the descriptions every Linux
// system carries (ncurses-base).
#include "platform/terminal/terminfo.h"

#include <gtest/gtest.h>

namespace platform::terminal {
namespace {

struct Case {
    const char* Term;
    bool Usable;
    bool Monochrome;
    bool Alternate;
    bool Mouse;
};

TEST(Terminfo, DescriptionsDecideWhatIsUsed) {
    const Case cases[] = {
        {"xterm-256color", true, false, true, true},
        {"tmux-256color", true, false, true, true},
        {"linux", true, false, false, true},   // the console: 8 colours, no alternate screen
        {"vt100", true, true, false, false},
        {"dumb", false, true, false, false},
        {"no-such-terminal", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Term);
        Terminfo info = ReadTerminfo(c.Term, -1);
        EXPECT_EQ(Refusal(c.Term, info).empty(), c.Usable) << Refusal(c.Term, info);
        EXPECT_EQ(info.Colours < 8, c.Monochrome) << info.Colours;
        EXPECT_EQ(!info.EnterAlternate.empty(), c.Alternate);
        EXPECT_EQ(info.EnterAlternate.empty(), info.LeaveAlternate.empty());
        EXPECT_EQ(info.Mouse, c.Mouse);
        if (c.Usable) {
            // The key strings come along: F1 as the terminal sends it.
            bool f1 = false;
            for (auto& [sequence, key] : info.Keys) f1 = f1 || key == std::string("\0;", 2);
            EXPECT_TRUE(f1);
        }
    }
    EXPECT_NE(ReadTerminfo("xterm-256color", -1).EnterAlternate.find("\x1b[?1049h"), std::string::npos);
}

TEST(Terminfo, RefusalsSayWhyInOneLine) {
    EXPECT_EQ(Refusal("dumb", ReadTerminfo("dumb", -1)),
              "TERM=dumb cannot place the cursor: use a terminal that can "
              "(xterm-256color, linux, tmux-256color, ...)");
    EXPECT_EQ(Refusal("nosuch", ReadTerminfo("nosuch", -1)),
              "no terminfo description of TERM=nosuch: set TERM to the terminal's type "
              "(xterm-256color, linux, tmux-256color, ...) or install its description");
    EXPECT_EQ(Refusal(nullptr, ReadTerminfo(nullptr, -1)),
              "TERM is not set: set it to the terminal's type (xterm-256color, linux, tmux-256color, ...)");
    EXPECT_EQ(Refusal("", ReadTerminfo("", -1)), Refusal(nullptr, Terminfo{}));
}

TEST(Terminfo, PaddingIsDropped) {
    EXPECT_EQ(WithoutPadding("\x1b[H\x1b[J$<50>"), "\x1b[H\x1b[J");
    EXPECT_EQ(WithoutPadding("$<2*/>\x1b[?1049h"), "\x1b[?1049h");
    EXPECT_EQ(WithoutPadding("costs $5"), "costs $5");
    EXPECT_EQ(WithoutPadding("$<unclosed"), "$<unclosed");
}

}  // namespace
}  // namespace platform::terminal
