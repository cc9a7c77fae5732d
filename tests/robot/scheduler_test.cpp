#include "robot/scheduler.h"

#include <gtest/gtest.h>

namespace robot {
namespace {

using astro::JulianDateUtc;

// Two stars at the site of the shipped sky file: one high in the autumn
// evening (RA 22h30, Dec +58), one that sets early (RA 18h, Dec +5).
astro::Star At(const char* name, double raHours, double decDegrees) {
    astro::Star star;
    star.name = name;
    star.position = {raHours, decDegrees};
    return star;
}

astro::SkyFile Sky() {
    astro::SkyFile sky;
    sky.site = {49.91, 14.78, 400};
    sky.stars.push_back(At("HIGH", 22.5, 58));
    sky.stars.push_back(At("HIGHCOMP", 22.4, 57));
    sky.stars.push_back(At("LOW", 18.0, 5));
    sky.stars.push_back(At("LOWCOMP", 18.1, 6));
    return sky;
}

Group MakeGroup(const char* name, const char* variable, const char* comparison, int priority) {
    Group g;
    g.name = name;
    g.variable = variable;
    g.comparison = comparison;
    g.sequence = "CSVSC";
    g.priority = priority;
    return g;
}

struct Night {
    Plan plan;
    astro::SkyFile sky = Sky();
    std::vector<GroupProgress> progress;
    Night() {
        plan.groups = {MakeGroup("HIGH", "HIGH", "HIGHCOMP", 2), MakeGroup("LOW", "LOW", "LOWCOMP", 1)};
        std::string error;
        for (Group& g : plan.groups) EXPECT_TRUE(ResolveRoleVisits(g, sky, error)) << error;
        progress.resize(plan.groups.size());
    }
};

double Jd(double hoursUt) { return *JulianDateUtc(2026, 9, 15, hoursUt * 3600); }

TEST(ChooseGroup, ThePriorityFirstWhileItsStarsAreLowEnough) {
    Night n;
    // 18h UT: RA 18h is near the meridian in the evening of mid-September.
    Choice early = ChooseGroup(n.plan, n.progress, n.sky, Jd(18.5));
    ASSERT_TRUE(early.group);
    EXPECT_EQ(*early.group, 1u);
    EXPECT_EQ(early.reason.rfind("LOW: priority 1, airmass ", 0), 0u) << early.reason;
    // By 23h UT it is far down; the other group is chosen and the log says why.
    Choice late = ChooseGroup(n.plan, n.progress, n.sky, Jd(23));
    ASSERT_TRUE(late.group);
    EXPECT_EQ(*late.group, 0u);
    EXPECT_NE(late.reason.find("LOW LOWCOMP at airmass"), std::string::npos) << late.reason;
    EXPECT_NE(late.reason.find("above the limit 2.00"), std::string::npos) << late.reason;
}

TEST(ChooseGroup, WindowsRepeatsAndIntervalsAreKept) {
    Night n;
    n.plan.groups[1].windowStart = 19 * 3600;
    n.plan.groups[1].windowEnd = 20 * 3600;
    Choice c = ChooseGroup(n.plan, n.progress, n.sky, Jd(18.5));
    ASSERT_TRUE(c.group);
    EXPECT_EQ(*c.group, 0u);
    EXPECT_NE(c.reason.find("LOW outside its window 19:00-20:00 UT"), std::string::npos) << c.reason;
    // Too little of the window left for the whole sequence.
    c = ChooseGroup(n.plan, n.progress, n.sky, Jd(19.98));
    EXPECT_NE(c.reason.find("its window closes at 20:00 UT"), std::string::npos) << c.reason;

    n.plan.groups[0].repeat = 2;
    n.plan.groups[0].every = 3600;
    n.progress[0] = {1, Jd(21)};
    n.progress[1].taken = 1;
    c = ChooseGroup(n.plan, n.progress, n.sky, Jd(21.5));
    EXPECT_FALSE(c.group);
    EXPECT_NE(c.reason.find("HIGH next not before 22:00 UT"), std::string::npos) << c.reason;
    EXPECT_NE(c.reason.find("LOW done (1 of 1)"), std::string::npos) << c.reason;
    EXPECT_GT(c.nextCheckJd, Jd(21.5));
    c = ChooseGroup(n.plan, n.progress, n.sky, Jd(22.01));
    ASSERT_TRUE(c.group);
    EXPECT_NE(c.reason.find("2 of 2"), std::string::npos) << c.reason;
}

TEST(ChooseGroup, AStarBelowTheHorizonIsNamed) {
    Night n;
    n.plan.groups.erase(n.plan.groups.begin());
    n.progress.resize(1);
    Choice c = ChooseGroup(n.plan, n.progress, n.sky, Jd(3));
    EXPECT_FALSE(c.group);
    EXPECT_NE(c.reason.find("LOW LOWCOMP is below the horizon"), std::string::npos) << c.reason;
}

}  // namespace
}  // namespace robot
