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
    // What the telescope points at now: an object by its name, or the sky
    // beside it. The simulated board shows that object's light; a real
    // board has no use for it.
    virtual void PointAt(std::string_view /*object*/, bool /*sky*/) {}
    // Where a mount points now (J2000 right ascension in hours and
    // declination in degrees), and whether it is still moving. With this
    // told, the simulated board shows what falls in the diaphragm there
    // instead of the object by its name.
    virtual void PointAtPlace(double /*raHours*/, double /*decDegrees*/, bool /*moving*/) {}
};

}  // namespace platform
