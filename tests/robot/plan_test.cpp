/*
 * Checks how a plan's text becomes groups, and how a group becomes the visits the robot makes.
 * ParsePlan reads the settings and groups or gives an error; ResolveRoleVisits then turns a
 * group's role letters into stars of the star list, while OListVisits gets the same kind of visits
 * from an observing list. The tests hold the error texts fixed along with the values, since they
 * tell the observer which line to mend.
 */
#include "robot/plan.h"

#include <gtest/gtest.h>

namespace robot {
namespace {

// The lines after a GROUP belong to it until the next GROUP; those before the first one are the
// plan's own.
constexpr const char* ThreeGroups =
    "* a night of Cepheids\n"
    "PHOTOMETER = PMX Photometer@localhost:7625\n"
    "MOUNT = Telescope Simulator@localhost:7626\n"
    "Sun altitude = -15\n"
    "GROUP = DEL CEP\n"
    "VARIABLE = DEL CEP\n"
    "COMPARISON = EPS CEP\n"
    "CHECK = ZET CEP\n"
    "FILTERS = B V\n"
    "WINDOW = 20:00-03:30\n"
    "PRIORITY = 1\n"
    "REPEAT = 3\n"
    "EVERY = 45\n"
    "GROUP = DEFAULT\n"
    "OLIST = DEFAULT.OLS\n";

TEST(Plan, ReadsThePartsTheLimitsAndTheGroups) {
    Plan plan;
    std::string error;
    ASSERT_TRUE(ParsePlan(ThreeGroups, "NIGHT.PLN", plan, error)) << error;
    EXPECT_EQ(plan.Photometer.Device, "PMX Photometer");
    EXPECT_EQ(plan.Photometer.Port, 7625);
    EXPECT_EQ(plan.Mount.Host, "localhost");
    EXPECT_FALSE(plan.Dome.Given());
    EXPECT_EQ(plan.SunAltitude, -15);
    ASSERT_EQ(plan.Groups.size(), 2u);
    const Group& g = plan.Groups[0];
    EXPECT_EQ(g.Filters, "BV");
    EXPECT_EQ(g.WindowStart, 20 * 3600);
    // Both ends are seconds of UT, and a window over midnight ends at a smaller number than it
    // starts: 72000 to 12600.
    EXPECT_EQ(g.WindowEnd, 3.5 * 3600);
    EXPECT_EQ(g.Every, 45 * 60);
    EXPECT_EQ(plan.Groups[1].Olist, "DEFAULT.OLS");
}

TEST(Plan, RefusesABadLineWithItsNumberAndWhy) {
    struct Case { const char* Text; const char* Expected; };
    // Each text has one thing wrong. Group names are compared without regard to case, so a repeats
    // A. A sequence with K but no CHECK is reported at its GROUP line, and a plan without
    // PHOTOMETER has no line to name.
    const Case cases[] = {
        {"PHOTOMETER = P\nGROUP = A\nVARIABLE = X\nCOMPARISON = Y\nAIRMASS = 0.5\n", "NIGHT.PLN line 5: expected an airmass limit"},
        {"PHOTOMETER = P\nGROUP = A\nWINDOW = 25:00-03:00\n", "line 3: expected a UT window"},
        {"PHOTOMETER = P\nGROUP = A\nSEQUENCE = S C V\n", "line 3: expected a sequence"},
        {"PHOTOMETER = P\nGROUP = A\nOLIST = X.OLS\nGROUP = a\n", "line 4: a second group named a"},
        {"PHOTOMETER = P\nGROUP = A\nVARIABLE = X\nCOMPARISON = Y\nSEQUENCE = C V K\n", "line 2: group A's sequence has K"},
        {"GROUP = A\nOLIST = X.OLS\n", "no PHOTOMETER"},
        {"PHOTOMETER = P@host:99999\n", "line 1: expected \"Device name@host:port\""},
        {"PHOTOMETER = P\nDOMES = D\n", "line 2: unknown setting DOMES"},
    };
    for (const Case& c : cases) {
        Plan plan;
        std::string error;
        EXPECT_FALSE(ParsePlan(c.Text, "NIGHT.PLN", plan, error)) << c.Text;
        EXPECT_NE(error.find(c.Expected), std::string::npos) << error;
    }
}

TEST(Plan, VisitsOfRolesNameTheStarsAndTheSkyBesideThem) {
    astro::SkyFile sky;
    for (const char* name : {"DEL CEP", "EPS CEP"}) {
        astro::Star star;
        star.Name = name;
        sky.Stars.push_back(star);
    }
    Group g;
    g.Name = "A";
    // Written in small letters to show that the visit takes the star list's spelling, DEL CEP.
    g.Variable = "del cep";
    g.Comparison = "EPS CEP";
    g.Sequence = "CSVSCV";
    g.Filters = "BV";
    std::string error;
    ASSERT_TRUE(ResolveRoleVisits(g, sky, error)) << error;
    ASSERT_EQ(g.Visits.size(), 6u);
    EXPECT_EQ(g.Visits[1].Object, "EPS CEP");
    EXPECT_TRUE(g.Visits[1].Sky);
    EXPECT_EQ(g.Visits[2].Object, "DEL CEP");
    // Each star once, in the order first visited, though C comes twice in the sequence.
    EXPECT_EQ(GroupStars(g), (std::vector<std::string>{"EPS CEP", "DEL CEP"}));
    // The sequence every group has unless it says otherwise.
    g.Sequence = Group().Sequence;
    EXPECT_FALSE(ResolveRoleVisits(g, sky, error));
    EXPECT_EQ(error, "group A's sequence has K but the group no CHECK");
    // Check and comparison are now one star, so the K visit shows as C in the roles below.
    g.Check = "EPS CEP";
    ASSERT_TRUE(ResolveRoleVisits(g, sky, error)) << error;
    std::string roles;
    for (const PlanVisit& v : g.Visits) roles += v.Sky ? 'S' : v.Object == "DEL CEP" ? 'V' : 'C';
    EXPECT_EQ(roles, "CSVSCVCVCCSCS");
    g.Check = "ZET CEP";
    g.Sequence = "CK";
    EXPECT_FALSE(ResolveRoleVisits(g, sky, error));
    EXPECT_NE(error.find("ZET CEP is not in the star list"), std::string::npos);
}

TEST(Plan, VisitsOfAnObservingListJoinTheFiltersOfOneObject) {
    std::string list =
        "FILE=DELCEP.OLS     ;USED AS SCHEDULE FOR OBJECTS\r\n"
        "CAT OBJECT     FLT\r\n"
        " C ZET CEP      B\r\n"
        " C ZET CEP      V\r\n"
        "   SKYLAST      B\r\n"
        "   SKYNEXT      V\r\n"
        " V DEL CEP      B\r\n"
        " V DEL CEP      V\r\n";
    std::vector<PlanVisit> visits;
    std::string error;
    ASSERT_TRUE(OListVisits(list, "DELCEP.OLS", visits, error)) << error;
    // Six lines give four visits: B and V of a star join into one. The two sky lines stay apart
    // although they follow each other, because SKYLAST lies beside the star before it and SKYNEXT
    // beside the one after.
    ASSERT_EQ(visits.size(), 4u);
    EXPECT_EQ(visits[0].Object, "ZET CEP");
    EXPECT_EQ(visits[0].Filters, "BV");
    EXPECT_TRUE(visits[1].Sky);
    EXPECT_EQ(visits[1].Object, "ZET CEP");
    EXPECT_TRUE(visits[2].Sky);
    EXPECT_EQ(visits[2].Object, "DEL CEP");   // SKYNEXT: beside the star that follows
    EXPECT_EQ(visits[3].Filters, "BV");
}

}  // namespace
}  // namespace robot
