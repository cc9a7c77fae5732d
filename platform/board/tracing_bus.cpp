/*
 * Stands between a caller and another port bus, passing each access on and writing one line about
 * it. Both directions meet in Line, which stops writing after the first failure, while the
 * accesses themselves go on.
 */
#include "platform/board/tracing_bus.h"

#include <cerrno>
#include <cstdio>
#include <utility>
#include <cstring>

namespace platform::board {

TracingBus::TracingBus(PortBus& inner, Clock& clock, std::ostream& out, int basePort, std::string name)
    : inner_(inner), clock_(clock), out_(out), base_(basePort), start_(clock.Monotonic()), name_(std::move(name)) {}

// The trace's own failure hides whatever the inner bus reports.
std::string_view TracingBus::Problem() const { return problem_.empty() ? inner_.Problem() : problem_; }

void TracingBus::Line(const char* direction, std::uint16_t port, std::uint8_t value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f %s %d %02X\n", (clock_.Monotonic() - start_) * 1000.0, direction,
                  static_cast<int>(port) - base_, value);
    if (!problem_.empty()) return;
    // Cleared so that a failure which sets no errno reads "write failed" instead of an older
    // reason.
    errno = 0;
    out_ << text;
    out_.flush();
    if (out_) return;
    // A stream that failed once stays failed: the trace ends here, and the
    // person debugging the board must know it is not whole.
    int err = errno;
    problem_ = "Board trace " + (name_.empty() ? std::string() : name_ + " ") + "not written: " +
               (err != 0 ? std::strerror(err) : "write failed") + ".";
}

std::uint8_t TracingBus::In(std::uint16_t port) {
    // The read comes first because the line needs its value.
    std::uint8_t value = inner_.In(port);
    Line("in", port, value);
    return value;
}

void TracingBus::Out(std::uint16_t port, std::uint8_t value) {
    // The line is flushed before the board is touched, so a crash during the access still leaves
    // it in the trace.
    Line("out", port, value);
    inner_.Out(port, value);
}

}  // namespace platform::board
