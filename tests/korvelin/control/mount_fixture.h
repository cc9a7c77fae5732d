// An observing directory for OList runs with a GoTo mount: the site's star
// list (and a star that never rises), the simulated board without noise,
// and a scripted mount that records where it was sent and when, so the
// order of slews and readings can be read back.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/startup.h"
#include "korvelin/mount/mount_target.h"
#include "astro/apparent.h"
#include "astro/sky_file.h"
#include "sim/simboard_config.h"
#include "sim/simulated_board.h"
#include "formats/olist_entry.h"
#include "platform/testing/scenario.h"

namespace mount_fixture {

using platform::testing::Lines;
using platform::testing::Scenario;

// In the form KORVELIN writes it back.
inline const char* Dparms = "Standard\r\n 0\r\nUT\r\n 768\r\n 1\r\n 10\r\nManual\r\n";
inline const char* MountLines = "* the mount\r\nMOUNT DEVICE = Telescope Simulator\r\n";
inline const char* Filters = "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nDark,1\r\nND,1\r\nHalpha,1\r\nBlank,1\r\n";
inline const char* SimBoard = "NOISE = OFF\r\nDARK = 0\r\nRATE1 = 1000\r\nRATE2 = 2000\r\nRATE3 = 3000\r\n";
// A star that never rises at the site (latitude +50).
inline const char* SouthernStar = "STAR = ALF TRA\r\nRA = 16:48:39.9\r\nDEC = -69:01:39.8\r\nV = 1.91\r\nBV = 1.45\r\n";

// What the scripted mount was asked and how the slews went.
struct MountLog {
    struct Slew {
        double Ra, Dec;
        unsigned long GatesBefore;   // readings taken before it was asked
    };
    std::vector<Slew> Slews;
    int Polls = 0;
    int Aborts = 0;
    int PollsToArrive = 3;           // -1: never arrives
    int FailingSlew = -1;            // index of the slew refused, with this reason
    std::string Reason = "the mount refused the slew (Mount is parked)";
    std::function<unsigned long()> Gates;
};

class ScriptedMount : public korvelin::MountLink {
public:
    explicit ScriptedMount(MountLog& log) : log_(log) {}
    bool StartSlew(double ra, double dec, std::string&) override {
        log_.Slews.push_back({ra, dec, log_.Gates()});
        left_ = log_.PollsToArrive;
        return true;
    }
    korvelin::SlewProgress Progress(std::string& why) override {
        ++log_.Polls;
        if (static_cast<int>(log_.Slews.size()) - 1 == log_.FailingSlew) {
            why = log_.Reason;
            return korvelin::SlewProgress::Failed;
        }
        if (left_ < 0) return korvelin::SlewProgress::Moving;
        return left_-- == 0 ? korvelin::SlewProgress::Arrived : korvelin::SlewProgress::Moving;
    }
    void Abort() override { ++log_.Aborts; }

private:
    MountLog& log_;
    int left_ = 0;
};

inline std::string OList(const std::vector<std::string>& objects) {
    std::string text = "FILE=night" + std::string(formats::OListTitleTail) + "\r\n" +
                       std::string(formats::OListColumnTitles) + "\r\n";
    for (const std::string& o : objects) text += formats::OListEntryLine(o.starts_with("SKY") ? ' ' : 'C', o, 'B') + "\r\n";
    return text;
}

// One observing directory, its simulated board and the scripted mount.
struct Observatory {
    Observatory() {
        S.WriteFile("DPARMS.CFG", std::string(Dparms) + MountLines);
        S.WriteFile("FILTERS.CFG", Filters);
        S.WriteFile("SIMBOARD.CFG", SimBoard);
        S.CopyFromSource("site/SKY.CFG", "SKY.CFG");
        S.WriteFile("SKY.CFG", S.ReadFile("SKY.CFG") + SouthernStar);
        std::string error;
        EXPECT_TRUE(sim::ReadSimBoardConfig(S.Files, Config, error)) << error;
        Board = std::make_unique<sim::SimulatedBoard>(S.Clock, Config);
        S.Io.Ports = Board.get();
        Log.Gates = [this] { return Board->GatesEnded(); };
        std::optional<astro::SkyFile> read;
        EXPECT_TRUE(astro::ReadSkyFile(S.Files, "SKY.CFG", read, error)) << error;
        Sky = *read;
    }

    platform::testing::ScriptedConsole& script() { return S.script(); }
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
        korvelin::Korvelin k(S.Io);
        if (scripted) k.Mount = std::make_unique<ScriptedMount>(Log);
        return S.Run([&](platform::Platform&) { korvelin::StartUp(k); });
    }
    std::size_t Records() {
        std::vector<std::string> lines = Lines(S.ReadFile("DATA.RAW"));
        return lines.size() > 4 ? lines.size() - 4 : 0;
    }
    // The J2000 place a slew was sent to, from the apparent place of the date.
    astro::Equatorial J2000Of(const MountLog::Slew& slew) {
        return astro::J2000OfApparent({slew.Ra, slew.Dec}, *korvelin::JulianDateNow(S.Clock));
    }
    const astro::Star& Star(const std::string& name) { return *astro::FindStar(Sky, name); }

    Scenario S;
    sim::SimBoardConfig Config;
    std::unique_ptr<sim::SimulatedBoard> Board;
    MountLog Log;
    astro::SkyFile Sky;
};

}  // namespace mount_fixture
