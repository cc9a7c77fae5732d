// The time of the night as the system gives it (compressed, under a test's
// faked clock, with the simulators on the same clock), and waits that end
// early when the robot is told to stop.
#pragma once

#include <csignal>

#include "robot/observatory.h"

namespace robot {

class WallClock : public NightClock {
public:
    // stop is set by the program's signal handler.
    explicit WallClock(const volatile std::sig_atomic_t& stop) : stop_(stop) {}
    double NowJd() override;
    void Wait(double seconds) override;
    bool StopAsked() override { return stop_ != 0; }

private:
    const volatile std::sig_atomic_t& stop_;
};

}  // namespace robot
