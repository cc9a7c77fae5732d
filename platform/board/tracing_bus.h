// Every access to the board, one line each, for whoever must debug a real
// board: milliseconds since the trace began with three decimals, "in" or
// "out", the offset from the base port and the value in two hex digits:
//   1523.042 out 7 36
#pragma once

#include <ostream>
#include <string>

#include "platform/clock.h"
#include "platform/ports.h"

namespace platform::board {

class TracingBus : public PortBus {
public:
    // Lines are flushed one by one: a trace must survive a crash. name is
    // how the trace's file is called in the problem of a failed write.
    TracingBus(PortBus& inner, Clock& clock, std::ostream& out, int basePort, std::string name = "");

    std::uint8_t In(std::uint16_t port) override;
    void Out(std::uint16_t port, std::uint8_t value) override;
    // The first write of the trace that failed (the trace stops there), or
    // what the board behind it reports.
    std::string_view Problem() const override;
    // Passed on untraced: it is no port access.
    void PointAt(std::string_view object, bool sky) override { inner_.PointAt(object, sky); }
    void PointAtPlace(double ra, double dec, bool moving) override { inner_.PointAtPlace(ra, dec, moving); }

private:
    void Line(const char* direction, std::uint16_t port, std::uint8_t value);

    PortBus& inner_;
    Clock& clock_;
    std::ostream& out_;
    int base_;
    double start_;
    std::string name_;
    std::string problem_;
};

}  // namespace platform::board
