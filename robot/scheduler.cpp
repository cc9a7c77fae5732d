/*
 * Decides which group can be observed at a given moment and words the reason. ChooseGroup puts
 * each group through GroupRefusal, which tests its progress, then its window against
 * GroupDuration, then the airmass of its stars, and ranks those not refused. FirstPossible runs
 * the same test over a span of time with blank progress. The Sun does not enter the choice;
 * NightEndAfter looks at it separately. Nothing is kept between calls, and progress must have an
 * entry for each group of the plan, in the same order.
 */
#include "robot/scheduler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "astro/apparent.h"

namespace robot {

namespace {

using astro::AirmassAt;
using astro::FindStar;

// A Julian day starts at noon, so half a day is added to count from 0h UT: JD 2461012.384722 gives
// about 76440 seconds, 21:14.
double SecondsOfDay(double jd) {
    double f = jd + 0.5 - std::floor(jd + 0.5);
    return f * 86400.0;
}

bool WholeNight(const Group& g) { return g.WindowStart == 0 && g.WindowEnd == 0; }

// Seconds from a moment of the day to the window's end, when the moment is
// inside the window; negative when it is outside.
double LeftInWindow(const Group& g, double secondsOfDay) {
    if (WholeNight(g)) return 86400;
    double start = g.WindowStart, end = g.WindowEnd;
    if (end <= start) end += 86400;          // the window spans 0h UT
    // For 22:00-02:00 the end becomes 93600. At 01:00, 3600 becomes 90000 and 3600 seconds are
    // left; at noon, 43200 becomes 129600, past the end. In a window within one day, a moment
    // before the start is pushed past the end in the same way.
    double t = secondsOfDay;
    if (t < start) t += 86400;
    if (t > end) return -1;
    return end - t;
}

std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

// Counts one second beyond the integration for each reading. With the default allowances, a visit
// of 3 readings of 10 seconds in one filter takes 60 + 3 + 3 * 11 = 96 seconds, and thirteen such
// visits 1248. The visits must be resolved first: without them the result is 0.
double GroupDuration(const Plan& plan, const Group& group) {
    double seconds = 0;
    for (const PlanVisit& v : group.Visits)
        seconds += plan.SlewAllowance +
                   v.Filters.size() * (plan.FilterAllowance + group.Readings * (group.Integration + 1.0));
    return seconds;
}

// The first test that fails gives the reason, so the progress and the window are settled before
// any airmass is computed. The airmass range holds for the whole group only when nothing is
// returned; a refusal can leave it at 0 or half gathered.
std::optional<std::string> GroupRefusal(const Plan& plan, const Group& group, const GroupProgress& progress,
                                        const astro::SkyFile& sky, double jdUtc,
                                        double& lowest, double& highest) {
    lowest = highest = 0;
    if (progress.Taken >= group.Repeat)
        return "done (" + std::to_string(progress.Taken) + " of " + std::to_string(group.Repeat) + ")";
    if (progress.Taken > 0 && jdUtc < progress.LastEndJd + group.Every / 86400.0)
        return "next not before " + ClockText(SecondsOfDay(progress.LastEndJd + group.Every / 86400.0)) + " UT";
    // A group that was not broken off has 0 here, which is long past, so it goes through.
    if (jdUtc < progress.NotBeforeJd)
        return "broken off, again not before " + ClockText(SecondsOfDay(progress.NotBeforeJd)) + " UT";
    double duration = GroupDuration(plan, group);
    double left = LeftInWindow(group, SecondsOfDay(jdUtc));
    if (left < 0)
        return "outside its window " + ClockText(group.WindowStart) + "-" + ClockText(group.WindowEnd) + " UT";
    if (left < duration)
        return "its window closes at " + ClockText(group.WindowEnd) + " UT, before the " +
               std::to_string(static_cast<long>(std::lround(duration / 60))) + " minutes it takes";
    // Starts above any real airmass, so the first star's value replaces it.
    lowest = 1e9;
    for (const std::string& name : GroupStars(group)) {
        const astro::Star* star = FindStar(sky, name);
        if (!star) return name + " is not in the star list";
        // At the start, in the middle and at the end: a star that culminates
        // or sets during the group has its extreme at one of them for
        // sequences of an hour or less.
        for (double at : {0.0, 0.5, 1.0}) {
            auto x = AirmassAt(sky.Site, star->Position, jdUtc + at * duration / 86400.0);
            if (!x) return name + " is below the horizon" + (at > 0 ? " before the group would end" : "");
            if (*x > group.Airmass)
                return name + " at airmass " + Fixed(*x, 2) + (at > 0 ? " by the group's end" : "") +
                       ", above the limit " + Fixed(group.Airmass, 2);
            lowest = std::min(lowest, *x);
            highest = std::max(highest, *x);
        }
    }
    return std::nullopt;
}

std::optional<double> FirstPossible(const Plan& plan, const Group& group, const astro::SkyFile& sky,
                                    double fromJd, double untilJd) {
    double low = 0, high = 0;
    // The moment returned is one of the samples, so it can be up to ten minutes after the group
    // became possible. Blank progress means that repeats, intervals and waits after a refusal do
    // not count.
    for (double jd = fromJd; jd <= untilJd; jd += 10.0 / 1440)
        if (!GroupRefusal(plan, group, GroupProgress{}, sky, jd, low, high)) return jd;
    return std::nullopt;
}

// Returns jdUtc itself when the Sun is already at the limit or above it, and a full day later when
// no sample finds it there.
double NightEndAfter(const Plan& plan, const astro::SkyFile& sky, double jdUtc) {
    for (double jd = jdUtc; jd < jdUtc + 1; jd += 10.0 / 1440)
        if (astro::SunAltitude(sky.Site, jd) >= plan.SunAltitude) return jd;
    return jdUtc + 1;
}

Choice ChooseGroup(const Plan& plan, const std::vector<GroupProgress>& progress,
                   const astro::SkyFile& sky, double jdUtc) {
    Choice choice;
    std::string refusals;
    double bestLeft = 0;
    double bestLow = 0, bestHigh = 0;
    for (std::size_t i = 0; i < plan.Groups.size(); ++i) {
        const Group& g = plan.Groups[i];
        double low = 0, high = 0;
        auto refusal = GroupRefusal(plan, g, progress[i], sky, jdUtc, low, high);
        if (refusal) {
            refusals += (refusals.empty() ? "" : "; ") + g.Name + " " + *refusal;
            continue;
        }
        // Never negative here, since GroupRefusal has just found the moment inside the window. A
        // group without a window has 86400, so at equal priority it goes after one whose window
        // closes in an hour.
        double left = LeftInWindow(g, SecondsOfDay(jdUtc));
        // The first group that can be observed is taken as it comes; later ones must beat it. A
        // full tie leaves better false, which keeps the plan's order.
        bool better = !choice.Group;
        if (choice.Group) {
            const Group& b = plan.Groups[*choice.Group];
            const GroupProgress& bp = progress[*choice.Group];
            if (g.Priority != b.Priority) better = g.Priority < b.Priority;
            else if (left != bestLeft) better = left < bestLeft;
            else better = progress[i].Taken < bp.Taken;
        }
        if (better) {
            choice.Group = i;
            bestLeft = left;
            bestLow = low;
            bestHigh = high;
        }
    }
    if (choice.Group) {
        const Group& g = plan.Groups[*choice.Group];
        choice.Reason = g.Name + ": priority " + std::to_string(g.Priority) + ", airmass " + Fixed(bestLow, 2) +
                        " to " + Fixed(bestHigh, 2) + ", " + std::to_string(progress[*choice.Group].Taken + 1) +
                        " of " + std::to_string(g.Repeat) +
                        (WholeNight(g) ? std::string()
                                       : ", window " + ClockText(g.WindowStart) + "-" + ClockText(g.WindowEnd) + " UT");
        if (!refusals.empty()) choice.Reason += " (not now: " + refusals + ")";
    } else {
        choice.Reason = "no group now: " + refusals;
        // Set only when no group is chosen: a minute on, the refusals are worked out afresh.
        choice.NextCheckJd = jdUtc + 60.0 / 86400.0;
    }
    return choice;
}

}  // namespace robot
