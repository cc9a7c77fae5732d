// Byte access to I/O ports: the interface board's eight registers.
#pragma once

#include <cstdint>

namespace platform {

class PortBus {
public:
    virtual ~PortBus() = default;
    virtual std::uint8_t In(std::uint16_t port) = 0;
    virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
};

}  // namespace platform
