// The mount on an indiserver, through its standard properties: CONNECTION,
// ON_COORD_SET (TRACK: go there and follow the sky) and
// EQUATORIAL_EOD_COORD, which is Busy while the mount moves, Ok when it
// tracks on the place and Alert when it refuses. A mount that says Ok but
// stands further off than a fraction of a diaphragm is asked again (a
// simulator that counts its own slew time ends short of a long slew).
// Nothing here waits: the caller polls Progress through its step.
#pragma once

#include <memory>
#include <string>

#include "indiclient/indi_link.h"
#include "korvelin/context/mount_link.h"

namespace korvelin {

class IndiMount : public MountLink {
public:
    explicit IndiMount(MountSettings settings);
    ~IndiMount() override;

    bool StartSlew(double raHours, double decDegrees, std::string& why) override;
    SlewProgress Progress(std::string& why) override;
    void Abort() override;

private:
    enum class Phase { Connect, Track, Slew };
    std::string Server() const;
    std::string Refusal(const std::string& what) const;
    unsigned long Updates(const std::string& property) const;
    void SendTarget();
    void Enter(Phase phase);

    MountSettings settings_;
    std::unique_ptr<indiclient::IndiLink> link_;
    Phase phase_ = Phase::Connect;
    double phaseStart_ = 0;
    bool asked_ = false;               // the switch of this phase was sent
    double ra_ = 0, dec_ = 0;
    int tries_ = 0;
    unsigned long before_ = 0;         // updates of the coordinates before the request
    bool seenMoving_ = false;
};

}  // namespace korvelin
