/*
 * Looks the terminal type up in terminfo and turns the answer into plain data. ReadTerminfo loads
 * the entry, copies the wanted capabilities into a Terminfo and frees the entry, so the result
 * does not depend on curses state. A failed lookup is reported as Found being false, which Refusal
 * turns into a message.
 */
#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

#include "platform/keyboard.h"

namespace platform::terminal {

namespace {

std::string StringCapability(const char* name) {
    char* value = tigetstr(const_cast<char*>(name));
    // Null means the terminal lacks the capability, -1 that the name is no string capability; both
    // become an empty string.
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return value;
}

}  // namespace

std::string WithoutPadding(std::string_view capability) {
    std::string out;
    for (std::size_t i = 0; i < capability.size(); ++i) {
        if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
            std::size_t end = capability.find('>', i + 2);
            if (end != std::string_view::npos) {
                // Stops on the '>', which the loop's ++i then passes: "ab$<5>c" jumps from i = 2
                // to 5 and gives "abc". A "$<" that is never closed stays as text.
                i = end;
                continue;
            }
        }
        out += capability[i];
    }
    return out;
}

Terminfo ReadTerminfo(const char* term, int fd) {
    Terminfo info;
    if (term == nullptr || *term == '\0') return info;
    int err = 0;
    // With err supplied, setupterm returns on failure; with a null pointer it would print a
    // message and exit.
    if (setupterm(term, fd, &err) != OK) return info;
    info.Found = true;
    info.CursorAddressing = !StringCapability("cup").empty();
    int count = tigetnum(const_cast<char*>("colors"));
    // tigetnum answers a missing number with a negative value, which leaves Colours at 0.
    if (count > 0) info.Colours = count;
    info.EnterAlternate = WithoutPadding(StringCapability("smcup"));
    info.LeaveAlternate = WithoutPadding(StringCapability("rmcup"));
    // Both or neither: entering the alternate screen without a way back would leave the shell on
    // it.
    if (info.EnterAlternate.empty() || info.LeaveAlternate.empty()) {
        info.EnterAlternate.clear();
        info.LeaveAlternate.clear();
    }
    info.Mouse = !StringCapability("kmous").empty();
    struct Name {
        const char* Cap;
        int Scan;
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
        std::string value = StringCapability(n.Cap);
        if (!value.empty()) info.Keys.emplace_back(value, ExtendedKey(n.Scan));
    }
    // Detached before it is freed, so curses does not keep a dangling cur_term. The strings above
    // are copies and outlive it.
    TERMINAL* description = cur_term;
    set_curterm(nullptr);
    del_curterm(description);
    return info;
}

std::string Refusal(const char* term, const Terminfo& info) {
    constexpr const char* Such = " (xterm-256color, linux, tmux-256color, ...)";
    if (term == nullptr || *term == '\0') return std::string("TERM is not set: set it to the terminal's type") + Such;
    std::string name = term;
    if (!info.Found) {
        return "no terminfo description of TERM=" + name + ": set TERM to the terminal's type" + Such +
               " or install its description";
    }
    if (!info.CursorAddressing) {
        return "TERM=" + name + " cannot place the cursor: use a terminal that can" + Such;
    }
    return {};
}

}  // namespace platform::terminal
