/*
 * Runs one observing night as a loop that on each pass checks for a stop, the Sun, the weather,
 * the dome and the next group, in that order, and then acts, waits or ends the night. Run owns the
 * loop and the summary; RunGroup carries out one chosen group by way of PointAt and returns how it
 * ended, which Run turns into progress or a delay. The dome and mount helpers share open_ with the
 * loop. Progress and the look ahead are kept in vectors indexed like the plan's groups, so the
 * plan's groups must not change during a run.
 */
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

// Everything but the log is held by reference and must outlive this object. The groups' Visits
// have to be filled in before Run: RunGroup walks them as they stand, and a group with none would
// count as taken without a reading.
NightRun::NightRun(const Plan& plan, const astro::SkyFile& sky, Observatory& observatory, NightClock& clock,
                   RobotJournal& journal, NightLog log)
    : plan_(plan), sky_(sky), obs_(observatory), clock_(clock), journal_(journal), log_(std::move(log)) {}

// Remembers the last line of any kind, so a waiting line is said again once something else has
// been logged in between.
void NightRun::Say(const std::string& line) {
    lastSaid_ = line;
    log_(line);
}

void NightRun::Wait(double seconds) { clock_.Wait(seconds); }

// The park is tried even when the dome fails to close, and the result depends on the dome alone.
// After a failed close open_ stays true, so the next call tries both again instead of returning at
// the top.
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
    const astro::Star* star = astro::FindStar(sky_, visit.Object);
    if (!star) {
        why = visit.Object + " is not in the star list";
        return false;
    }
    double now = clock_.NowJd();
    Equatorial place = visit.Sky ? astro::OffsetInDeclination(star->Position, plan_.SkyOffset)
                                 : star->Position;
    // Worked out at the moment of the visit and for the place really aimed at, sky offset
    // included: a star that was up when the group was chosen may have set by a later visit, and
    // the group is then refused before the mount moves.
    double altitude = astro::HorizontalAt(sky_.Site, place, now).Altitude;
    if (altitude <= 0) {
        why = visit.Object + " is below the horizon (altitude " + Degrees(altitude) + ")";
        return false;
    }
    return obs_.Slew(astro::ApparentOfDate(place, now), why);
}

// Takes visits times filters times readings: 11 visits in 2 filters with 3 readings each make 66.
// A stop and the weather are asked for before each reading, so one already begun runs to its end
// first. The dome is closed here only for weather; a stop is left to Run.
NightRun::GroupEnd NightRun::RunGroup(std::size_t index) {
    const Group& g = plan_.Groups[index];
    std::string why;
    for (const PlanVisit& visit : g.Visits) {
        if (clock_.StopAsked()) return GroupEnd::Stopped;
        if (!PointAt(visit, why)) {
            Say("group " + g.Name + " broken off: no slew to " + (visit.Sky ? "the sky beside " : "") + visit.Object +
                ": " + why);
            return GroupEnd::Refused;
        }
        if (!obs_.SetObject(visit.RecordAs, why)) {
            Say("group " + g.Name + " broken off: the photometer takes no object " + visit.RecordAs + ": " + why);
            return GroupEnd::Refused;
        }
        for (char filter : visit.Filters) {
            if (!obs_.SelectFilter(filter, why)) {
                Say("group " + g.Name + " broken off: filter " + std::string(1, filter) + ": " + why);
                return GroupEnd::Refused;
            }
            for (int r = 0; r < g.Readings; ++r) {
                if (clock_.StopAsked()) return GroupEnd::Stopped;
                if (auto unsafe = obs_.WeatherUnsafe()) {
                    // The result is not needed here: if the dome did not close, open_ is still
                    // true, and Run's next pass tries again while the weather stays unsafe.
                    MakeSafe("weather: " + *unsafe + "; group " + g.Name + " broken off");
                    return GroupEnd::Weather;
                }
                if (!obs_.TakeReading(g.Integration, why)) {
                    Say("group " + g.Name + " broken off: the reading of " + visit.RecordAs + " failed: " + why);
                    return GroupEnd::Refused;
                }
            }
        }
    }
    return GroupEnd::Taken;
}

// Stops at the first group that still has a chance, so later groups may not have been looked at
// yet. A group marked -1 is not searched for again during this run.
bool NightRun::NothingLeftTonight(double now) {
    possibleAt_.resize(plan_.Groups.size(), 0);
    for (std::size_t i = 0; i < plan_.Groups.size(); ++i) {
        if (progress_[i].Taken >= plan_.Groups[i].Repeat || possibleAt_[i] < 0) continue;
        // A moment found ahead holds until it has passed.
        if (possibleAt_[i] > now) return false;
        // Starts at 0, so the first call works it out; after that it is kept until it has passed.
        if (nightEnd_ <= now) nightEnd_ = NightEndAfter(plan_, sky_, now);
        std::optional<double> at = FirstPossible(plan_, plan_.Groups[i], sky_, now, nightEnd_);
        // A group possible right now gets a moment just after now (1e-9 day is about 0.09 ms), so
        // the stored value lies ahead of this call and is looked up afresh once it has passed.
        possibleAt_[i] = at ? std::max(*at, now + 1e-9) : -1;
        if (at) return false;
    }
    return true;
}

