#include "platform/terminal/terminal_queries.h"

#include <linux/kd.h>
#include <linux/tiocl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/terminal/monotonic.h"
#include "platform/terminal/terminal_console.h"
#include "platform/terminal/terminal_modes.h"

namespace platform::terminal {

namespace {

constexpr const char* KittyQuery = "\x1b[?u\x1b[c";
constexpr double QueryTimeout = 0.5;
constexpr double DrainTimeout = 0.2;

}  // namespace

bool LocaleIsUtf8() {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string v;
        for (const char* p = value; *p; ++p) v += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
    }
    return false;
}

void TerminalConsole::ProbeLinuxConsole() {
    // Linux virtual console: the kernel's shift state answers, and the
    // speaker may be ours.
    char shift = TIOCL_GETSHIFTSTATE;
    linuxConsole_ = ioctl(tty_, TIOCLINUX, &shift) == 0;
    consoleSound_ = linuxConsole_ && ioctl(tty_, KIOCSOUND, 0) == 0;
}

ssize_t TerminalConsole::ReadBefore(double deadline, char* buffer, std::size_t size) {
    for (;;) {
        double left = deadline - MonotonicNow();
        if (left <= 0) return 0;
        pollfd p{tty_, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(std::ceil(left * 1000)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0 || !(p.revents & POLLIN)) return 0;
        return read(tty_, buffer, size);
    }
}

void TerminalConsole::QueryKeyboardProtocol() {
    // A terminal that speaks the kitty keyboard protocol answers the first
    // query before the device attributes; every terminal answers the second.
    WriteOut(KittyQuery);
    double end = MonotonicNow() + QueryTimeout;
    bool answered = false;
    while (!answered) {
        char buffer[256];
        ssize_t n = ReadBefore(end, buffer, sizeof buffer);
        if (n <= 0) break;
        for (const InputEvent& e : decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), MonotonicNow())) {
            if (e.Kind == InputKind::KittyFlags) {
                EnableKittyKeyboard();
            } else if (e.Kind == InputKind::DeviceAttributes) {
                answered = true;
            } else {
                early_.push_back(e);
            }
        }
    }
}

void TerminalConsole::EnableKittyKeyboard() {
    if (kitty_) return;
    kitty_ = true;
    std::string modes = KittyPush;
    // A terminal that speaks the kitty protocol reports the mouse too,
    // whatever its description says.
    if (!mouse_) modes += MouseOn;
    mouse_ = true;
    WriteOut(modes);
    Prepare();
}

void TerminalConsole::DrainMouse() {
    // A report may still be on its way: ask where the cursor is and drop
    // everything up to the answer, so nothing lands in the shell.
    WriteOut("\x1b[6n");
    std::string seen;
    double end = MonotonicNow() + DrainTimeout;
    while (!hungUp_) {
        char buffer[256];
        ssize_t n = ReadBefore(end, buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
        // The answer: ESC [ row ; column R.
        std::size_t at = seen.rfind("\x1b[");
        if (at != std::string::npos) {
            std::size_t i = at + 2;
            while (i < seen.size() && ((seen[i] >= '0' && seen[i] <= '9') || seen[i] == ';')) ++i;
            if (i < seen.size() && seen[i] == 'R') break;
        }
        if (seen.size() > 4096) seen.erase(0, seen.size() - 64);
    }
}

}  // namespace platform::terminal
