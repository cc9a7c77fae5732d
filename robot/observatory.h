// What the robot asks of the observatory's parts, whatever speaks for them:
// INDI devices on their servers at the telescope, a scripted observatory in
// the tests. Every operation waits until it is done (a slew until the mount
// tracks on the target, a reading until its line is in the data file) and
// says why when it is not.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "astro/astro.h"

namespace robot {

class Observatory {
public:
    virtual ~Observatory() = default;

    // Points the mount at an apparent place of the date and waits until it
    // tracks there.
    virtual bool Slew(const astro::Equatorial& apparent, std::string& why) = 0;
    virtual bool Park(std::string& why) = 0;
    virtual bool Unpark(std::string& why) = 0;
    // A plan without a dome opens and closes nothing and is always open.
    virtual bool OpenDome(std::string& why) = 0;
    virtual bool CloseDome(std::string& why) = 0;
    // Why the weather station says it is not safe to observe; nothing when
    // it is safe (or there is no weather station).
    virtual std::optional<std::string> WeatherUnsafe() = 0;

    // The photometer: the object the data file records, the filter by its
    // letter, and one reading of so many seconds into the data file.
    virtual bool SetObject(std::string_view recordAs, std::string& why) = 0;
    virtual bool SelectFilter(char letter, std::string& why) = 0;
    virtual bool TakeReading(double seconds, std::string& why) = 0;
};

// The time the robot runs on: the system clock at the telescope (or a
// compressed one under a test), and a wait that passes it.
class NightClock {
public:
    virtual ~NightClock() = default;
    virtual double NowJd() = 0;        // UTC
    virtual void Wait(double seconds) = 0;
    // SIGTERM or the like: the night is to end now.
    virtual bool StopAsked() = 0;
};

}  // namespace robot
