// The simulated board with a sky: what the photometer counts depends on what
// the telescope points at, the band of the filter position and the airmass
// of the moment, on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "astro/astro.h"
#include "sim/board_options.h"
#include "sim/simulated_board.h"
#include "sim/sky_source.h"
#include "platform/board/tracing_bus.h"
#include "tests/sim/board_registers.h"

namespace sim {
namespace {

using testing::Base;

// A site in central Europe; zeta Cephei sinks in the north-west through
// the evening of 15 January 2026, from airmass 1.9 at 21h UT.
constexpr std::string_view Sky = R"(LATITUDE = +49:54:38
LONGITUDE = +14:47:01
HEIGHT = 528
SKY_B = 40
SKY_V = 60
EXTINCTION_B = 0.30
EXTINCTION_V = 0.18
ZEROPOINT_B = 12.0
ZEROPOINT_V = 12.5
COLOUR_B = 0.05
COLOUR_V = 0.03
STAR = ZET CEP
RA = 22:10:51.28
DEC = +58:12:04.5
V = 3.35
BV = 1.57
STAR = Southern
RA = 06:00:00
DEC = -80:00:00
V = 3
BV = 0
)";

astro::SkyFile ParsedSky(std::string_view extra = "") {
    astro::SkyFile sky;
    std::string error;
    std::string text = std::string(Sky) + std::string(extra);
    EXPECT_TRUE(astro::ParseSkyFile(text, "SKY.CFG", sky, error)) << error;
    return sky;
}

SimBoardConfig Quiet() {
    SimBoardConfig c;
    c.Noise = false;
    c.Dark = 5;
    c.Gain = SimBoardConfig::GainSource::Lines;
    return c;
}

struct Rig {
    explicit Rig(SimBoardConfig config = Quiet(), std::string_view extra = "")
        : Sky(ParsedSky(extra)), Board(Clock, config, Sky) {}

    void Out(int offset, int value) { testing::Out(Board, offset, value); }
    int In(int offset) { return testing::In(Board, offset); }

    void Program(int ms, int gainCode = 3) { testing::ProgramCounters(Board, ms, gainCode); }
    // A gate of `seconds`, looked at just after its end.
    long Gate(double seconds) { return testing::CountGate(Board, Clock, seconds + 0.002); }
    void Filter(int position) { Board.SetWheelSteps((position - 1) * SimulatedBoard::PulsesPerPosition); }

    double JdNow() {
        platform::WallTime ut = Clock.UniversalTime();
        int y = 0, m = 0, d = 0;
        astro::ParseClockDate(ut.Date, y, m, d);
        return *astro::JulianDateUtc(y, m, d, ut.Seconds);
    }
    // The star's pulses per second at scale 1 worked out from the file's
    // terms, for a band with its magnitude and index.
    double StarRate(const astro::Star& star, astro::Band band, double jd) {
        const astro::BandTerms& t = Sky.Bands[static_cast<int>(band)];
        double x = *astro::AirmassAt(Sky.Site, star.Position, jd);
        double m = *astro::CatalogueMagnitude(star, band) + t.Extinction * x + t.ColourTerm * star.Bv;
        return std::pow(10.0, -0.4 * (m - t.ZeroPoint));
    }

