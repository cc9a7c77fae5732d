#include "platform/terminal/terminal_console.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/tiocl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/platform.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/terminfo.h"

namespace platform::terminal {

namespace {

// Entering and leaving, beyond the alternate screen the terminal's
// description gives: the cursor hidden, the mouse (press, drag and release,
// SGR coordinates, the highlight mode saved) where the terminal reports it,
// and Alt sent as ESC (the terminal's own setting saved).
constexpr const char* CursorHidden = "\x1b[?25l";
constexpr const char* AltAsEscapeOn = "\x1b[?1036s\x1b[?1036h";
constexpr const char* MouseOn = "\x1b[?1001s\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* MouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
constexpr const char* HighlightRestore = "\x1b[?1001r";
constexpr const char* AltAsEscapeRestore = "\x1b[?1036r";
constexpr const char* PlainAndCursorShown = "\x1b[0m\x1b[?25h";
// Without an alternate screen the program's screen is cleared on the way out.
constexpr const char* ClearForShell = "\x1b[2J\x1b[H";
constexpr const char* KittyPop = "\x1b[<u";
// Kitty keyboard flags: disambiguate (1), event types (2), all keys as
// escape codes (8), the text of the key (16). Pushed on the alternate
// screen, whose stack is its own.
constexpr const char* KittyPush = "\x1b[>27u";
constexpr const char* KittyQuery = "\x1b[?u\x1b[c";

// The left Alt key in the kernel's shift state (KG_ALT).
constexpr int AltShiftBit = 3;
constexpr double QueryTimeout = 0.5;
constexpr double DrainTimeout = 0.2;
constexpr double ShiftPollInterval = 0.025;
constexpr double BellInterval = 0.25;
constexpr unsigned EndGraceSeconds = 2;

double MonotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// What the signal handlers need to give the terminal back. This is the one
// global of the program: a handler can reach nothing else. Everything in it
// is prepared before the handlers are installed and only read by them.
struct SignalState {
    int tty = -1;
    int wakeWrite = -1;
    termios saved{};
    termios raw{};
    char leave[256] = {};
    std::size_t leaveLength = 0;
    char enter[256] = {};
    std::size_t enterLength = 0;
    volatile sig_atomic_t restored = 0;   // the terminal is in its own modes
    volatile sig_atomic_t endSignal = 0;  // an end signal waits for the next step
    volatile sig_atomic_t haltRequest = 0; // SIGUSR1 came: the next poll asks the run to halt
    struct sigaction previous[NSIG]{};
};
SignalState g_signal;

constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int CrashSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int OtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH, SIGALRM};
// Sent by a dome or weather controller that must close the roof: the OList
// run halts after the entry in progress, as with F10.
constexpr int HaltSignal = SIGUSR1;

void WriteRaw(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void Wake(char why) {
    if (g_signal.wakeWrite >= 0) {
        ssize_t ignored = write(g_signal.wakeWrite, &why, 1);
        (void)ignored;
    }
}

// Async-signal-safe: write() and tcsetattr() only.
void RestoreFromHandler() {
    if (g_signal.restored || g_signal.tty < 0) return;
    WriteRaw(g_signal.tty, g_signal.leave, g_signal.leaveLength);
    tcsetattr(g_signal.tty, TCSANOW, &g_signal.saved);
    g_signal.restored = 1;
}

void ReraiseWithPrevious(int sig) {
    sigaction(sig, &g_signal.previous[sig], nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void OnCrash(int sig, siginfo_t* info, void*) {
    int saved = errno;
    RestoreFromHandler();
    // Back to what was there before (the default, or a sanitizer's report).
    // A fault repeats when the handler returns; a sent signal is raised again.
    sigaction(sig, &g_signal.previous[sig], nullptr);
    if (info == nullptr || info->si_code <= 0 || sig == SIGQUIT || sig == SIGABRT) ReraiseWithPrevious(sig);
    errno = saved;
}

void OnEnd(int sig) {
    int saved = errno;
    if (g_signal.endSignal != 0) {
        // A second one: the program did not get to its end; go at once.
        RestoreFromHandler();
        ReraiseWithPrevious(sig);
    } else {
        // The program ends through its own end at the next step, with its
        // files closed; should it not get there, the alarm ends it.
        g_signal.endSignal = sig;
        Wake('E');
        alarm(EndGraceSeconds);
    }
    errno = saved;
}

void OnAlarm(int) {
    int sig = g_signal.endSignal;
    if (sig == 0) return;
    RestoreFromHandler();
    ReraiseWithPrevious(sig);
}

void OnStop(int) {
    int saved = errno;
    RestoreFromHandler();
    raise(SIGSTOP);
    errno = saved;
}

void OnContinue(int) {
    int saved = errno;
    if (g_signal.tty >= 0) {
        tcsetattr(g_signal.tty, TCSANOW, &g_signal.raw);
        if (g_signal.restored) {
            WriteRaw(g_signal.tty, g_signal.enter, g_signal.enterLength);
            g_signal.restored = 0;
        }
        Wake('C');
    }
    errno = saved;
}

void OnResize(int) {
    int saved = errno;
    Wake('W');
    errno = saved;
}

void OnHalt(int) {
    int saved = errno;
    g_signal.haltRequest = 1;
    Wake('H');
    errno = saved;
}

void Install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, &g_signal.previous[sig]);
}

void InstallHandlers() {
    for (int sig : EndSignals) Install(sig, OnEnd);
    for (int sig : CrashSignals) {
        struct sigaction sa {};
        sa.sa_sigaction = OnCrash;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigaction(sig, &sa, &g_signal.previous[sig]);
    }
    Install(SIGTSTP, OnStop);
    Install(SIGCONT, OnContinue);
    Install(SIGWINCH, OnResize);
    Install(SIGALRM, OnAlarm);
    Install(HaltSignal, OnHalt);
}

void RemoveHandlers() {
    for (int sig : EndSignals) sigaction(sig, &g_signal.previous[sig], nullptr);
    for (int sig : CrashSignals) sigaction(sig, &g_signal.previous[sig], nullptr);
    for (int sig : OtherSignals) sigaction(sig, &g_signal.previous[sig], nullptr);
    sigaction(HaltSignal, &g_signal.previous[HaltSignal], nullptr);
}

// Changes the prepared strings with the signals held off, so a handler
// never sees half of one.
void SetPrepared(const std::string& enter, const std::string& leave) {
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    g_signal.enterLength = std::min(enter.size(), sizeof g_signal.enter);
    std::memcpy(g_signal.enter, enter.data(), g_signal.enterLength);
    g_signal.leaveLength = std::min(leave.size(), sizeof g_signal.leave);
    std::memcpy(g_signal.leave, leave.data(), g_signal.leaveLength);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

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

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::Open(std::string& error) {
    if (g_signal.tty >= 0) {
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
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    RenderOptions options;
    options.utf8 = LocaleIsUtf8();
    options.colours = info.colours;

    std::unique_ptr<TerminalConsole> console(new TerminalConsole(fd, wake[0], options));
    console->termName_ = term ? term : "";
    console->enterAlternate_ = info.enterAlternate;
    console->leaveAlternate_ = info.leaveAlternate;
    console->mouse_ = info.mouse;
    for (auto& [sequence, key] : info.keys) console->decoder_.AddKeyString(sequence, key);

    // Linux virtual console: the kernel's shift state answers, and the
    // speaker may be ours.
    char shift = TIOCL_GETSHIFTSTATE;
    console->linuxConsole_ = ioctl(fd, TIOCLINUX, &shift) == 0;
    console->consoleSound_ = console->linuxConsole_ && ioctl(fd, KIOCSOUND, 0) == 0;

    g_signal.tty = fd;
    g_signal.wakeWrite = wake[1];
    g_signal.saved = saved;
    g_signal.raw = saved;
    termios& raw = g_signal.raw;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // ISIG off: Ctrl-C and Ctrl-Z are keys, so a stray one cannot end a run.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    console->Start();
    return console;
}

TerminalConsole::TerminalConsole(int tty, int wakeRead, RenderOptions options)
    : tty_(tty), wakeRead_(wakeRead), renderer_(options), decoder_(options.utf8) {}

TerminalConsole::~TerminalConsole() {
    if (!done_) Shutdown(Screen{}, false);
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
    if (kitty_) modes += KittyPop;
    if (mouse_) modes += HighlightRestore;
    modes += AltAsEscapeRestore;
    modes += PlainAndCursorShown;
    modes += enterAlternate_.empty() ? std::string(ClearForShell) : leaveAlternate_;
    return modes;
}

void TerminalConsole::Prepare() { SetPrepared(EnterModes(), LeaveModes(true)); }

void TerminalConsole::Start() {
    Prepare();
    g_signal.restored = 0;
    g_signal.endSignal = 0;
    g_signal.haltRequest = 0;
    InstallHandlers();
    tcsetattr(tty_, TCSAFLUSH, &g_signal.raw);
    WriteOut(EnterModes());
    QueryKeyboardProtocol();
    ReadSize();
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
            if (e.kind == InputEvent::Kind::KittyFlags) {
                EnableKittyKeyboard();
            } else if (e.kind == InputEvent::Kind::DeviceAttributes) {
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

void TerminalConsole::ReadSize() {
    winsize ws{};
    if (ioctl(tty_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows_ = ws.ws_row;
        columns_ = ws.ws_col;
    }
    tooSmall_ = rows_ < Screen::Rows || columns_ < Screen::Columns;
}

void TerminalConsole::Redraw(const Screen& screen) {
    renderer_.Invalidate();
    noticeShown_ = false;
    Present(screen);
}

void TerminalConsole::Present(const Screen& screen) {
    if (done_ || g_signal.restored) return;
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
        if (e.kind == InputEvent::Kind::KittyFlags) {
            EnableKittyKeyboard();  // a late answer to the query
        } else {
            DeliverInput(e, io.keyboard, io.mouse);
        }
    }
}

void TerminalConsole::Poll(Platform& io) {
    if (done_) return;
    bool redraw = false, resized = false;
    char why[64];
    for (;;) {
        ssize_t n = read(wakeRead_, why, sizeof why);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (why[i] == 'W') resized = true;
            if (why[i] == 'C') redraw = true;
        }
    }
    // Once: the program's way out may step again while it writes what it holds.
    if (g_signal.endSignal != 0 && !ending_) {
        ending_ = true;
        io.EndOnSignal(g_signal.endSignal);
    }
    if (g_signal.haltRequest != 0) {
        g_signal.haltRequest = 0;
        io.keyboard.RequestHalt();
    }

    if (!early_.empty()) {
        Deliver(io, early_);
        early_.clear();
    }
    double now = MonotonicNow();
    if (linuxConsole_ && now - lastShiftPoll_ >= ShiftPollInterval) {
        lastShiftPoll_ = now;
        char state = TIOCL_GETSHIFTSTATE;
        if (ioctl(tty_, TIOCLINUX, &state) == 0) {
            bool down = state & (1 << AltShiftBit);
            if (down != altDown_) {
                io.keyboard.SetAltHeld(down);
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
            if (static_cast<std::size_t>(n) < sizeof buffer) break;
        }
    }
    // A lone ESC becomes Escape once its pause has passed.
    if (decoder_.Deadline() >= 0) Deliver(io, decoder_.Feed({}, now));

    if (resized) {
        bool wasSmall = tooSmall_;
        int oldRows = rows_, oldColumns = columns_;
        ReadSize();
        if (!tooSmall_ || !wasSmall || oldRows != rows_ || oldColumns != columns_) redraw = true;
    }
    if (redraw) Redraw(io.screen);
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
    if (!early_.empty()) timeout = 0;
    timeout = std::max(timeout, 0.0);
    pollfd p[2] = {{wakeRead_, POLLIN, 0}, {tty_, POLLIN, 0}};
    // A terminal that hung up stays readable for ever: wait on the pipe alone.
    int count = hungUp_ ? 1 : 2;
    // ppoll takes the timeout to the nanosecond: the gate wait polls the
    // board every few tens of microseconds near a gate's end, which
    // millisecond poll() would round up to a whole millisecond.
    timespec span{};
    span.tv_sec = static_cast<time_t>(timeout);
    span.tv_nsec = static_cast<long>((timeout - static_cast<double>(span.tv_sec)) * 1e9);
    int r = ppoll(p, count, &span, nullptr);
    if (r > 0 && count == 2 && (p[1].revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp_ = true;
}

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

void TerminalConsole::Shutdown(const Screen& screen, bool keepText) {
    if (done_) return;
    done_ = true;
    alarm(0);
    if (consoleSound_) ioctl(tty_, KIOCSOUND, 0);
    if (!g_signal.restored) {
        if (mouse_) {
            WriteOut(MouseOff);
            DrainMouse();
        }
        WriteOut(LeaveModes(false));
        tcsetattr(tty_, TCSAFLUSH, &g_signal.saved);
        g_signal.restored = 1;
    }
    if (keepText) {
        // The screen's text on the normal screen, so a fatal screen can
        // still be read after the program has ended.
        int first = 0, last = 0;
        for (int r = 1; r <= Screen::Rows; ++r) {
            std::string row = screen.RowText(r);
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
    RemoveHandlers();
    g_signal.tty = -1;
    if (g_signal.wakeWrite >= 0) close(g_signal.wakeWrite);
    g_signal.wakeWrite = -1;
    close(wakeRead_);
    close(tty_);
}

}  // namespace platform::terminal
