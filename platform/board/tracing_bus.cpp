#include "platform/board/tracing_bus.h"

#include <cstdio>

namespace platform::board {

TracingBus::TracingBus(PortBus& inner, Clock& clock, std::ostream& out, int basePort)
    : inner_(inner), clock_(clock), out_(out), base_(basePort), start_(clock.Monotonic()) {}

void TracingBus::Line(const char* direction, std::uint16_t port, std::uint8_t value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f %s %d %02X\n", (clock_.Monotonic() - start_) * 1000.0, direction,
                  static_cast<int>(port) - base_, value);
    out_ << text;
    out_.flush();
}

std::uint8_t TracingBus::In(std::uint16_t port) {
    std::uint8_t value = inner_.In(port);
    Line("in", port, value);
    return value;
}

void TracingBus::Out(std::uint16_t port, std::uint8_t value) {
    Line("out", port, value);
    inner_.Out(port, value);
}

}  // namespace platform::board
