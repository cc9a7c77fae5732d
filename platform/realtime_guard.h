// A stretch of time-critical work: while the guard lives, the process runs
// at a raised real-time priority, with the memory it has mapped locked and
// the finest timer slack, so the short waits inside it end when asked.
// Everything is given back when the guard goes. Without the permissions the
// work simply runs as it is; on a virtual clock there is no rhythm to keep
// and nothing is changed.
#pragma once

#include <sched.h>

#include "platform/clock.h"

namespace platform {

class RealTimeGuard {
public:
    explicit RealTimeGuard(const Clock& clock);
    ~RealTimeGuard();
    RealTimeGuard(const RealTimeGuard&) = delete;
    RealTimeGuard& operator=(const RealTimeGuard&) = delete;

private:
    bool active_ = false;
    sched_param saved_{};
    int savedPolicy_ = -1;
    bool raised_ = false;
    bool locked_ = false;
    int savedSlack_ = 0;
};

}  // namespace platform
