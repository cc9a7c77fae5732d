// OList runs with a GoTo mount: whole program runs on the virtual clock and
// the simulated board, the mount a scripted one that records where it was
// sent and when, so the order of slews and readings can be read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/startup.h"
#include "korvelin/mount/mount_target.h"
#include "platform/astro/apparent.h"
#include "platform/astro/sky_file.h"
#include "platform/board/simboard_config.h"
#include "platform/board/simulated_board.h"
#include "platform/olist_entry.h"
#include "platform/testing/scenario.h"

namespace {

namespace astro = platform::astro;
using platform::testing::Lines;
using platform::testing::Scenario;

// In the form KORVELIN writes it back.
const char* Dparms = "Standard\r\n 0\r\nUT\r\n 768\r\n 1\r\n 10\r\nManual\r\n";
const char* MountLines = "* the mount\r\nMOUNT DEVICE = Telescope Simulator\r\n";
const char* Filters = "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nDark,1\r\nND,1\r\nHalpha,1\r\nBlank,1\r\n";
const char* SimBoard = "NOISE = OFF\r\nDARK = 0\r\nRATE1 = 1000\r\nRATE2 = 2000\r\nRATE3 = 3000\r\n";
// A star that never rises at the site (latitude +50).
const char* SouthernStar = "STAR = ALF TRA\r\nRA = 16:48:39.9\r\nDEC = -69:01:39.8\r\nV = 1.91\r\nBV = 1.45\r\n";

// What the scripted mount was asked and how the slews went.
struct MountLog {
    struct Slew {
        double ra, dec;
        unsigned long gatesBefore;   // readings taken before it was asked
    };
    std::vector<Slew> slews;
    int polls = 0;
    int aborts = 0;
    int pollsToArrive = 3;           // -1: never arrives
    int failingSlew = -1;            // index of the slew refused, with this reason
    std::string reason = "the mount refused the slew (Mount is parked)";
    std::function<unsigned long()> gates;
};

class ScriptedMount : public korvelin::MountLink {
public:
    explicit ScriptedMount(MountLog& log) : log_(log) {}
    bool StartSlew(double ra, double dec, std::string&) override {
        log_.slews.push_back({ra, dec, log_.gates()});
        left_ = log_.pollsToArrive;
        return true;
    }
    korvelin::SlewProgress Progress(std::string& why) override {
        ++log_.polls;
        if (static_cast<int>(log_.slews.size()) - 1 == log_.failingSlew) {
            why = log_.reason;
            return korvelin::SlewProgress::Failed;
        }
        if (left_ < 0) return korvelin::SlewProgress::Moving;
        return left_-- == 0 ? korvelin::SlewProgress::Arrived : korvelin::SlewProgress::Moving;
    }
    void Abort() override { ++log_.aborts; }

private:
    MountLog& log_;
    int left_ = 0;
};

std::string OList(const std::vector<std::string>& objects) {
    std::string text = "FILE=night" + std::string(platform::OListTitleTail) + "\r\n" +
                       std::string(platform::OListColumnTitles) + "\r\n";
    for (const std::string& o : objects) text += platform::OListEntryLine(o.starts_with("SKY") ? ' ' : 'C', o, 'B') + "\r\n";
    return text;
}

// One observing directory, its simulated board and the scripted mount.
struct Observatory {
    Observatory() {
        s.WriteFile("DPARMS.CFG", std::string(Dparms) + MountLines);
        s.WriteFile("FILTERS.CFG", Filters);
        s.WriteFile("SIMBOARD.CFG", SimBoard);
        s.CopyFromSource("site/SKY.CFG", "SKY.CFG");
        s.WriteFile("SKY.CFG", s.ReadFile("SKY.CFG") + SouthernStar);
        std::string error;
        EXPECT_TRUE(platform::board::ReadSimBoardConfig(s.files, config, error)) << error;
        board = std::make_unique<platform::board::SimulatedBoard>(s.clock, config);
        s.io.ports = board.get();
        log.gates = [this] { return board->GatesEnded(); };
        std::optional<astro::SkyFile> read;
        EXPECT_TRUE(astro::ReadSkyFile(s.files, "SKY.CFG", read, error)) << error;
        sky = *read;
    }

