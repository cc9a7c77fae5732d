// The terminal console's sound: the Linux console's speaker where it is
// ours, the terminal's bell everywhere else.
#include <linux/kd.h>
#include <sys/ioctl.h>

#include "platform/terminal/monotonic.h"
#include "platform/terminal/terminal_console.h"

namespace platform::terminal {

namespace {

constexpr double BellInterval = 0.25;

}  // namespace

void TerminalConsole::Sound(int hz) {
    if (done_) return;
    if (consoleSound_) {
        ioctl(tty_, KIOCSOUND, hz > 0 ? 1193182 / hz : 0);
        return;
    }
    // A terminal emulator has only its bell; the two tones of one beep ring it once.
    if (hz <= 0) return;
    double now = MonotonicNow();
    if (lastBell_ >= 0 && now - lastBell_ < BellInterval) return;
    lastBell_ = now;
    WriteOut("\a");
}

void TerminalConsole::Bell() {
    if (done_) return;
    if (consoleSound_) {
        // 750 Hz for 120 ms; the kernel times it, so this returns at once.
        ioctl(tty_, KDMKTONE, (120 << 16) | (1193182 / 750));
        return;
    }
    lastBell_ = MonotonicNow();
    WriteOut("\a");
}

}  // namespace platform::terminal