NightSummary NightRun::Run() {
    NightSummary summary;
    std::string error;
    if (!journal_.Load(plan_, clock_.NowJd(), progress_, error)) {
        summary.End = NightEnd::Failed;
        summary.Reason = error;
        Say("the journal cannot be read: " + error);
        return summary;
    }
    int resumed = 0;
    // Groups from an earlier start count towards each group's Repeat but not towards
    // summary.GroupsTaken, which covers this run only.
    for (const GroupProgress& p : progress_) resumed += p.Taken;
    if (resumed) Say("resumed from " + journal_.Name() + ": " + std::to_string(resumed) + " groups taken tonight");
    bool dark = false;
    while (true) {
        if (clock_.StopAsked()) {
            if (!MakeSafe("told to stop")) summary.End = NightEnd::Failed;
            else summary.End = NightEnd::Stopped;
            Say("the robot stops");
            return summary;
        }
        double now = clock_.NowJd();
        double sun = astro::SunAltitude(sky_.Site, now);
        // The same high Sun means dusk before dark is set and dawn after it. A robot started in
        // the daytime therefore waits for the evening instead of ending at once.
        if (sun >= plan_.SunAltitude) {
            if (dark) {
                summary.End = MakeSafe("dawn (the Sun at " + Degrees(sun) + ")") ? NightEnd::Dawn : NightEnd::Failed;
                Say("the night is over: " + std::to_string(summary.GroupsTaken) + " groups taken, " +
                    std::to_string(summary.GroupsBroken) + " broken off");
                return summary;
            }
            std::string line = "waiting for the night: the Sun is above " + Degrees(plan_.SunAltitude);
            if (lastSaid_ != line) Say(line);
            Wait(WaitStep);
            continue;
        }
        dark = true;
        if (auto unsafe = obs_.WeatherUnsafe()) {
            if (open_) {
                if (!MakeSafe("weather: " + *unsafe)) {
                    summary.End = NightEnd::Failed;
                    summary.Reason = "the dome does not close";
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
        for (std::size_t i = 0; i < plan_.Groups.size(); ++i) allTaken &= progress_[i].Taken >= plan_.Groups[i].Repeat;
        // The look ahead is made only when no group can be chosen now. Without it the robot would
        // keep the dome open until dawn after the last group had set.
        if (allTaken || (!choice.Group && NothingLeftTonight(now))) {
            summary.End = MakeSafe(allTaken ? "every group taken" : "nothing more can be taken tonight")
                              ? NightEnd::Done
                              : NightEnd::Failed;
            Say("the night is over: " + std::to_string(summary.GroupsTaken) + " groups taken, " +
                std::to_string(summary.GroupsBroken) + " broken off");
            return summary;
        }
        if (!choice.Group) {
            if (Shape(lastSaid_) != Shape(choice.Reason)) Say(choice.Reason);
            Wait(WaitStep);
            continue;
        }
        Say("chosen " + choice.Reason);
        const Group& g = plan_.Groups[*choice.Group];
        switch (RunGroup(*choice.Group)) {
        case GroupEnd::Taken: {
            GroupProgress& p = progress_[*choice.Group];
            p.Taken++;
            // Taken when the last reading is done, and the same moment goes to the journal. If
            // that write fails the count in memory still stands and the night goes on.
            p.LastEndJd = clock_.NowJd();
            summary.GroupsTaken++;
            if (!journal_.Taken(g, p.LastEndJd, error)) Say("the journal is not written: " + error);
            Say("group " + g.Name + " taken (" + std::to_string(p.Taken) + " of " + std::to_string(g.Repeat) + ")");
            break;
        }
        case GroupEnd::Refused:
            // Not again at once: the same refusal would come back.
            summary.GroupsBroken++;
            // RetryAfter is in seconds and the clock in days: 600 s become about 0.0069 day.
            progress_[*choice.Group].NotBeforeJd = clock_.NowJd() + plan_.RetryAfter / 86400.0;
            break;
        // No delay is set here, since the group itself was not at fault; it can be chosen again as
        // soon as the weather is safe.
        case GroupEnd::Weather:
            summary.GroupsBroken++;
            break;
        // The loop's next pass closes the dome and ends the night, which needs StopAsked to go on
        // answering true.
        case GroupEnd::Stopped:
            summary.GroupsBroken++;
            break;
        }
    }
}

}  // namespace robot
