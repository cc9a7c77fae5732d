// The real board through /dev/port: opened once (the kernel checks the
// capability only then), one system call per access at the port's offset.
#pragma once

#include <memory>
#include <string>

#include "platform/ports.h"

namespace platform::board {

class DevPort : public PortBus {
public:
    // nullptr with a one-line reason when /dev/port cannot be opened.
    static std::unique_ptr<DevPort> Open(int basePort, std::string& error);
    ~DevPort() override;
    DevPort(const DevPort&) = delete;
    DevPort& operator=(const DevPort&) = delete;

    std::uint8_t In(std::uint16_t port) override;
    void Out(std::uint16_t port, std::uint8_t value) override;

private:
    DevPort(int fd, int basePort) : fd_(fd), base_(basePort) {}
    bool Mine(std::uint16_t port) const { return port >= base_ && port < base_ + 8; }
    int fd_;
    int base_;
};

}  // namespace platform::board
