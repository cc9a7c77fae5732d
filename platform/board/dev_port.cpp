/*
 * Reaches the board's eight registers by reading and writing single bytes of /dev/port, where the
 * file offset is the port number. Open acquires the descriptor, gives up root and only then builds
 * the object, which owns the descriptor until it is destroyed.
 */
#include "platform/board/dev_port.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/board/drop_root.h"

namespace platform::board {

std::unique_ptr<DevPort> DevPort::Open(int basePort, std::string& error) {
    // The highest base leaves room for eight registers: 0xFFF8 + 7 is 0xFFFF, the last port.
    if (basePort < 0 || basePort > 0xFFF8) {
        error = "the base port is outside the I/O port space";
        return nullptr;
    }
    int fd = ::open("/dev/port", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open /dev/port: ") + std::strerror(errno) +
                (errno == EACCES || errno == EPERM ? " (korvelin needs the cap_sys_rawio capability, see the README)"
                                                   : "");
        return nullptr;
    }
    // This must follow the open, which needs the privilege; the descriptor stays usable
    // afterwards.
    if (!DropRoot(error)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<DevPort>(new DevPort(fd, basePort));
}

DevPort::~DevPort() { ::close(fd_); }

std::uint8_t DevPort::In(std::uint16_t port) {
    std::uint8_t value = 0xFF;
    // A port outside the eight, or a failed read, gives 0xFF.
    if (Mine(port) && ::pread(fd_, &value, 1, port) != 1) value = 0xFF;
    return value;
}

void DevPort::Out(std::uint16_t port, std::uint8_t value) {
    if (Mine(port)) (void)!::pwrite(fd_, &value, 1, port);
}

}  // namespace platform::board
