// The terminal console's tty modes: the raw mode and what entering and
// leaving the program's modes writes.
#pragma once

#include <termios.h>

namespace platform::terminal {

// Entering and leaving, beyond the alternate screen the terminal's
// description gives: the cursor hidden, the mouse (press, drag and release,
// SGR coordinates, the highlight mode saved) where the terminal reports it,
// and Alt sent as ESC (the terminal's own setting saved).
inline constexpr const char* CursorHidden = "\x1b[?25l";
inline constexpr const char* AltAsEscapeOn = "\x1b[?1036s\x1b[?1036h";
inline constexpr const char* MouseOn = "\x1b[?1001s\x1b[?1000h\x1b[?1002h\x1b[?1006h";
inline constexpr const char* MouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
inline constexpr const char* HighlightRestore = "\x1b[?1001r";
inline constexpr const char* AltAsEscapeRestore = "\x1b[?1036r";
inline constexpr const char* PlainAndCursorShown = "\x1b[0m\x1b[?25h";
// Without an alternate screen the program's screen is cleared on the way out.
inline constexpr const char* ClearForShell = "\x1b[2J\x1b[H";
inline constexpr const char* KittyPop = "\x1b[<u";
// Kitty keyboard flags: disambiguate (1), event types (2), all keys as
// escape codes (8), the text of the key (16). Pushed on the alternate
// screen, whose stack is its own.
inline constexpr const char* KittyPush = "\x1b[>27u";

// The terminal's own modes made raw: bytes as they come, no echo, no
// signals from keys, reads that never wait.
termios RawMode(const termios& saved);

}  // namespace platform::terminal
