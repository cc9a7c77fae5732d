#include "platform/terminal/terminal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/terminal/terminal_console.h"

namespace platform::terminal {

SignalState g_signal;

namespace {

constexpr int EndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int CrashSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int OtherSignals[] = {SIGTSTP, SIGCONT, SIGWINCH, SIGALRM};
// Sent by a dome or weather controller that must close the roof: the OList
// run halts after the entry in progress, as with F10.
constexpr int HaltSignal = SIGUSR1;
constexpr unsigned EndGraceSeconds = 2;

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
    if (g_signal.WakeWrite >= 0) {
        ssize_t ignored = write(g_signal.WakeWrite, &why, 1);
        (void)ignored;
    }
}

// Async-signal-safe: write() and tcsetattr() only.
void RestoreFromHandler() {
    if (g_signal.Restored || g_signal.Tty < 0) return;
    WriteRaw(g_signal.Tty, g_signal.Leave, g_signal.LeaveLength);
    tcsetattr(g_signal.Tty, TCSANOW, &g_signal.Saved);
    g_signal.Restored = 1;
}

void ReraiseWithPrevious(int sig) {
    sigaction(sig, &g_signal.Previous[sig], nullptr);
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
    sigaction(sig, &g_signal.Previous[sig], nullptr);
    if (info == nullptr || info->si_code <= 0 || sig == SIGQUIT || sig == SIGABRT) ReraiseWithPrevious(sig);
    errno = saved;
}

void OnEnd(int sig) {
    int saved = errno;
    if (g_signal.EndSignal != 0) {
        // A second one: the program did not get to its end; go at once.
        RestoreFromHandler();
        ReraiseWithPrevious(sig);
    } else {
        // The program ends through its own end at the next step, with its
        // files closed; should it not get there, the alarm ends it.
        g_signal.EndSignal = sig;
        Wake('E');
        alarm(EndGraceSeconds);
    }
    errno = saved;
}

void OnAlarm(int) {
    int sig = g_signal.EndSignal;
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
    if (g_signal.Tty >= 0) {
        tcsetattr(g_signal.Tty, TCSANOW, &g_signal.Raw);
        if (g_signal.Restored) {
            WriteRaw(g_signal.Tty, g_signal.Enter, g_signal.EnterLength);
            g_signal.Restored = 0;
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
    g_signal.HaltRequest = 1;
    Wake('H');
    errno = saved;
}

void Install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, &g_signal.Previous[sig]);
}

}  // namespace

void InstallHandlers() {
    for (int sig : EndSignals) Install(sig, OnEnd);
    for (int sig : CrashSignals) {
        struct sigaction sa {};
        sa.sa_sigaction = OnCrash;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigaction(sig, &sa, &g_signal.Previous[sig]);
    }
    Install(SIGTSTP, OnStop);
    Install(SIGCONT, OnContinue);
    Install(SIGWINCH, OnResize);
    Install(SIGALRM, OnAlarm);
    Install(HaltSignal, OnHalt);
}

void RemoveHandlers() {
    for (int sig : EndSignals) sigaction(sig, &g_signal.Previous[sig], nullptr);
    for (int sig : CrashSignals) sigaction(sig, &g_signal.Previous[sig], nullptr);
    for (int sig : OtherSignals) sigaction(sig, &g_signal.Previous[sig], nullptr);
    sigaction(HaltSignal, &g_signal.Previous[HaltSignal], nullptr);
}

void SetPrepared(const std::string& enter, const std::string& leave) {
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    g_signal.EnterLength = std::min(enter.size(), sizeof g_signal.Enter);
    std::memcpy(g_signal.Enter, enter.data(), g_signal.EnterLength);
    g_signal.LeaveLength = std::min(leave.size(), sizeof g_signal.Leave);
    std::memcpy(g_signal.Leave, leave.data(), g_signal.LeaveLength);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void TerminalConsole::Prepare() { SetPrepared(EnterModes(), LeaveModes(true)); }

void TerminalConsole::TakeSignals(Platform& io, bool& resized, bool& redraw) {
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
    if (g_signal.EndSignal != 0 && !ending_) {
        ending_ = true;
        io.EndOnSignal(g_signal.EndSignal);
    }
    if (g_signal.HaltRequest != 0) {
        g_signal.HaltRequest = 0;
        io.Keyboard.RequestHalt();
    }
}

}  // namespace platform::terminal
