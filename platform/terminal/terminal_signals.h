// The terminal console's signal handling: the end signals (SIGINT, SIGTERM,
// SIGHUP) handed to the program at its next step, the crash signals and
// SIGQUIT giving the terminal back before they go on, SIGTSTP and SIGCONT
// leaving and re-entering the modes, SIGWINCH through the self-pipe, and
// SIGUSR1 asking the run to halt.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string>

namespace platform::terminal {

// What the signal handlers need to give the terminal back. This is the one
// global of the program: a handler can reach nothing else. Everything in it
// is prepared before the handlers are installed and only read by them.
struct SignalState {
    int Tty = -1;
    int WakeWrite = -1;
    termios Saved{};
    termios Raw{};
    char Leave[256] = {};
    std::size_t LeaveLength = 0;
    char Enter[256] = {};
    std::size_t EnterLength = 0;
    volatile sig_atomic_t Restored = 0;   // the terminal is in its own modes
    volatile sig_atomic_t EndSignal = 0;  // an end signal waits for the next step
    volatile sig_atomic_t HaltRequest = 0; // SIGUSR1 came: the next poll asks the run to halt
    struct sigaction Previous[NSIG]{};
};
extern SignalState g_signal;

void InstallHandlers();
void RemoveHandlers();
// Changes the prepared strings with the signals held off, so a handler
// never sees half of one.
void SetPrepared(const std::string& enter, const std::string& leave);

}  // namespace platform::terminal
