// The observatory on INDI: the PMX photometer's driver, a mount, a dome and
// a weather station, each a device on an indiserver (one server or several;
// devices on one server share its connection). The standard properties of
// INDI mounts, domes and weather stations are used, so the simulators of
// indi-bin and real equipment are driven alike.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "astro/sky_file.h"
#include "indiclient/indi_link.h"
#include "robot/observatory.h"
#include "robot/plan.h"

namespace robot {

using indiclient::IndiLink;
using indiclient::PropertyState;

class IndiObservatory : public Observatory {
public:
    IndiObservatory(const Plan& plan, const astro::SkyFile& sky);

    // Connects to the servers and the devices, gives the mount the site and
    // the photometer the data file and the mount to follow. False with the
    // reason when a part cannot be reached.
    bool Start(std::string& why);
    // Leaves the servers; the parts stay as they are.
    void Stop();

    bool Slew(const astro::Equatorial& apparent, std::string& why) override;
    bool Park(std::string& why) override;
    bool Unpark(std::string& why) override;
    bool OpenDome(std::string& why) override;
    bool CloseDome(std::string& why) override;
    std::optional<std::string> WeatherUnsafe() override;
    bool SetObject(std::string_view recordAs, std::string& why) override;
    bool SelectFilter(char letter, std::string& why) override;
    bool TakeReading(double seconds, std::string& why) override;

private:
    IndiLink* LinkOf(const DeviceAddress& address);
    bool ConnectDevice(const DeviceAddress& address, std::string& why);
    // Sets a switch and waits until the property is Ok with that element
    // on (or Alert: the device's message is the reason).
    bool SwitchAndWait(const DeviceAddress& address, const std::string& property, const std::string& element,
                       double seconds, std::string& why);
    // Waits for the property's next update to end Ok (not Busy); Alert or
    // the time gone is a refusal with the device's message.
    bool WaitDone(const DeviceAddress& address, const std::string& property, unsigned long before, double seconds,
                  std::string& why);
    unsigned long Updates(const DeviceAddress& address, const std::string& property);
    std::string Refusal(const DeviceAddress& address, const std::string& what);

    const Plan& plan_;
    const astro::SkyFile& sky_;
    std::map<std::string, std::unique_ptr<IndiLink>> links_;   // by "host:port"
};

}  // namespace robot
