// Which group to observe now, and why: the decision the robot takes before
// every group, and the one line it logs about it. A group can be observed
// when it is not yet taken as often as the plan asks, its repeat interval has
// passed, the whole of it (by the plan's allowances) fits in its window, and
// every star of it is below the group's airmass limit from its start to its
// end. Of those, the lowest priority number goes first; among equal
// priorities the one whose window closes first, then the one taken fewest
// times, then the plan's order. Pure: the stars, the site and the time come in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "astro/sky_file.h"
#include "robot/plan.h"

namespace robot {

struct GroupProgress {
    int Taken = 0;              // sequences completed tonight
    double LastEndJd = 0;       // when the last one ended; 0 before the first
    double NotBeforeJd = 0;     // a group broken off by a refusal waits until then
};

struct Choice {
    std::optional<std::size_t> Group;   // index into the plan's groups
    std::string Reason;                 // one line: why this group, or why none
    double NextCheckJd = 0;             // when nothing can be done: look again then
};

// Seconds one sequence of a group takes, by the plan's allowances.
double GroupDuration(const Plan& plan, const Group& group);

// Why a group cannot be observed at a moment; nothing when it can. The
// airmass range of its stars over the sequence is given back for the log.
std::optional<std::string> GroupRefusal(const Plan& plan, const Group& group, const GroupProgress& progress,
                                        const astro::SkyFile& sky, double jdUtc,
                                        double& lowestAirmass, double& highestAirmass);

// The first moment from one time to another (looked at every ten minutes)
// when a group could be observed, were it not yet taken; nothing when a
// star never rises high enough or its window has closed for the night.
std::optional<double> FirstPossible(const Plan& plan, const Group& group, const astro::SkyFile& sky,
                                    double fromJd, double untilJd);

// The first moment after a time (looked at every ten minutes, up to a day
// on) when the Sun stands above the plan's altitude: the night's end.
double NightEndAfter(const Plan& plan, const astro::SkyFile& sky, double jdUtc);

Choice ChooseGroup(const Plan& plan, const std::vector<GroupProgress>& progress,
                   const astro::SkyFile& sky, double jdUtc);

}  // namespace robot
