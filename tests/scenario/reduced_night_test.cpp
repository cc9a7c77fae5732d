// A simulated night reduced: KORVELIN runs the shipped OList (C V C V C V C K
// C of delta Cephei, through B and V, with sky readings) on the virtual
// clock and the simulated board with the shipped SKY.CFG, and the night's
// data file, reduced with SKY.CFG as the star list, gives delta Cephei's
// magnitude as the simulated sky had it at the moment of the report: within
// 0.02 mag with photon noise and scintillation, within 0.002 without.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/startup.h"
#include "astro/sky_file.h"
#include "sim/board_options.h"
#include "platform/keyboard.h"
#include "platform/testing/scenario.h"
#include "reduce/pep_reduction.h"
#include "reduce/visits.h"

namespace reduce {
namespace {

using platform::testing::Lines;
using platform::testing::Scenario;

// Runs site/DELCEP.OLS to its end and returns the data file's text; `sky`
// is added to the shipped SKY.CFG.
std::string SimulatedNight(Scenario& s, bool noise, const std::string& sky = "") {
    for (const char* name : {"DPARMS.CFG", "FILTERS.CFG", "SIMBOARD.CFG", "SKY.CFG", "DELCEP.OLS"})
        s.CopyFromSource(std::string("site/") + name);
    if (!noise) s.WriteFile("SIMBOARD.CFG", s.ReadFile("SIMBOARD.CFG") + "NOISE = OFF\r\n");
    if (!sky.empty()) s.WriteFile("SKY.CFG", s.ReadFile("SKY.CFG") + sky);
    sim::BoardChoice choice;
    std::string error;
    std::unique_ptr<platform::PortBus> board = sim::MakeBoard(choice, 0x300, s.Clock, s.Files, error);
    EXPECT_TRUE(board) << error;
    s.Io.Ports = board.get();

    auto& script = s.script();
    script.When("What is the current Scale setting? ").Type("1\r");
    script.When("Count Status").AltLetter('p').Type("i").When("New integration time: ").Type("10\r");
    const std::string up = platform::ExtendedKey(platform::Scan::Up);
    script.AltLetter('r').Key(up).Key(up).Enter().When("OFF");   // AutoObject off
    script.AltLetter('f').Type("o").When("Enter output file name:  ").Type("night\r");
    script.When("File NIGHT.RAW opened.").AltLetter('f').Type("l").When("Enter OList name: ").Type("delcep\r");
    script.When("OList DELCEP.OLS opened.").AltLetter('r').Type("o");
    script.When("Observer name: ").Type("me\r").When("Telescope: ").Type("20 cm\r");
    script.When("Conditions: ").Type("clear\r").When("Use data file compression [y/N]? ").Type("y\r");
    std::string previous = "Default", last;
    std::vector<std::string> list = Lines(s.ReadFile("DELCEP.OLS"));
    for (std::size_t n = 2; n < list.size(); ++n) {
        if (list[n].size() != 17) continue;
        std::string object = list[n].substr(3, 10);
        // Two minutes to centre each new star.
        if (previous.compare(0, 3, "SKY") != 0) script.When("Press any key to continue...").Idle(120).Type(" ");
        if (object != last) {
            if (!last.empty()) script.When("Enter comments for observation: ").Enter();
            script.When("Enter Object name: ").Enter().When("Enter Catalog: ").Enter();
            script.When("Enter new interval (1-4): ").Type("3\r");
            last = object;
        }
        previous = object;
    }
    script.When("Enter comments for observation: ").Enter().When("OList Complete.");
    script.AltLetter('f').Type("x");
    korvelin::Korvelin k{s.Io};
    EXPECT_EQ(s.Run([&](platform::Platform&) { korvelin::StartUp(k); }), 0) << s.Failure;
    return s.ReadFile("NIGHT.RAW");
}

TEST(SimulatedNight, ReducesToTheSimulatedVariablesMagnitude) {
    // Noise on; noise off; and noise off under a sky brighter toward delta
    // Cephei (1500 pulses a second in V beside it, some 40 less beside zeta,
    // 2.4 degrees away) with second-order extinction in B, which a
    // reduction must take each star's own sky and k'' for to get right.
    const std::string moonlit = "SKY_B = 100\nSKY_V = 150\nGRADIENT = 10\nGRADIENT_RA = 22:29:10.27\n"
                                "GRADIENT_DEC = +58:24:54.7\nEXTINCTION2_B = -0.03\n";
    for (int night = 0; night < 3; ++night) {
        bool noise = night == 0;
        Scenario s;
        std::string text = SimulatedNight(s, noise, night == 2 ? moonlit : "");
        ASSERT_EQ(Lines(text).size(), 4u + 26u);
        std::string error;
        astro::SkyFile sky;
        ASSERT_TRUE(astro::ParseSkyFile(s.ReadFile("SKY.CFG"), "SKY.CFG", sky, error)) << error;
        VisitBuilder visits;
        ASSERT_TRUE(ReadNight({(s.Dir() / "NIGHT.RAW").string()}, visits, error)) << error;
        Reduction r = ReduceNight(visits.Finish(), sky, SiteAirmass(sky.Site));
        EXPECT_TRUE(r.Refusals.empty()) << r.Refusals.front();
        ASSERT_EQ(r.Sequences.size(), 2u);
        const double tolerance = noise ? 0.02 : 0.002;
        for (const SequenceResult& seq : r.Sequences) {
            EXPECT_EQ(seq.Variable->Name, "DEL CEP");
            EXPECT_TRUE(seq.Transformed);
            EXPECT_EQ(seq.Group, 1);
            ASSERT_EQ(seq.Values.size(), 3u);
            double truth = *astro::MagnitudeAt(*seq.Variable, seq.Band, seq.Jd);
            EXPECT_NEAR(seq.Magnitude, truth, tolerance)
                << "night " << night << ", " << astro::BandLetter(seq.Band);
        }
    }
}

}  // namespace
}  // namespace reduce
