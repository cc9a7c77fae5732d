/*
 * Lets the program pick up SIGTERM and SIGINT by polling a signalfd. HoldEndSignals has to block
 * them first, since an unblocked signal would still take its usual action.
 */
#include "platform/end_signal.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace platform {

namespace {

sigset_t EndSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

void HoldEndSignals() {
    sigset_t set = EndSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

EndSignal::EndSignal() {
    sigset_t set = EndSignals();
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

EndSignal::~EndSignal() {
    if (fd_ >= 0) close(fd_);
}

// Returns 0 without waiting when no signal is pending or the descriptor was not opened.
int EndSignal::Take() {
    signalfd_siginfo info{};
    if (fd_ < 0 || read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
    return static_cast<int>(info.ssi_signo);
}

}  // namespace platform
