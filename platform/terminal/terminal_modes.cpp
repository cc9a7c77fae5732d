/*
 * Builds the termios settings and escape strings that take the terminal over and give it back.
 * EnterRawMode and RestoreModes apply them with the termios copies in g_signal, which the signal
 * handlers use too. Those handlers replay strings stored by Prepare, so a change to mouse_ or
 * kitty_ needs a new Prepare call.
 */
#include "platform/terminal/terminal_modes.h"

#include <string>

#include "platform/terminal/terminal_console.h"
#include "platform/terminal/terminal_signals.h"

namespace platform::terminal {

termios RawMode(const termios& saved) {
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // ISIG off: Ctrl-C and Ctrl-Z are keys, so a stray one cannot end a run.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    return raw;
}

std::string TerminalConsole::EnterModes() const {
    std::string modes = enterAlternate_ + CursorHidden;
    if (mouse_) modes += MouseOn;
    modes += AltAsEscapeOn;
    if (kitty_) modes += KittyPush;
    return modes;
}

std::string TerminalConsole::LeaveModes(bool withMouse) const {
    std::string modes;
    if (mouse_ && withMouse) modes += MouseOff;
    // Comes before leaveAlternate_, because the flags were pushed on the alternate screen's own
    // stack.
    if (kitty_) modes += KittyPop;
    if (mouse_) modes += HighlightRestore;
    modes += AltAsEscapeRestore;
    modes += PlainAndCursorShown;
    modes += enterAlternate_.empty() ? std::string(ClearForShell) : leaveAlternate_;
    return modes;
}

void TerminalConsole::EnterRawMode() {
    tcsetattr(tty_, TCSAFLUSH, &g_signal.Raw);
    WriteOut(EnterModes());
}

void TerminalConsole::RestoreModes() {
    if (g_signal.Restored) return;
    // Done while the tty is still raw, so late reports and the cursor answer are not echoed.
    if (mouse_) {
        WriteOut(MouseOff);
        DrainMouse();
    }
    WriteOut(LeaveModes(false));
    tcsetattr(tty_, TCSAFLUSH, &g_signal.Saved);
    g_signal.Restored = 1;
}

}  // namespace platform::terminal
