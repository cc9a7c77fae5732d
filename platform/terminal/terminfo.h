// What the terminal description (terminfo, through libtinfo) tells about the
// terminal: its colours and its own key strings.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform::terminal {

struct Terminfo {
    bool found = false;
    int colours = 8;
    // Key strings and the key texts they stand for.
    std::vector<std::pair<std::string, std::string>> keys;
};

// The description of $TERM for the terminal on fd; without one, 8 colours and no keys.
Terminfo ReadTerminfo(int fd);

}  // namespace platform::terminal
