/*
 * Reaches the board's eight registers with the processor's own port instructions. Open asks the
 * kernel for the ports, drops root and then builds the object; In and Out need that grant and
 * check each port against it. On other processors Open refuses with a hint, and the accesses
 * compile to an empty bus.
 */
#include "platform/board/direct_ports.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/board/drop_root.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
// sys/io.h is an x86 header, so this macro also decides whether ioperm, inb and outb are used
// below.
#define KM_HAVE_IOPERM 1
#endif

namespace platform::board {

namespace {
// Writes a port in the &H notation of the messages: 768 becomes &H300.
std::string Hex(int port) {
    char text[16];
    std::snprintf(text, sizeof text, "&H%X", port);
    return text;
}
}  // namespace

std::unique_ptr<DirectPorts> DirectPorts::Open(int basePort, std::string& error) {
#ifdef KM_HAVE_IOPERM
    if (basePort < 0 || basePort > 0xFFF8) {
        error = "the base port " + Hex(basePort) + " is outside the I/O port space";
        return nullptr;
    }
    // Grants eight ports from the base upward; the last argument switches access on.
    if (ioperm(static_cast<unsigned long>(basePort), 8, 1) != 0) {
        if (errno == EPERM) {
            error = "no permission for the I/O ports at " + Hex(basePort) +
                    ": run korvelin with the cap_sys_rawio capability (see the README); "
                    "under kernel lockdown only --board=sim works";
        } else {
            error = "cannot reach the I/O ports at " + Hex(basePort) + ": " + std::strerror(errno);
        }
        return nullptr;
    }
    // ioperm needs the privilege that this call gives up, so the two cannot change places. The
    // grant already made outlasts the drop.
    if (!DropRoot(error)) return nullptr;
    return std::unique_ptr<DirectPorts>(new DirectPorts(basePort));
#else
    (void)basePort;
    error = "direct port access exists on x86 machines only; try --board=devport";
    return nullptr;
#endif
}

// Only the board's eight registers were granted; any other port would
// fault, so it reads as an empty bus and takes no writes.
std::uint8_t DirectPorts::In(std::uint16_t port) {
#ifdef KM_HAVE_IOPERM
    if (Mine(port)) return inb(port);
#else
    (void)port;
#endif
    return 0xFF;
}

void DirectPorts::Out(std::uint16_t port, std::uint8_t value) {
#ifdef KM_HAVE_IOPERM
    // outb takes the value first and the port second, the reverse of Out.
    if (Mine(port)) outb(value, port);
#else
    (void)port;
    (void)value;
#endif
}

}  // namespace platform::board
