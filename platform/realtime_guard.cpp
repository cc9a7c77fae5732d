#include "platform/realtime_guard.h"

#include <sys/mman.h>
#include <sys/prctl.h>

namespace platform {

RealTimeGuard::RealTimeGuard(const Clock& clock) {
    if (clock.IsVirtual()) return;
    active_ = true;
    // Only what is mapped now: locking future mappings as well would make an
    // allocation fail outright once the locked-memory limit is reached.
    locked_ = mlockall(MCL_CURRENT) == 0;
    int slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    if (slack > 0 && prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0) == 0) savedSlack_ = slack;
    savedPolicy_ = sched_getscheduler(0);
    if (savedPolicy_ >= 0 && sched_getparam(0, &saved_) == 0) {
        sched_param raised{};
        raised.sched_priority = sched_get_priority_min(SCHED_FIFO);
        raised_ = sched_setscheduler(0, SCHED_FIFO, &raised) == 0;
    }
}

RealTimeGuard::~RealTimeGuard() {
    if (!active_) return;
    if (raised_) sched_setscheduler(0, savedPolicy_, &saved_);
    if (savedSlack_ > 0) prctl(PR_SET_TIMERSLACK, savedSlack_, 0, 0, 0);
    if (locked_) munlockall();
}

}  // namespace platform
