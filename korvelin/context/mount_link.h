// A GoTo mount that an OList run points: where it is reached (Setup's
// "Mount on INDI", kept in DPARMS.CFG) and the link that slews it. The
// link only starts a slew and tells how it goes, so that every wait for it
// runs through the step, with the screen drawn and F10 heard.
#pragma once

#include <string>

namespace korvelin {

struct MountSettings {
    std::string Host = "localhost";
    int Port = 7624;
    std::string Device;            // empty: no mount, the telescope is pointed by hand
    double SkyOffsetArcsec = 60;   // the sky readings, north of the star in declination
    bool Given() const { return !Device.empty(); }
};

enum class SlewProgress { Moving, Arrived, Failed };

class MountLink {
public:
    virtual ~MountLink() = default;
    // Starts the slew to an apparent place of the date (the mount's own
    // frame). False with the reason when it cannot even begin.
    virtual bool StartSlew(double raHours, double decDegrees, std::string& why) = 0;
    // How the slew started last goes; the reason when it failed.
    virtual SlewProgress Progress(std::string& why) = 0;
    // Stops the mount where it is (a slew broken off).
    virtual void Abort() = 0;
};

// What the run knows of the mount between entries.
struct MountState {
    MountSettings Settings;
    std::string PointedAt;    // the star (or "star+SKY") the mount was last slewed to
    std::string LastStar;     // the star the sky readings are taken beside
    std::string HaltReason;   // why the mount halted the run, for the message line
};

}  // namespace korvelin
