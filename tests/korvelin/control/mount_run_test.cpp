// OList runs with a GoTo mount: whole program runs on the virtual clock and
// the simulated board, the mount a scripted one that records where it was
// sent and when, so the order of slews and readings can be read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/korvelin/control/mount_fixture.h"

namespace {

using namespace mount_fixture;
using platform::testing::Lines;

class MountRun : public ::testing::Test, protected Observatory {};

TEST_F(MountRun, EachNewObjectIsSlewedToBeforeItsReadingsAndTheSkyIsTakenBesideTheStar) {
    // The differential list that comes with the site: two filters per
    // object, sky after each star.
    S.CopyFromSource("site/DELCEP.OLS", "NIGHT.OLS");
    StartList();
    script().When("OList Complete.");
    Exit();
    EXPECT_EQ(Start(), 0) << S.Failure;

    // ZET CEP, sky, DEL CEP, sky, then the stars in turn: one slew for the
    // two filters of an object, each before that object's first reading.
    const std::vector<std::string> first{"ZET CEP", "SKY", "DEL CEP", "SKY", "ZET CEP", "DEL CEP"};
    ASSERT_GE(Log.Slews.size(), first.size());
    std::string star;
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE("slew " + std::to_string(i) + " (" + first[i] + ")");
        EXPECT_EQ(Log.Slews[i].GatesBefore, 2 * i);
        if (first[i] != "SKY") star = first[i];
        astro::Equatorial want = Star(star).Position;
        if (first[i] == "SKY") want = astro::OffsetInDeclination(want, 60);
        // Sent as the place of the date, which is the star's J2000 place again.
        EXPECT_LT(astro::SeparationArcsec(J2000Of(Log.Slews[i]), want), 0.5);
        EXPECT_GT(astro::SeparationArcsec({Log.Slews[i].Ra, Log.Slews[i].Dec}, want), 300);
    }
    // Every entry read once, as without a mount.
    EXPECT_EQ(Records(), Lines(S.ReadFile("NIGHT.OLS")).size() - 2);
    EXPECT_GT(Log.Polls, static_cast<int>(Log.Slews.size()) * 3);
}

TEST_F(MountRun, AFailedSlewHaltsTheListWithItsReasonAndTakesNoReadingThere) {
    struct Case {
        const char* What;
        std::vector<std::string> List;
        int FailingSlew;       // of the scripted mount, -1 none
        bool Scripted;         // false: the mount of the settings, on a server that is not there
        const char* Message;
        std::size_t SlewsAsked;
        std::size_t EntriesRead;   // before the halt
    };
    const Case cases[] = {
        {"refused by the mount", {"ZET CEP", "SKYNEXT", "DEL CEP"}, 1, true,
         "Slew to the sky beside ZET CEP: the mount refused the slew (Mount is parked).", 2, 1},
        {"not in the star list", {"ZET CEP", "VEGA"}, -1, true, "Slew to VEGA: VEGA is not in the star list.", 1, 1},
        {"below the horizon", {"ZET CEP", "ALF TRA"}, -1, true, "Slew to ALF TRA: ALF TRA is below the horizon", 1, 1},
        {"sky before any star", {"SKY", "ZET CEP"}, -1, true, "No slew for SKY: no star before it", 0, 0},
        {"no server", {"ZET CEP"}, -1, false, "Slew to ZET CEP: no INDI server at localhost:1.", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Observatory run;
        if (!c.Scripted) run.S.WriteFile("DPARMS.CFG", std::string(Dparms) + MountLines + "MOUNT PORT = 1\r\n");
        run.S.WriteFile("NIGHT.OLS", OList(c.List));
        run.Log.FailingSlew = c.FailingSlew;
        run.StartList();
        unsigned long gatesAtHalt = 0;
        run.script().When(c.Message).Do([&](platform::Platform&) { gatesAtHalt = run.Board->GatesEnded(); });
        run.Exit();
        EXPECT_EQ(run.Start(c.Scripted), 0) << run.S.Failure;
        EXPECT_EQ(run.Log.Slews.size(), c.SlewsAsked);
        // Only the entries before the one refused were read, each once.
        EXPECT_EQ(gatesAtHalt, c.EntriesRead);
        EXPECT_EQ(run.Records(), c.EntriesRead);
    }
}

TEST_F(MountRun, F10BreaksOffASlewThatDoesNotEndAndTheScreenIsKeptMeanwhile) {
    S.WriteFile("NIGHT.OLS", OList({"ZET CEP", "DEL CEP"}));
    Log.PollsToArrive = -1;
    StartList();
    // The clock goes on in the Time window while the mount moves.
    script().When("Slewing to ZET CEP.  Press <F10> to halt.").Idle(5).F(10);
    script().When("Slew to ZET CEP: broken off.");
    Exit();
    EXPECT_EQ(Start(), 0) << S.Failure;
    EXPECT_EQ(Log.Slews.size(), 1u);
    EXPECT_EQ(Log.Aborts, 1);
    EXPECT_EQ(Board->GatesEnded(), 0u);
}

TEST_F(MountRun, SetupKeepsTheMountInTheParameterFileBesideTheObserversLines) {
    S.WriteFile("DPARMS.CFG", std::string(Dparms) + "* my own note\r\nMOUNT DEVICE = Old Mount\r\n");
    script().When("What is the current Scale setting? ").Type("1\r");
    script().When("Count Status").AltLetter('s').Type("m");
    script().When("INDI mount device (NONE: no mount): [Old Mount]  ").Type("EQMod Mount\r");
    script().When("INDI server host: ").Type("\r").When("INDI server port: [7624]").Type("7625\r");
    script().When("Sky offset north in declination (arcsec): ").Type("-90\r");
    script().When("The mount EQMod Mount on localhost:7625 slews to each new OList object.");
    // NONE: no mount; the offset chosen stays.
    script().AltLetter('s').Type("m").When("INDI mount device (NONE: no mount): [EQMod Mount]");
    script().Do([&](platform::Platform&) {
        EXPECT_EQ(S.ReadFile("DPARMS.CFG"),
                  std::string(Dparms) + "* my own note\r\nMOUNT HOST = localhost\r\nMOUNT PORT = 7625\r\n"
                                        "MOUNT DEVICE = EQMod Mount\r\nMOUNT SKY OFFSET = -90\r\n");
    });
    script().Type("none\r").When("No mount: the telescope is pointed by hand.");
    Exit();
    EXPECT_EQ(Start(false), 0) << S.Failure;
    EXPECT_EQ(S.ReadFile("DPARMS.CFG"), std::string(Dparms) + "* my own note\r\nMOUNT SKY OFFSET = -90\r\n");
}

}  // namespace
