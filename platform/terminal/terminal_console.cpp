/*
 * Runs the program's console on /dev/tty. Open checks the terminal first, then fills g_signal, the
 * state shared with the signal handlers, and Start switches the modes. After that the program
 * alternates Poll, which turns signals and bytes into events for the keyboard and mouse, Present,
 * which writes the frame the renderer computes, and Wait, which sleeps until input, a signal's
 * wake-up or a deadline. Shutdown gives the terminal back and closes the descriptors; it takes
 * effect once.
 */
#include "platform/terminal/terminal_console.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/tiocl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/platform.h"
#include "platform/cp437.h"
#include "platform/terminal/monotonic.h"
#include "platform/terminal/terminal_modes.h"
#include "platform/terminal/terminal_queries.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminfo.h"

namespace platform::terminal {

namespace {

// The left Alt key in the kernel's shift state (KG_ALT).
constexpr int AltShiftBit = 3;
// Seconds between reads of the Alt state. Wait caps its sleep at the same value, because a bare
// Alt press on the Linux console sends no bytes that could end the sleep.
constexpr double ShiftPollInterval = 0.025;

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::Open(std::string& error) {
    // g_signal holds a single terminal, so a second console is refused until Shutdown sets Tty
    // back to -1.
    if (g_signal.Tty >= 0) {
        error = "the terminal is already in use by this program";
        return nullptr;
    }
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("no terminal (/dev/tty: ") + std::strerror(errno) + ")";
        return nullptr;
    }
    termios saved{};
    if (!isatty(fd) || tcgetattr(fd, &saved) != 0) {
        error = "no terminal (/dev/tty is not a terminal)";
        close(fd);
        return nullptr;
    }
    // The terminal's description decides before anything is written to it.
    const char* term = std::getenv("TERM");
    Terminfo info = ReadTerminfo(term, fd);
    if (std::string refusal = Refusal(term, info); !refusal.empty()) {
        error = refusal;
        close(fd);
        return nullptr;
    }
    // The self-pipe that lets a signal end Wait's sleep: the read end goes to the console, the
    // write end to g_signal. Non-blocking, so a write to a full pipe returns instead of stalling.
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    RenderOptions options;
    options.Utf8 = LocaleIsUtf8();
    options.Colours = info.Colours;

    // From here the console owns fd and the read end, and Shutdown closes them; the error paths
    // above close fd themselves. The constructor is private, so make_unique cannot call it.
    std::unique_ptr<TerminalConsole> console(new TerminalConsole(fd, wake[0], options));
    console->termName_ = term ? term : "";
    console->enterAlternate_ = info.EnterAlternate;
    console->leaveAlternate_ = info.LeaveAlternate;
    console->mouse_ = info.Mouse;
    for (auto& [sequence, key] : info.Keys) console->decoder_.AddKeyString(sequence, key);

    console->ProbeLinuxConsole();

