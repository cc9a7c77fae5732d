// The real board through the processor's I/O instructions (x86 Linux):
// ioperm for the eight registers, then root is dropped before anything else
// runs.
#pragma once

#include <memory>
#include <string>

#include "platform/ports.h"

namespace platform::board {

class DirectPorts : public PortBus {
public:
    // nullptr with a one-line reason when the permission is refused.
    static std::unique_ptr<DirectPorts> Open(int basePort, std::string& error);

    std::uint8_t In(std::uint16_t port) override;
    void Out(std::uint16_t port, std::uint8_t value) override;

private:
    explicit DirectPorts(int basePort) : base_(basePort) {}
    bool Mine(std::uint16_t port) const { return port >= base_ && port < base_ + 8; }
    int base_;
};

}  // namespace platform::board
