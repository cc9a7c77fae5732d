#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

#include "platform/keyboard.h"

namespace platform::terminal {

Terminfo ReadTerminfo(int fd) {
    Terminfo info;
    int err = 0;
    if (setupterm(nullptr, fd, &err) != OK) return info;
    info.found = true;
    int count = tigetnum(const_cast<char*>("colors"));
    if (count > 0) info.colours = count;
    struct Name {
        const char* cap;
        int scan;
    };
    static const Name names[] = {
        {"kf1", Scan::F1},     {"kf2", Scan::F2},     {"kf3", Scan::F3},      {"kf4", Scan::F4},
        {"kf5", Scan::F5},     {"kf6", Scan::F6},     {"kf7", Scan::F7},      {"kf8", Scan::F8},
        {"kf9", Scan::F9},     {"kf10", Scan::F10},   {"kf11", Scan::F11},    {"kf12", Scan::F12},
        {"khome", Scan::Home}, {"kend", Scan::End},   {"kcuu1", Scan::Up},    {"kcud1", Scan::Down},
        {"kcub1", Scan::Left}, {"kcuf1", Scan::Right}, {"kich1", Scan::Ins},  {"kdch1", Scan::Del},
        {"kpp", Scan::PgUp},   {"knp", Scan::PgDn},
    };
    for (const Name& n : names) {
        char* value = tigetstr(const_cast<char*>(n.cap));
        if (value == nullptr || value == reinterpret_cast<char*>(-1)) continue;
        info.keys.emplace_back(value, ExtendedKey(n.scan));
    }
    TERMINAL* description = cur_term;
    set_curterm(nullptr);
    del_curterm(description);
    return info;
}

}  // namespace platform::terminal
