// A night without a person: from dusk to dawn, pick the best group that can
// be observed now, point at each of its stars (and beside them for the
// sky), take its readings, and keep the telescope safe: the dome opens when
// the Sun is below the plan's altitude and the weather is safe, and closes
// (with the mount parked) at dawn, on a weather alert (the group in
// progress is broken off; its readings stay) and when the robot is told to
// stop. Every decision is one line of the log.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "astro/sky_file.h"
#include "robot/observatory.h"
#include "robot/plan.h"
#include "robot/robot_journal.h"
#include "robot/scheduler.h"

namespace robot {

using NightLog = std::function<void(const std::string& line)>;

// Done: every group taken as often as the plan asks, before dawn.
enum class NightEnd { Dawn, Done, Stopped, Failed };

struct NightSummary {
    NightEnd End = NightEnd::Dawn;
    int GroupsTaken = 0;
    int GroupsBroken = 0;
    std::string Reason;      // of a failed night
};

class NightRun {
public:
    NightRun(const Plan& plan, const astro::SkyFile& sky, Observatory& observatory, NightClock& clock,
             RobotJournal& journal, NightLog log);

    // Until dawn (the first time the Sun rises above the plan's altitude
    // after it has been below it), every group taken as often as the plan
    // asks, a stop, or a part that fails in a way the robot cannot go on
    // from (the dome does not close).
    NightSummary Run();

private:
    enum class GroupEnd { Taken, Weather, Stopped, Refused };
    GroupEnd RunGroup(std::size_t index);
    bool PointAt(const PlanVisit& visit, std::string& why);
    bool MakeSafe(const std::string& because);
    // Every group not yet taken can no longer be observed before dawn.
    bool NothingLeftTonight(double now);
    bool MakeReady();
    void Say(const std::string& line);
    void Wait(double seconds);

    const Plan& plan_;
    const astro::SkyFile& sky_;
    Observatory& obs_;
    NightClock& clock_;
    RobotJournal& journal_;
    NightLog log_;
    std::vector<GroupProgress> progress_;
    // Per group, a moment ahead when it could be observed (0: not looked
    // at yet; -1: not again tonight).
    std::vector<double> possibleAt_;
    double nightEnd_ = 0;        // when the Sun rises above the plan's altitude
    bool open_ = false;          // dome open and mount unparked
    std::string lastSaid_;       // a waiting line is said once, not every minute
};

}  // namespace robot