    platform::testing::ScriptedConsole& script() { return s.script(); }
    // Scale, Unattended OList, File > Open, File > OList, Run > OList, the header.
    void StartList() {
        script().When("What is the current Scale setting? ").Type("1\r");
        script().When("Count Status").AltLetter('s').Type("u");
        script().When("Count Status").AltLetter('f').Type("o").When("Enter output file name:  ").Type("data\r");
        script().When("File DATA.RAW opened.").AltLetter('f').Type("l").When("Enter OList name: ").Type("night\r");
        RunOList();
        script().When("Observer name: ").Type("me\r").When("Telescope: ").Type("t\r");
        script().When("Conditions: ").Type("c\r").When("Use data file compression [y/N]? ").Type("n\r");
    }
    void RunOList() { script().AltLetter('r').Type("o"); }
    void Exit() { script().AltLetter('f').Type("x"); }
    // One start with the scripted mount (none: the mount of the settings).
    int Start(bool scripted = true) {
        korvelin::Korvelin k(s.io);
        if (scripted) k.mount = std::make_unique<ScriptedMount>(log);
        return s.Run([&](platform::Platform&) { korvelin::StartUp(k); });
    }
    std::size_t Records() {
        std::vector<std::string> lines = Lines(s.ReadFile("DATA.RAW"));
        return lines.size() > 4 ? lines.size() - 4 : 0;
    }
    // The J2000 place a slew was sent to, from the apparent place of the date.
    astro::Equatorial J2000Of(const MountLog::Slew& slew) {
        return astro::J2000OfApparent({slew.ra, slew.dec}, *korvelin::JulianDateNow(s.clock));
    }
    const astro::Star& Star(const std::string& name) { return *astro::FindStar(sky, name); }

    Scenario s;
    platform::board::SimBoardConfig config;
    std::unique_ptr<platform::board::SimulatedBoard> board;
    MountLog log;
    astro::SkyFile sky;
};

class MountRun : public ::testing::Test, protected Observatory {};

TEST_F(MountRun, EachNewObjectIsSlewedToBeforeItsReadingsAndTheSkyIsTakenBesideTheStar) {
    // The differential list that comes with the site: two filters per
    // object, sky after each star.
    s.CopyFromSource("site/DELCEP.OLS", "NIGHT.OLS");
    StartList();
    script().When("OList Complete.");
    Exit();
    EXPECT_EQ(Start(), 0) << s.failure;

    // ZET CEP, sky, DEL CEP, sky, then the stars in turn: one slew for the
    // two filters of an object, each before that object's first reading.
    const std::vector<std::string> first{"ZET CEP", "SKY", "DEL CEP", "SKY", "ZET CEP", "DEL CEP"};
    ASSERT_GE(log.slews.size(), first.size());
    std::string star;
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE("slew " + std::to_string(i) + " (" + first[i] + ")");
        EXPECT_EQ(log.slews[i].gatesBefore, 2 * i);
        if (first[i] != "SKY") star = first[i];
        astro::Equatorial want = Star(star).position;
        if (first[i] == "SKY") want = astro::OffsetInDeclination(want, 60);
        // Sent as the place of the date, which is the star's J2000 place again.
        EXPECT_LT(astro::SeparationArcsec(J2000Of(log.slews[i]), want), 0.5);
        EXPECT_GT(astro::SeparationArcsec({log.slews[i].ra, log.slews[i].dec}, want), 300);
    }
    // Every entry read once, as without a mount.
    EXPECT_EQ(Records(), Lines(s.ReadFile("NIGHT.OLS")).size() - 2);
    EXPECT_GT(log.polls, static_cast<int>(log.slews.size()) * 3);
}

