// What the terminal description (terminfo, through libtinfo) tells about the
// terminal: whether it can place the cursor at all, its colours, whether it
// has an alternate screen and xterm mouse reports, and its own key strings.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::terminal {

struct Terminfo {
    bool Found = false;             // the description of the terminal type exists
    bool CursorAddressing = false;  // cup: a cell can be reached directly
    int Colours = 0;                // below 8: none, the screen is monochrome
    // The strings that enter and leave the alternate screen, without their
    // padding; empty when the terminal has none.
    std::string EnterAlternate, LeaveAlternate;
    bool Mouse = false;             // kmous: the terminal sends xterm mouse reports
    // Key strings and the key texts they stand for.
    std::vector<std::pair<std::string, std::string>> Keys;
};

// The description of the terminal type term (TERM); fd is the terminal.
Terminfo ReadTerminfo(const char* term, int fd);

// Empty when the programs can draw their screen on such a terminal;
// otherwise the one line that says why not and what to do. term is null
// when TERM is not set.
std::string Refusal(const char* term, const Terminfo& info);

// A terminfo string without its padding ($<5>, $<2*/>).
std::string WithoutPadding(std::string_view capability);

}  // namespace platform::terminal
