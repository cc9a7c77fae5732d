// Standard error sent nowhere for a while: a library that reports on it
// (libindi's client, on connecting) would write across the full screen.
#pragma once

namespace platform {

class QuietStandardError {
public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

}  // namespace platform
