#include "korvelin/mount/indi_mount.h"

#include <chrono>
#include <cstdio>

#include "astro/apparent.h"
#include "platform/quiet_stderr.h"

namespace korvelin {

namespace {

using indiclient::PropertyState;

constexpr double PointingToleranceArcsec = 5;
constexpr int SlewTries = 4;
constexpr double ConnectSeconds = 30;
constexpr double SlewSeconds = 300;
// A short move may be over before its Busy is seen: an Ok far from the
// target counts as the end of the move only after this long. An Idle the
// mount sent as it stood, before it read the target, can come after the
// target went out: Idle is its refusal only once it has moved, or once it
// has stayed Idle this long.
constexpr double StartSeconds = 5;
constexpr const char* Coordinates = "EQUATORIAL_EOD_COORD";

// The mount moves in the world's time, whatever clock the program keeps.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

IndiMount::IndiMount(MountSettings settings) : settings_(std::move(settings)) {}

IndiMount::~IndiMount() {
    if (link_) link_->Close();
}

std::string IndiMount::Server() const { return settings_.Host + ":" + std::to_string(settings_.Port); }

std::string IndiMount::Refusal(const std::string& what) const {
    std::string message = link_->LastMessage(settings_.Device).first;
    // libindi puts the time in front of a driver's message.
    std::size_t colon = message.find(": ");
    if (colon != std::string::npos && colon < 24 && message.find('T') < colon) message = message.substr(colon + 2);
    return what + (message.empty() ? "" : " (" + message + ")");
}

unsigned long IndiMount::Updates(const std::string& property) const {
    auto p = link_->Property(settings_.Device, property);
    return p ? p->Updates : 0;
}

void IndiMount::Enter(Phase phase) {
    phase_ = phase;
    phaseStart_ = Now();
    asked_ = false;
}

void IndiMount::SendTarget() {
    before_ = Updates(Coordinates);
    seenMoving_ = false;
    ++tries_;
    phaseStart_ = Now();
    link_->SetNumbers(settings_.Device, Coordinates, {{"RA", ra_}, {"DEC", dec_}});
}

bool IndiMount::StartSlew(double raHours, double decDegrees, std::string& why) {
    if (link_ && link_->Lost()) link_.reset();
    if (!link_) {
        auto link = std::make_unique<indiclient::IndiLink>(settings_.Host, settings_.Port);
        std::string error;
        bool open = false;
        {
            // libindi says on standard error that it connects.
            platform::QuietStandardError quiet;
            open = link->Open(error);
        }
        if (!open) {
            why = "no INDI server at " + Server();
            return false;
        }
        link->Watch(settings_.Device);
        link_ = std::move(link);
    }
    ra_ = raHours;
    dec_ = decDegrees;
    tries_ = 0;
    Enter(Phase::Connect);
    return true;
}

SlewProgress IndiMount::Progress(std::string& why) {
    if (!link_) {
        why = "no slew asked";
        return SlewProgress::Failed;
    }
    if (link_->Lost()) {
        why = "the INDI server at " + Server() + " is gone";
        return SlewProgress::Failed;
    }
    const double waited = Now() - phaseStart_;
    const std::string& device = settings_.Device;
    switch (phase_) {
    case Phase::Connect: {
        auto c = link_->Property(device, "CONNECTION");
        if (c && c->State == PropertyState::Ok && c->Switches["CONNECT"]) {
            Enter(Phase::Track);
            return SlewProgress::Moving;
        }
        if (c && asked_ && c->State == PropertyState::Alert) {
            why = Refusal(device + " does not connect");
            return SlewProgress::Failed;
        }
        if (c && !asked_) {
            link_->SetSwitch(device, "CONNECTION", "CONNECT");
            asked_ = true;
        }
        if (waited > ConnectSeconds) {
            why = c ? Refusal(device + " does not connect") : "no device " + device + " on " + Server();
            return SlewProgress::Failed;
        }
        return SlewProgress::Moving;
    }
    case Phase::Track: {
        auto s = link_->Property(device, "ON_COORD_SET");
        // A mount without the switch goes to the place it is given.
        if (!s || (s->State != PropertyState::Busy && s->Switches["TRACK"]) || waited > ConnectSeconds) {
            Enter(Phase::Slew);
            SendTarget();
            return SlewProgress::Moving;
        }
        if (!asked_) {
            link_->SetSwitch(device, "ON_COORD_SET", "TRACK");
            asked_ = true;
        }
        return SlewProgress::Moving;
    }
    case Phase::Slew: {
        auto p = link_->Property(device, Coordinates);
        if (!p) {
            why = device + " has no " + Coordinates;
            return SlewProgress::Failed;
        }
        if (p->Updates > before_ && p->State == PropertyState::Busy) seenMoving_ = true;
        // A mount that will not move (parked, say) answers Alert, or Idle
        // where it stands.
        bool refused = p->State == PropertyState::Alert ||
                       (p->State == PropertyState::Idle && (seenMoving_ || waited > StartSeconds));
        if (p->Updates > before_ && refused) {
            why = Refusal("the mount refused the slew");
            return SlewProgress::Failed;
        }
        if (p->Updates > before_ && p->State == PropertyState::Ok) {
            double off = astro::SeparationArcsec({p->Numbers["RA"], p->Numbers["DEC"]}, {ra_, dec_});
            if (off <= PointingToleranceArcsec) return SlewProgress::Arrived;
            if (seenMoving_ || waited > StartSeconds) {
                if (tries_ < SlewTries) {
                    SendTarget();
                    return SlewProgress::Moving;
                }
                char text[24];
                std::snprintf(text, sizeof text, "%.0f\"", off);
                why = std::string("the mount stays ") + text + " from the target";
                return SlewProgress::Failed;
            }
        }
        if (waited > SlewSeconds) {
            why = "the slew did not end within " + std::to_string(static_cast<int>(SlewSeconds)) + " s";
            return SlewProgress::Failed;
        }
        return SlewProgress::Moving;
    }
    }
    return SlewProgress::Moving;
}

void IndiMount::Abort() {
    if (link_ && !link_->Lost()) link_->SetSwitch(settings_.Device, "TELESCOPE_ABORT_MOTION", "ABORT");
}

}  // namespace korvelin