TEST_F(MountRun, AFailedSlewHaltsTheListWithItsReasonAndTakesNoReadingThere) {
    struct Case {
        const char* what;
        std::vector<std::string> list;
        int failingSlew;       // of the scripted mount, -1 none
        bool scripted;         // false: the mount of the settings, on a server that is not there
        const char* message;
        std::size_t slewsAsked;
        std::size_t entriesRead;   // before the halt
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
        SCOPED_TRACE(c.what);
        Observatory run;
        if (!c.scripted) run.s.WriteFile("DPARMS.CFG", std::string(Dparms) + MountLines + "MOUNT PORT = 1\r\n");
        run.s.WriteFile("NIGHT.OLS", OList(c.list));
        run.log.failingSlew = c.failingSlew;
        run.StartList();
        unsigned long gatesAtHalt = 0;
        run.script().When(c.message).Do([&](platform::Platform&) { gatesAtHalt = run.board->GatesEnded(); });
        run.Exit();
        EXPECT_EQ(run.Start(c.scripted), 0) << run.s.failure;
        EXPECT_EQ(run.log.slews.size(), c.slewsAsked);
        // Only the entries before the one refused were read, each once.
        EXPECT_EQ(gatesAtHalt, c.entriesRead);
        EXPECT_EQ(run.Records(), c.entriesRead);
    }
}

TEST_F(MountRun, F10BreaksOffASlewThatDoesNotEndAndTheScreenIsKeptMeanwhile) {
    s.WriteFile("NIGHT.OLS", OList({"ZET CEP", "DEL CEP"}));
    log.pollsToArrive = -1;
    StartList();
    // The clock goes on in the Time window while the mount moves.
    script().When("Slewing to ZET CEP.  Press <F10> to halt.").Idle(5).F(10);
    script().When("Slew to ZET CEP: broken off.");
    Exit();
    EXPECT_EQ(Start(), 0) << s.failure;
    EXPECT_EQ(log.slews.size(), 1u);
    EXPECT_EQ(log.aborts, 1);
    EXPECT_EQ(board->GatesEnded(), 0u);
}

TEST_F(MountRun, SetupKeepsTheMountInTheParameterFileBesideTheObserversLines) {
    s.WriteFile("DPARMS.CFG", std::string(Dparms) + "* my own note\r\nMOUNT DEVICE = Old Mount\r\n");
    script().When("What is the current Scale setting? ").Type("1\r");
    script().When("Count Status").AltLetter('s').Type("m");
    script().When("INDI mount device (NONE: no mount): [Old Mount]  ").Type("EQMod Mount\r");
    script().When("INDI server host: ").Type("\r").When("INDI server port: [7624]").Type("7625\r");
    script().When("Sky offset north in declination (arcsec): ").Type("-90\r");
    script().When("The mount EQMod Mount on localhost:7625 slews to each new OList object.");
    // NONE: no mount; the offset chosen stays.
    script().AltLetter('s').Type("m").When("INDI mount device (NONE: no mount): [EQMod Mount]");
    script().Do([&](platform::Platform&) {
        EXPECT_EQ(s.ReadFile("DPARMS.CFG"),
                  std::string(Dparms) + "* my own note\r\nMOUNT HOST = localhost\r\nMOUNT PORT = 7625\r\n"
                                        "MOUNT DEVICE = EQMod Mount\r\nMOUNT SKY OFFSET = -90\r\n");
    });
    script().Type("none\r").When("No mount: the telescope is pointed by hand.");
    Exit();
    EXPECT_EQ(Start(false), 0) << s.failure;
    EXPECT_EQ(s.ReadFile("DPARMS.CFG"), std::string(Dparms) + "* my own note\r\nMOUNT SKY OFFSET = -90\r\n");
}

}  // namespace
