// Byte access to I/O ports: the interface board's eight registers.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

class PortBus {
public:
    virtual ~PortBus() = default;
    virtual std::uint8_t In(std::uint16_t port) = 0;
    virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
    // What went wrong beside the accesses themselves, in a sentence (a trace
    // that could not be written), empty while nothing has. It stays once set.
    virtual std::string_view Problem() const { return {}; }
};

}  // namespace platform
