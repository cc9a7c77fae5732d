#include "robot/scheduler.h"

#include <gtest/gtest.h>

namespace robot {
namespace {

using astro::JulianDateUtc;

// Two stars at the site of the shipped sky file: one high in the autumn
// evening (RA 22h30, Dec +58), one that sets early (RA 18h, Dec +5).
astro::Star At(const char* name, double raHours, double decDegrees) {
    astro::Star star;
    star.Name = name;
    star.Position = {raHours, decDegrees};
    return star;
}

astro::SkyFile MakeSky() {
    astro::SkyFile sky;
    sky.Site = {49.91, 14.78, 400};
    sky.Stars.push_back(At("HIGH", 22.5, 58));
    sky.Stars.push_back(At("HIGHCOMP", 22.4, 57));
    sky.Stars.push_back(At("LOW", 18.0, 5));
    sky.Stars.push_back(At("LOWCOMP", 18.1, 6));
    return sky;
}

Group MakeGroup(const char* name, const char* variable, const char* comparison, int priority) {
    Group g;
    g.Name = name;
    g.Variable = variable;
    g.Comparison = comparison;
    g.Sequence = "CSVSC";
    g.Priority = priority;
    return g;
}

struct Night {
    robot::Plan Plan;
    astro::SkyFile Sky = MakeSky();
    std::vector<GroupProgress> Progress;
    Night() {
        Plan.Groups = {MakeGroup("HIGH", "HIGH", "HIGHCOMP", 2), MakeGroup("LOW", "LOW", "LOWCOMP", 1)};
        std::string error;
        for (Group& g : Plan.Groups) EXPECT_TRUE(ResolveRoleVisits(g, Sky, error)) << error;
        Progress.resize(Plan.Groups.size());
    }
};

double Jd(double hoursUt) { return *JulianDateUtc(2026, 9, 15, hoursUt * 3600); }

TEST(ChooseGroup, ThePriorityFirstWhileItsStarsAreLowEnough) {
    Night n;
    // 18h UT: RA 18h is near the meridian in the evening of mid-September.
    Choice early = ChooseGroup(n.Plan, n.Progress, n.Sky, Jd(18.5));
    ASSERT_TRUE(early.Group);
    EXPECT_EQ(*early.Group, 1u);
    EXPECT_EQ(early.Reason.rfind("LOW: priority 1, airmass ", 0), 0u) << early.Reason;
    // By 23h UT it is far down; the other group is chosen and the log says why.
    Choice late = ChooseGroup(n.Plan, n.Progress, n.Sky, Jd(23));
    ASSERT_TRUE(late.Group);
    EXPECT_EQ(*late.Group, 0u);
    EXPECT_NE(late.Reason.find("LOW LOWCOMP at airmass"), std::string::npos) << late.Reason;
    EXPECT_NE(late.Reason.find("above the limit 2.00"), std::string::npos) << late.Reason;
}

TEST(ChooseGroup, WindowsRepeatsAndIntervalsAreKept) {
    Night n;
    n.Plan.Groups[1].WindowStart = 19 * 3600;
    n.Plan.Groups[1].WindowEnd = 20 * 3600;
    Choice c = ChooseGroup(n.Plan, n.Progress, n.Sky, Jd(18.5));
    ASSERT_TRUE(c.Group);
    EXPECT_EQ(*c.Group, 0u);
    EXPECT_NE(c.Reason.find("LOW outside its window 19:00-20:00 UT"), std::string::npos) << c.Reason;
    // Too little of the window left for the whole sequence.
    c = ChooseGroup(n.Plan, n.Progress, n.Sky, Jd(19.98));
    EXPECT_NE(c.Reason.find("its window closes at 20:00 UT"), std::string::npos) << c.Reason;

    n.Plan.Groups[0].Repeat = 2;
    n.Plan.Groups[0].Every = 3600;
    n.Progress[0] = {1, Jd(21)};
    n.Progress[1].Taken = 1;
    c = ChooseGroup(n.Plan, n.Progress, n.Sky, Jd(21.5));
    EXPECT_FALSE(c.Group);
    EXPECT_NE(c.Reason.find("HIGH next not before 22:00 UT"), std::string::npos) << c.Reason;
    EXPECT_NE(c.Reason.find("LOW done (1 of 1)"), std::string::npos) << c.Reason;
    EXPECT_GT(c.NextCheckJd, Jd(21.5));
    c = ChooseGroup(n.Plan, n.Progress, n.Sky, Jd(22.01));
    ASSERT_TRUE(c.Group);
    EXPECT_NE(c.Reason.find("2 of 2"), std::string::npos) << c.Reason;
}

TEST(ChooseGroup, AStarBelowTheHorizonIsNamed) {
    Night n;
    n.Plan.Groups.erase(n.Plan.Groups.begin());
    n.Progress.resize(1);
    Choice c = ChooseGroup(n.Plan, n.Progress, n.Sky, Jd(3));
    EXPECT_FALSE(c.Group);
    EXPECT_NE(c.Reason.find("LOW LOWCOMP is below the horizon"), std::string::npos) << c.Reason;
}

}  // namespace
}  // namespace robot
