#include "robot/night_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "astro/apparent.h"

namespace robot {

namespace {

using astro::Equatorial;

// How often the robot looks again when it waits (for dusk, the weather, a
// group's window): a minute of the night's time.
constexpr double WaitStep = 60;

// A waiting line is said again only when it changes in more than its
// numbers (an airmass that falls minute by minute is no news).
std::string Shape(const std::string& line) {
    std::string shape;
    for (char c : line)
        if (!(c >= '0' && c <= '9') && c != '.') shape += c;
    return shape;
}

std::string Degrees(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

NightRun::NightRun(const Plan& plan, const astro::SkyFile& sky, Observatory& observatory, NightClock& clock,
                   RobotJournal& journal, NightLog log)
    : plan_(plan), sky_(sky), obs_(observatory), clock_(clock), journal_(journal), log_(std::move(log)) {}

void NightRun::Say(const std::string& line) {
    lastSaid_ = line;
    log_(line);
}

void NightRun::Wait(double seconds) { clock_.Wait(seconds); }

bool NightRun::MakeSafe(const std::string& because) {
    if (!open_) return true;
    std::string why;
    bool closed = obs_.CloseDome(why);
    if (!closed) Say("the dome does not close: " + why);
    std::string parkWhy;
    bool parked = obs_.Park(parkWhy);
    if (!parked) Say("the mount does not park: " + parkWhy);
    open_ = !closed;
    if (closed) Say(because + ": dome closed" + (parked ? ", mount parked" : ""));
    return closed;
}

bool NightRun::MakeReady() {
    if (open_) return true;
    std::string why;
    if (!obs_.Unpark(why)) {
        Say("the mount does not unpark: " + why);
        return false;
    }
    if (!obs_.OpenDome(why)) {
        Say("the dome does not open: " + why);
        return false;
    }
    open_ = true;
    Say("dome open, mount unparked");
    return true;
}

bool NightRun::PointAt(const PlanVisit& visit, std::string& why) {
    const astro::Star* star = astro::FindStar(sky_, visit.object);
    if (!star) {
        why = visit.object + " is not in the star list";
        return false;
    }
    double now = clock_.NowJd();
    Equatorial place = visit.sky ? astro::OffsetInDeclination(star->position, plan_.skyOffset)
                                 : star->position;
    double altitude = astro::HorizontalAt(sky_.site, place, now).altitude;
    if (altitude <= 0) {
        why = visit.object + " is below the horizon (altitude " + Degrees(altitude) + ")";
        return false;
    }
    return obs_.Slew(astro::ApparentOfDate(place, now), why);
}

NightRun::GroupEnd NightRun::RunGroup(std::size_t index) {
    const Group& g = plan_.groups[index];
    std::string why;
    for (const PlanVisit& visit : g.visits) {
        if (clock_.StopAsked()) return GroupEnd::Stopped;
        if (!PointAt(visit, why)) {
            Say("group " + g.name + " broken off: no slew to " + (visit.sky ? "the sky beside " : "") + visit.object +
                ": " + why);
            return GroupEnd::Refused;
        }
        if (!obs_.SetObject(visit.recordAs, why)) {
            Say("group " + g.name + " broken off: the photometer takes no object " + visit.recordAs + ": " + why);
            return GroupEnd::Refused;
        }
        for (char filter : visit.filters) {
            if (!obs_.SelectFilter(filter, why)) {
                Say("group " + g.name + " broken off: filter " + std::string(1, filter) + ": " + why);
                return GroupEnd::Refused;
            }
            for (int r = 0; r < g.readings; ++r) {
                if (clock_.StopAsked()) return GroupEnd::Stopped;
                if (auto unsafe = obs_.WeatherUnsafe()) {
                    MakeSafe("weather: " + *unsafe + "; group " + g.name + " broken off");
                    return GroupEnd::Weather;
                }
                if (!obs_.TakeReading(g.integration, why)) {
                    Say("group " + g.name + " broken off: the reading of " + visit.recordAs + " failed: " + why);
                    return GroupEnd::Refused;
                }
            }
        }
    }
    return GroupEnd::Taken;
}

bool NightRun::NothingLeftTonight(double now) {
    possibleAt_.resize(plan_.groups.size(), 0);
    for (std::size_t i = 0; i < plan_.groups.size(); ++i) {
        if (progress_[i].taken >= plan_.groups[i].repeat || possibleAt_[i] < 0) continue;
        // A moment found ahead holds until it has passed.
        if (possibleAt_[i] > now) return false;
        if (nightEnd_ <= now) nightEnd_ = NightEndAfter(plan_, sky_, now);
        std::optional<double> at = FirstPossible(plan_, plan_.groups[i], sky_, now, nightEnd_);
        possibleAt_[i] = at ? std::max(*at, now + 1e-9) : -1;
        if (at) return false;
    }
    return true;
}

NightSummary NightRun::Run() {
    NightSummary summary;
    std::string error;
    if (!journal_.Load(plan_, clock_.NowJd(), progress_, error)) {
        summary.end = NightEnd::Failed;
        summary.reason = error;
        Say("the journal cannot be read: " + error);
        return summary;
    }
    int resumed = 0;
    for (const GroupProgress& p : progress_) resumed += p.taken;
    if (resumed) Say("resumed from " + journal_.Name() + ": " + std::to_string(resumed) + " groups taken tonight");
    bool dark = false;
    while (true) {
        if (clock_.StopAsked()) {
            if (!MakeSafe("told to stop")) summary.end = NightEnd::Failed;
            else summary.end = NightEnd::Stopped;
            Say("the robot stops");
            return summary;
        }
        double now = clock_.NowJd();
        double sun = astro::SunAltitude(sky_.site, now);
        if (sun >= plan_.sunAltitude) {
            if (dark) {
                summary.end = MakeSafe("dawn (the Sun at " + Degrees(sun) + ")") ? NightEnd::Dawn : NightEnd::Failed;
                Say("the night is over: " + std::to_string(summary.groupsTaken) + " groups taken, " +
                    std::to_string(summary.groupsBroken) + " broken off");
                return summary;
            }
            std::string line = "waiting for the night: the Sun is above " + Degrees(plan_.sunAltitude);
            if (lastSaid_ != line) Say(line);
            Wait(WaitStep);
            continue;
        }
        dark = true;
        if (auto unsafe = obs_.WeatherUnsafe()) {
            if (open_) {
                if (!MakeSafe("weather: " + *unsafe)) {
                    summary.end = NightEnd::Failed;
                    summary.reason = "the dome does not close";
                    return summary;
                }
            } else {
                std::string line = "waiting for safe weather: " + *unsafe;
                if (lastSaid_ != line) Say(line);
            }
            Wait(WaitStep);
            continue;
        }
        if (!open_) {
            if (!MakeReady()) {
                MakeSafe("not ready");
                Wait(WaitStep);
                continue;
            }
        }
        Choice choice = ChooseGroup(plan_, progress_, sky_, now);
        bool allTaken = true;
        for (std::size_t i = 0; i < plan_.groups.size(); ++i) allTaken &= progress_[i].taken >= plan_.groups[i].repeat;
        if (allTaken || (!choice.group && NothingLeftTonight(now))) {
            summary.end = MakeSafe(allTaken ? "every group taken" : "nothing more can be taken tonight")
                              ? NightEnd::Done
                              : NightEnd::Failed;
            Say("the night is over: " + std::to_string(summary.groupsTaken) + " groups taken, " +
                std::to_string(summary.groupsBroken) + " broken off");
            return summary;
        }
        if (!choice.group) {
            if (Shape(lastSaid_) != Shape(choice.reason)) Say(choice.reason);
            Wait(WaitStep);
            continue;
        }
        Say("chosen " + choice.reason);
        const Group& g = plan_.groups[*choice.group];
        switch (RunGroup(*choice.group)) {
        case GroupEnd::Taken: {
            GroupProgress& p = progress_[*choice.group];
            p.taken++;
            p.lastEndJd = clock_.NowJd();
            summary.groupsTaken++;
            if (!journal_.Taken(g, p.lastEndJd, error)) Say("the journal is not written: " + error);
            Say("group " + g.name + " taken (" + std::to_string(p.taken) + " of " + std::to_string(g.repeat) + ")");
            break;
        }
        case GroupEnd::Refused:
            // Not again at once: the same refusal would come back.
            summary.groupsBroken++;
            progress_[*choice.group].notBeforeJd = clock_.NowJd() + plan_.retryAfter / 86400.0;
            break;
        case GroupEnd::Weather:
            summary.groupsBroken++;
            break;
        case GroupEnd::Stopped:
            summary.groupsBroken++;
            break;
        }
    }
}

}  // namespace robot