    platform::VirtualClock Clock{2026, 1, 15, 21 * 3600.0};
    astro::SkyFile Sky;
    SimulatedBoard Board;
};

TEST(SimulatedSky, AStarGivesItsLightAfterExtinctionPlusTheSky) {
    Rig r;
    r.Program(1000);
    const astro::Star& zeta = r.Sky.Stars[0];
    for (astro::Band band : {astro::Band::B, astro::Band::V}) {
        int position = band == astro::Band::B ? 2 : 3;
        double sky = r.Sky.Bands[static_cast<int>(band)].Sky;
        r.Filter(position);
        r.Board.PointAt("zet cep", false);
        double expected = r.StarRate(zeta, band, r.JdNow()) + sky + 5;
        EXPECT_NEAR(r.Gate(1), expected, 1.0) << astro::BandLetter(band);
        r.Board.PointAt("SKYLAST", true);
        EXPECT_EQ(r.Gate(1), sky + 5) << astro::BandLetter(band);
    }
    // By hand: zeta Cep stands 31.6 degrees high at 21h UT, airmass 1.903,
    // so 10^(-0.4 (3.35 + 0.18 x 1.903 + 0.03 x 1.57 - 12.5)) is 3189
    // pulses a second, and the sky and the dark add 65.
    r.Filter(3);
    r.Board.PointAt("ZETCEP", false);
    EXPECT_NEAR(r.Gate(1), 3189 + 65, 5);
}

TEST(SimulatedSky, TheSkyBrightensTowardItsGradientAndSecondOrderExtinctionLiftsARedStar) {
    // The gradient toward the pole, 0.5 % a degree: beside zeta Cep (dec
    // 58.2, 31.8 degrees from it) the V sky is 60 x (1 + 0.005 x 58.2) =
    // 77.5, beside the southern star (170 degrees away) 60 x 0.6 = 36, and
    // off a sky reading taken before any star, SKY_V alone. k''V = -0.03
    // brightens zeta (B-V 1.57) at airmass 1.903 by 0.0896 mag: 3189 x 1.0861.
    Rig r(Quiet(), "GRADIENT = 0.5\nGRADIENT_RA = 0\nGRADIENT_DEC = +90\nEXTINCTION2_V = -0.03\n");
    r.Program(1000);
    r.Filter(3);
    r.Board.PointAt("SKY", true);
    EXPECT_EQ(r.Gate(1), 60 + 5);
    r.Board.PointAt("ZET CEP", false);
    EXPECT_NEAR(r.Gate(1), 3464 + 77.5 + 5, 6);
    r.Board.PointAt("SKYLAST", true);
    EXPECT_NEAR(r.Gate(1), 77.5 + 5, 1);
    r.Board.PointAt("Southern", false);
    r.Board.PointAt("SKY", true);
    EXPECT_NEAR(r.Gate(1), 36 + 5, 1);
}

TEST(SimulatedSky, WhatTheSkyDoesNotKnowKeepsTheRatesOfThePositions) {
    SimBoardConfig config = Quiet();
    Rig r(config);
    r.Program(1000);
    r.Filter(3);
    EXPECT_EQ(r.Gate(1), config.Rate[3] + 5) << "nothing pointed at yet";
    r.Board.PointAt("VEGA", false);
    EXPECT_EQ(r.Gate(1), config.Rate[3] + 5) << "not in the list";
    r.Board.PointAt("ZET CEP", false);
    r.Filter(6);
    EXPECT_EQ(r.Gate(1), config.Rate[6] + 5) << "a position without a band";
    r.Board.PointAt("SKY", true);
    EXPECT_EQ(r.Gate(1), config.Rate[6] + 5);
    r.Filter(1);   // U is a band, but the file gives it no sky
    r.Board.PointAt("SKY", true);
    EXPECT_EQ(r.Gate(1), 5);

    // A board without a sky takes no notice of the pointing.
    platform::VirtualClock clock{2026, 1, 15, 21 * 3600.0};
    SimulatedBoard plain(clock, config);
    plain.PointAt("ZET CEP", false);
    plain.SetWheelSteps(2 * SimulatedBoard::PulsesPerPosition);
    plain.Out(Base + 7, 0x36);
    plain.Out(Base + 7, 0x72);
    plain.Out(Base + 7, 0xB0);
    plain.Out(Base + 4, 2);
    plain.Out(Base + 4, 0);
    plain.Out(Base + 5, 1000 & 0xFF);
    plain.Out(Base + 5, 1000 >> 8);
    plain.Out(Base + 6, 0xFF);
    plain.Out(Base + 6, 0xFF);
    plain.Out(Base + 0, 4);
    plain.Out(Base + 0, 0);
    clock.Advance(1.01);
    plain.Out(Base + 7, 0xE8);
    plain.In(Base + 6);
    int low = plain.In(Base + 6), high = plain.In(Base + 6);
    EXPECT_EQ(65536 - (low + high * 256), config.Rate[3] + 5);
}

TEST(SimulatedSky, TheScaleMultipliesStarAndSkyButNotTheDark) {
    Rig r;
    r.Filter(2);
    r.Program(1000, 6);   // x10
    r.Board.PointAt("SKY", true);
    EXPECT_EQ(r.Gate(1), 40 * 10 + 5);
    r.Board.PointAt("ZET CEP", false);
    double expected = (r.StarRate(r.Sky.Stars[0], astro::Band::B, r.JdNow()) + 40) * 10 + 5;
    EXPECT_NEAR(r.Gate(1), expected, 1.0);
}

TEST(SimulatedSky, CountsFallAsTheAirmassRisesOverAnHour) {
    SimBoardConfig config = Quiet();
    config.Noise = true;
    Rig r(config);
    r.Program(5000);
    r.Filter(3);
    r.Board.PointAt("ZET CEP", false);
    const astro::Star& zeta = r.Sky.Stars[0];
    double lastAirmass = 0;
    long last = 1 << 30;
    for (int n = 0; n <= 6; ++n) {   // every ten minutes
        double jd = r.JdNow();
        double airmass = *astro::AirmassAt(r.Sky.Site, zeta.Position, jd);
        double expected = (r.StarRate(zeta, astro::Band::V, jd) + 60 + 5) * 5;
        long count = r.Gate(5);
        EXPECT_NEAR(count, expected, 4 * std::sqrt(expected)) << "at airmass " << airmass;
        EXPECT_GT(airmass, lastAirmass);
        EXPECT_LT(count, last) << "at airmass " << airmass;
        lastAirmass = airmass;
        last = count;
        r.Clock.Advance(600 - 5.002);
    }
    EXPECT_GT(lastAirmass, 2.2);
}

TEST(SimulatedSky, AStarBelowTheHorizonLeavesTheSky) {
    Rig r;
    r.Program(1000);
    r.Filter(3);
    r.Board.PointAt("southern", false);
    EXPECT_EQ(r.Gate(1), 60 + 5);
}

TEST(SimulatedSky, TheOccultedStarVanishesBetweenItsTwoTimes) {
    // Out at 21:00:01.500 UT, back at 21:00:02.250: gates of 48 ms every
    // 50 ms from 21:00:00 see the star, the sky alone, then the star again.
    Rig r(Quiet(), "OCCULTATION = ZET CEP\nDATE = 2026-01-15\nDISAPPEAR = 21:00:01.5\nREAPPEAR = 21:00:02.25\n");
    r.Program(48);
    r.Filter(3);
    r.Board.PointAt("ZET CEP", false);
    double star = r.StarRate(r.Sky.Stars[0], astro::Band::V, r.JdNow());
    std::vector<long> counts;
    for (int n = 0; n < 60; ++n) {
        counts.push_back(r.Gate(0.05 - 0.002));
    }
    double starPerGate = star * 0.048, skyPerGate = (60 + 5) * 0.048;
    int dark = 0, full = 0;
    for (long count : counts) {
        if (std::fabs(count - skyPerGate) <= 1) ++dark;
        else if (std::fabs(count - skyPerGate - starPerGate) <= 2) ++full;
    }
    EXPECT_GE(dark, 14) << "750 ms of sky alone";
    EXPECT_LE(dark, 15);
    EXPECT_GE(full, 43) << "at most the two gates at the contacts are cut";
    EXPECT_NEAR(counts.front(), starPerGate + skyPerGate, 1);
    EXPECT_NEAR(counts.back(), starPerGate + skyPerGate, 1);
}

TEST(SimulatedSky, ScintillationWidensTheScatterAsYoungsEstimateSays) {
    auto scatter = [](bool scintillation) {
        SimBoardConfig config = Quiet();
        config.Noise = true;
        Rig r(config, scintillation ? "SCINTILLATION = ON\nAPERTURE = 10\n" : "");
        r.Program(1000);
        r.Filter(3);
        r.Board.PointAt("ZET CEP", false);
        std::vector<double> counts;
        for (int n = 0; n < 400; ++n) {
            counts.push_back(r.Gate(1));
            r.Clock.Advance(0.1);
        }
        double mean = 0, var = 0;
        for (double c : counts) mean += c;
        mean /= counts.size();
        for (double c : counts) var += (c - mean) * (c - mean);
        var /= counts.size() - 1;
        return std::make_pair(mean, var);
    };
    auto [mean0, var0] = scatter(false);
    auto [mean1, var1] = scatter(true);
    EXPECT_NEAR(var0 / mean0, 1.0, 0.2) << "Poisson alone";
    // Young: 0.09 D^-2/3 X^1.75 exp(-h/8000) / sqrt(2t) for D = 10 cm, X
    // about 1.8, h = 528 m and t = 1 s is about 0.041 of the star's light.
    double sigma = 0.09 * std::pow(10.0, -2.0 / 3.0) * std::pow(1.8, 1.75) * std::exp(-528.0 / 8000) / std::sqrt(2.0);
    double expected = mean1 + std::pow(sigma * mean1, 2);
    EXPECT_NEAR(var1 / expected, 1.0, 0.25);
    EXPECT_NEAR(mean1 / mean0, 1.0, 0.01);
}

// A zero point or an aperture far off would give more light than any
// photometer counts (the counts of a gate overflowed, or the board never
// finished a gate): the light stops at the ceiling of the board's rates.
TEST(SimulatedSky, LightBeyondAnyPhotometerStopsAtTheCeiling) {
    SimBoardConfig config = Quiet();
    config.Noise = true;
    Rig r(config, "ZEROPOINT_V = 1203\nSKY_B = 1e300\nSCINTILLATION = ON\nAPERTURE = 1e-9\n");
    SkySource source(r.Sky);
    source.PointAt("ZET CEP", false);
    double jd = r.JdNow();
    EXPECT_EQ(source.LightAt(3, jd).Star, MostPulsesPerSecond);
    EXPECT_EQ(source.LightAt(2, jd).Sky, MostPulsesPerSecond);
    EXPECT_LE(source.ScintillationSigma(1.8, 0.001), 1.0);
    r.Program(100);
    r.Filter(3);
    r.Board.PointAt("ZET CEP", false);
    EXPECT_NE(r.Gate(0.1), -2);   // the gate ended
    EXPECT_EQ(r.Board.GatesEnded(), 1u);
}

TEST(SimulatedSky, TheTraceAndTheBoardChoicePassThePointingOn) {
    Rig r;
    std::ostringstream trace;
    platform::board::TracingBus bus(r.Board, r.Clock, trace, Base);
    r.Program(1000);
    r.Filter(3);
    bus.PointAt("SKY", true);
    EXPECT_EQ(r.Gate(1), 65);
    EXPECT_EQ(trace.str(), "") << "a pointing is no port access";
}

TEST(SimulatedSky, MakeBoardReadsSkyCfgBesideSimboardCfg) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "sky_board_choice_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    platform::Files files(dir);
    platform::VirtualClock clock{2026, 1, 15, 21 * 3600.0};
    BoardChoice choice;
    std::string error;
    {
        std::ofstream(dir / "SIMBOARD.CFG") << "NOISE = OFF\nDARK = 0\nGAIN = LINES\n";
        std::ofstream(dir / "Sky.cfg") << Sky << "SKY_V = bright\n";
    }
    EXPECT_FALSE(MakeBoard(choice, Base, clock, files, error));
    EXPECT_EQ(error, "SKY.CFG line 22: expected SKY_V = pulses per second at scale 1 (0 or more), found \"SKY_V = bright\"");
    std::ofstream(dir / "Sky.cfg") << Sky;
    std::unique_ptr<platform::PortBus> bus = MakeBoard(choice, Base, clock, files, error);
    ASSERT_TRUE(bus) << error;
    auto* board = dynamic_cast<SimulatedBoard*>(bus.get());
    ASSERT_TRUE(board);
    board->SetWheelSteps(2 * SimulatedBoard::PulsesPerPosition);
    bus->PointAt("SKY", true);
    for (int v : {0x36, 0x72, 0xB0}) bus->Out(Base + 7, v);
    for (int v : {2, 0}) bus->Out(Base + 4, v);
    for (int v : {0xE8, 0x03}) bus->Out(Base + 5, v);
    bus->Out(Base + 1, 3);
    bus->Out(Base + 6, 0xFF);
    bus->Out(Base + 6, 0xFF);
    bus->Out(Base + 0, 4);
    bus->Out(Base + 0, 0);
    clock.Advance(1.01);
    bus->Out(Base + 7, 0xE8);
    bus->In(Base + 6);
    int low = bus->In(Base + 6), high = bus->In(Base + 6);
    EXPECT_EQ(65536 - (low + high * 256), 60);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sim
