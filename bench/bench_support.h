// What the benchmarks share: a console with no terminal, whose waits sleep
// as the real terminal blocks in ppoll(), and the process's processor time.
#pragma once

#include <poll.h>
#include <sys/resource.h>
#include <ctime>

#include "platform/console.h"
#include "platform/platform.h"

namespace bench {

class SleepingConsole : public platform::Console {
public:
    void Poll(platform::Platform&) override {}
    void Present(const platform::Screen&) override {}
    void Wait(platform::Platform&, double seconds) override {
        if (seconds <= 0) return;
        timespec span{};
        span.tv_sec = static_cast<time_t>(seconds);
        span.tv_nsec = static_cast<long>((seconds - static_cast<double>(span.tv_sec)) * 1e9);
        ppoll(nullptr, 0, &span, nullptr);
    }
};

// User and system time of the process so far, in seconds.
inline double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace bench