    // Must be filled before Start, which installs the handlers that work from this state.
    g_signal.Tty = fd;
    g_signal.WakeWrite = wake[1];
    g_signal.Saved = saved;
    g_signal.Raw = RawMode(saved);
    console->Start();
    return console;
}

TerminalConsole::TerminalConsole(int tty, int wakeRead, RenderOptions options)
    : tty_(tty), wakeRead_(wakeRead), renderer_(options), decoder_(options.Utf8) {}

TerminalConsole::~TerminalConsole() {
    if (!done_) Shutdown(Screen{}, false);
}

// The order matters: the strings the handlers write and the cleared flags have to be in place
// before the handlers go in, and the handlers before raw mode, so that a signal in between still
// finds a way to give the terminal back.
void TerminalConsole::Start() {
    Prepare();
    g_signal.Restored = 0;
    g_signal.EndSignal = 0;
    g_signal.HaltRequest = 0;
    InstallHandlers();
    EnterRawMode();
    QueryKeyboardProtocol();
    ReadSize();
}

// A write may take part of the bytes, so the loop goes on with the rest: of 5000 bytes with 4096
// taken, 904 remain. An interrupted write is retried; another failure drops the rest, and EIO also
// marks the terminal as hung up.
void TerminalConsole::WriteOut(const std::string& bytes) {
    if (hungUp_) return;
    const char* data = bytes.data();
    std::size_t length = bytes.size();
    while (length > 0) {
        ssize_t n = write(tty_, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (errno == EIO) hungUp_ = true;
            return;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

// A failed query or a zero size keeps the last known size, 80 x 25 at the start. A window of 100
// columns and 24 rows counts as too small, since both dimensions must fit.
void TerminalConsole::ReadSize() {
    winsize ws{};
    if (ioctl(tty_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows_ = ws.ws_row;
        columns_ = ws.ws_col;
    }
    tooSmall_ = rows_ < Screen::Rows || columns_ < Screen::Columns;
}

// Clearing noticeShown_ lets Present write the small-window notice again, now with the new size.
void TerminalConsole::Redraw(const Screen& screen) {
    renderer_.Invalidate();
    noticeShown_ = false;
    Present(screen);
}

void TerminalConsole::Present(const Screen& screen) {
    if (done_ || g_signal.Restored) return;
    if (tooSmall_) {
        // Once per size; the program goes on drawing into its screen.
        if (!noticeShown_) WriteOut(renderer_.SmallWindowNotice(rows_, columns_));
        noticeShown_ = true;
        return;
    }
    std::string frame = renderer_.Frame(screen);
    if (!frame.empty()) WriteOut(frame);
}

void TerminalConsole::Deliver(Platform& io, const std::vector<InputEvent>& events) {
    if (!events.empty()) fresh_ = true;
    for (const InputEvent& e : events) {
        if (e.Kind == InputKind::KittyFlags) {
            EnableKittyKeyboard();  // a late answer to the query
        } else {
            DeliverInput(e, io.Keyboard, io.Mouse);
        }
    }
}

// Signals come first, then the input read along with the start-up replies, which is older than
// what the terminal holds now. The redraw waits until the end, after ReadSize, so it uses the new
// size.
void TerminalConsole::Poll(Platform& io) {
    if (done_) return;
    bool redraw = false, resized = false;
    TakeSignals(io, resized, redraw);

    if (!early_.empty()) {
        Deliver(io, early_);
        early_.clear();
    }
    double now = MonotonicNow();
    if (linuxConsole_ && now - lastShiftPoll_ >= ShiftPollInterval) {
        lastShiftPoll_ = now;
        // The byte carries the request code in and the shift state out. Bit 3 gives the mask 8: a
        // state of 9 means Alt is down, a state of 1 that it is not.
        char state = TIOCL_GETSHIFTSTATE;
        if (ioctl(tty_, TIOCLINUX, &state) == 0) {
            bool down = state & (1 << AltShiftBit);
            if (down != altDown_) {
                io.Keyboard.SetAltHeld(down);
                fresh_ = true;
            }
            altDown_ = down;
        }
    }
    if (!hungUp_) {
        char buffer[4096];
        for (;;) {
            ssize_t n = read(tty_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n < 0 && errno == EIO) hungUp_ = true;
                break;
            }
            Deliver(io, decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), now));
            // A full buffer may mean that more is waiting, so 4096 bytes lead to another read,
            // while 100 end the loop.
            if (static_cast<std::size_t>(n) < sizeof buffer) break;
        }
    }
    // A lone ESC becomes Escape once its pause has passed.
    if (decoder_.Deadline() >= 0) Deliver(io, decoder_.Feed({}, now));

    if (resized) {
        bool wasSmall = tooSmall_;
        int oldRows = rows_, oldColumns = columns_;
        ReadSize();
        // Skips the redraw when the window was and still is too small at an unchanged size: the
        // notice on it is still right.
        if (!tooSmall_ || !wasSmall || oldRows != rows_ || oldColumns != columns_) redraw = true;
    }
    if (redraw) Redraw(io.Screen);
}

void TerminalConsole::Wait(Platform&, double seconds) {
    if (done_) return;
    // Input taken by the last poll (a click, an Alt tap) is not a waiting
    // key, but the program must see it before it idles.
    if (fresh_) {
        fresh_ = false;
        return;
    }
    double timeout = seconds;
    double now = MonotonicNow();
    if (double deadline = decoder_.Deadline(); deadline >= 0) timeout = std::min(timeout, deadline - now);
    if (linuxConsole_) timeout = std::min(timeout, ShiftPollInterval);
    // These events have already left the terminal's queue, so ppoll would not wake for them.
    if (!early_.empty()) timeout = 0;
    // A decoder deadline already past gives a negative value, which ppoll would reject.
    timeout = std::max(timeout, 0.0);
    // The pipe stands first so that a count of 1 leaves out the terminal.
    pollfd p[2] = {{wakeRead_, POLLIN, 0}, {tty_, POLLIN, 0}};
    // A terminal that hung up stays readable for ever: wait on the pipe alone.
    int count = hungUp_ ? 1 : 2;
    // ppoll takes the timeout to the nanosecond: the gate wait polls the
    // board every few tens of microseconds near a gate's end, which
    // millisecond poll() would round up to a whole millisecond.
    timespec span{};
    span.tv_sec = static_cast<time_t>(timeout);
    // The fraction in nanoseconds: 1.25 s becomes 1 s and 250000000 ns.
    span.tv_nsec = static_cast<long>((timeout - static_cast<double>(span.tv_sec)) * 1e9);
    int r = ppoll(p, count, &span, nullptr);
    if (r > 0 && count == 2 && (p[1].revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp_ = true;
}

void TerminalConsole::Shutdown(const Screen& screen, bool keepText) {
    if (done_) return;
    done_ = true;
    alarm(0);
    if (consoleSound_) ioctl(tty_, KIOCSOUND, 0);
    // Comes before the text is written, so that the text lands on the normal screen and not on the
    // alternate one.
    RestoreModes();
    if (keepText) {
        // The screen's text on the normal screen, so a fatal screen can
        // still be read after the program has ended.
        int first = 0, last = 0;
        // Finds the first and last rows with something on them. With text on rows 3 and 7, rows 3
        // to 7 are printed, the blank ones between included.
        for (int r = 1; r <= Screen::Rows; ++r) {
            std::string row = screen.RowText(r);
            // The explicit length 3 is needed: without it the string would end at the NUL and hold
            // just the space.
            if (row.find_first_not_of(std::string(" \0\xff", 3)) != std::string::npos) {
                if (first == 0) first = r;
                last = r;
            }
        }
        std::string text;
        for (int r = first; first != 0 && r <= last; ++r) {
            std::string row = screen.RowText(r);
            std::size_t end = row.find_last_not_of(std::string(" \0\xff", 3));
            row = end == std::string::npos ? std::string() : row.substr(0, end + 1);
            for (char c : row) {
                auto ch = static_cast<std::uint8_t>(c);
                if (Utf8()) {
                    AppendUtf8(text, Cp437ToUnicode(ch));
                } else {
                    text += Cp437ToAscii(ch);
                }
            }
            text += "\r\n";
        }
        WriteOut(text);
    }
    // The handlers go before the descriptors are closed, since g_signal still refers to them until
    // the lines below.
    RemoveHandlers();
    g_signal.Tty = -1;
    if (g_signal.WakeWrite >= 0) close(g_signal.WakeWrite);
    g_signal.WakeWrite = -1;
    close(wakeRead_);
    close(tty_);
}

}  // namespace platform::terminal
