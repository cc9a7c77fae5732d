// A night on delta Cephei with the shipped observing directory: KORVELIN
// runs site/DELCEP.OLS on the virtual clock and the simulated board with
// site/SKY.CFG, the observer taking two and a half minutes to centre each
// new star. The counts in the data file must be those of the sky the board
// renders: each star's light after extinction at the airmass of the moment
// within the Poisson scatter, the sky below every star, and the comparison
// fading as it sinks over the hour.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/reading_engine.h"
#include "korvelin/control/settings.h"
#include "korvelin/control/startup.h"
#include "korvelin/files/data_file.h"
#include "korvelin/instrument/board.h"
#include "astro/sky_file.h"
#include "sim/board_options.h"
#include "sim/simboard_config.h"
#include "platform/keyboard.h"
#include "platform/testing/scenario.h"
#include "formats/text.h"

namespace {

using platform::testing::Lines;
using platform::testing::Scenario;

struct ListEntry {
    std::string Object;   // the list's 10 characters
};

std::vector<ListEntry> ListEntries(const std::string& list) {
    std::vector<ListEntry> entries;
    std::vector<std::string> lines = Lines(list);
    for (std::size_t n = 2; n < lines.size(); ++n)
        if (lines[n].size() == 17) entries.push_back({lines[n].substr(3, 10)});
    return entries;
}

// One record line of the data file, as its columns hold it.
struct Record {
    char Catalog;
    std::string Object;
    char Filter;
    std::vector<int> Counts;
    double Jd;   // of the first reading, as stamped
};

Record ParseRecord(const std::string& line) {
    Record r;
    r.Catalog = line[21];
    r.Object = formats::Trim(line.substr(26, 10));
    r.Filter = line[37];
    for (int c = 0; c < 4; ++c) r.Counts.push_back(std::stoi(line.substr(38 + 7 * c, 7)));
    int year = 0, month = 0, day = 0;
    EXPECT_TRUE(astro::ParseClockDate(line.substr(1, 10), year, month, day)) << line;
    double seconds = std::stoi(line.substr(12, 2)) * 3600.0 + std::stoi(line.substr(15, 2)) * 60.0 +
                     std::stoi(line.substr(18, 2));
    r.Jd = *astro::JulianDateUtc(year, month, day, seconds);
    return r;
}

constexpr double Integration = 10;   // seconds
constexpr double Centring = 150;     // seconds at each "Press any key"

TEST(SimulatedNight, TheShippedOListGivesTheCountsOfTheSky) {
    Scenario s;
    for (const char* name : {"DPARMS.CFG", "FILTERS.CFG", "SIMBOARD.CFG", "SKY.CFG", "DELCEP.OLS"})
        s.CopyFromSource(std::string("site/") + name);
    // Photon noise alone, so that the counts can be held to its scatter.
    s.WriteFile("SKY.CFG", s.ReadFile("SKY.CFG") + "SCINTILLATION = OFF\r\n");

    sim::BoardChoice choice;
    std::string error;
    std::unique_ptr<platform::PortBus> board = sim::MakeBoard(choice, 0x300, s.Clock, s.Files, error);
    ASSERT_TRUE(board) << error;
    s.Io.Ports = board.get();
    astro::SkyFile sky;
    ASSERT_TRUE(astro::ParseSkyFile(s.ReadFile("SKY.CFG"), "SKY.CFG", sky, error)) << error;
    sim::SimBoardConfig config;
    ASSERT_TRUE(sim::ReadSimBoardConfig(s.Files, config, error)) << error;
    ASSERT_TRUE(config.Noise);

    auto& script = s.script();
    script.When("What is the current Scale setting? ").Type("1\r");
    script.When("Count Status").AltLetter('p').Type("i").When("New integration time: ").Type("10\r");
    // AutoObject off: a key before each star entry, none after a sky entry.
    const std::string up = platform::ExtendedKey(platform::Scan::Up);
    script.AltLetter('r').Key(up).Key(up).Enter().When("OFF");
    script.AltLetter('f').Type("o").When("Enter output file name:  ").Type("night\r");
    script.When("File NIGHT.RAW opened.").AltLetter('f').Type("l").When("Enter OList name: ").Type("delcep\r");
    script.When("OList DELCEP.OLS opened.").AltLetter('r').Type("o");
    script.When("Observer name: ").Type("me\r").When("Telescope: ").Type("20 cm\r");
    script.When("Conditions: ").Type("clear\r").When("Use data file compression [y/N]? ").Type("y\r");
    std::string previous = "Default", last;
    for (const ListEntry& entry : ListEntries(s.ReadFile("DELCEP.OLS"))) {
        if (previous.compare(0, 3, "SKY") != 0)
            script.When("Press any key to continue...").Idle(Centring).Type(" ");
        if (entry.Object != last) {
            if (!last.empty()) script.When("Enter comments for observation: ").Enter();
            script.When("Enter Object name: ").Enter().When("Enter Catalog: ").Enter();
            script.When("Enter new interval (1-4): ").Type("4\r");
            last = entry.Object;
        }
        previous = entry.Object;
    }
    script.When("Enter comments for observation: ").Enter().When("OList Complete.");
    script.AltLetter('f').Type("x");
    korvelin::Korvelin k{s.Io};
    ASSERT_EQ(s.Run([&](platform::Platform&) { korvelin::StartUp(k); }), 0) << s.Failure;

    std::vector<std::string> lines = Lines(s.ReadFile("NIGHT.RAW"));
    ASSERT_EQ(lines.size(), 4u + 26u);
    std::vector<Record> records;
    for (std::size_t n = 4; n < lines.size(); ++n) records.push_back(ParseRecord(lines[n]));

    using astro::Band;
    auto bandOf = [](char filter) { return filter == 'B' ? Band::B : Band::V; };
    int starReadings = 0;
    for (const Record& r : records) {
        const astro::BandTerms& terms = sky.Bands[static_cast<int>(bandOf(r.Filter))];
        const astro::Star* star = astro::FindStar(sky, r.Object);
        for (int i = 0; i < 4; ++i) {
            // The stamp is taken as the first gate ends; each reading is a
            // one-second pause and a gate.
            double jd = r.Jd + ((Integration + 1) * i - Integration / 2) / 86400.0;
            double rate = terms.Sky + config.Dark;
            if (star) {
                double x = *astro::AirmassAt(sky.Site, star->Position, jd);
                double m = *astro::MagnitudeAt(*star, bandOf(r.Filter), jd) + terms.Extinction * x +
                           terms.ColourTerm * star->Bv;
                rate += std::pow(10.0, -0.4 * (m - terms.ZeroPoint));
                ++starReadings;
            } else {
                EXPECT_EQ(r.Object, "SKYLAST");
            }
            double expected = rate * Integration;
            EXPECT_NEAR(r.Counts[i], expected, 4 * std::sqrt(expected)) << r.Object << " " << r.Filter << " #" << i;
        }
    }
    EXPECT_EQ(starReadings, 4 * 18);   // nine star entries in B and V

    // The sky is below every star reading in the same filter.
    for (char filter : {'B', 'V'}) {
        int brightestSky = 0, faintestStar = 1 << 30;
        for (const Record& r : records) {
            if (r.Filter != filter) continue;
            for (int c : r.Counts) {
                if (r.Object == "SKYLAST") brightestSky = std::max(brightestSky, c);
                else faintestStar = std::min(faintestStar, c);
            }
        }
        EXPECT_LT(brightestSky * 5, faintestStar) << filter;
    }

    // Zeta Cephei in V, reading after reading over the hour: the airmass
    // rises and the counts fall.
    const astro::Star* zeta = astro::FindStar(sky, "ZET CEP");
    ASSERT_TRUE(zeta);
    std::vector<const Record*> comparison;
    for (const Record& r : records)
        if (r.Object == "ZET CEP" && r.Filter == 'V') comparison.push_back(&r);
    ASSERT_EQ(comparison.size(), 5u);
    EXPECT_GT((comparison.back()->Jd - comparison.front()->Jd) * 24, 0.9) << "hours from first to last";
    double lastAirmass = 0;
    int lastSum = 1 << 30;
    for (const Record* r : comparison) {
        double airmass = *astro::AirmassAt(sky.Site, zeta->Position, r->Jd);
        int sum = r->Counts[0] + r->Counts[1] + r->Counts[2] + r->Counts[3];
        EXPECT_GT(airmass, lastAirmass);
        EXPECT_LT(sum, lastSum) << "at airmass " << airmass;
        lastAirmass = airmass;
        lastSum = sum;
    }
    EXPECT_GT(lastAirmass, 2.2);
}

// SlowMode on a star typed as the observer types it, a sky reading from the
// Object menu, and the star again: the board follows each change of object.
TEST(SimulatedNight, TheBoardFollowsTheObjectAndTheSkyReadings) {
    Scenario s;
    for (const char* name : {"DPARMS.CFG", "FILTERS.CFG", "SKY.CFG"}) s.CopyFromSource(std::string("site/") + name);
    s.WriteFile("SIMBOARD.CFG", "NOISE = OFF\r\n");   // rate x time exactly, dark 20
    sim::BoardChoice choice;
    std::string error;
    std::unique_ptr<platform::PortBus> board = sim::MakeBoard(choice, 0x300, s.Clock, s.Files, error);
    ASSERT_TRUE(board) << error;
    s.Io.Ports = board.get();
    astro::SkyFile sky;
    ASSERT_TRUE(astro::ParseSkyFile(s.ReadFile("SKY.CFG"), "SKY.CFG", sky, error)) << error;

    auto& script = s.script();
    script.When("What is the current Scale setting? ").Type("1\r");
    script.When("Enter output file name:  ").Type("day\r");
    script.When("Observer name: ").Type("me\r").When("Telescope: ").Type("t\r");
    script.When("Conditions: ").Type("c\r").When("Use data file compression [y/N]? ").Type("n\r");
    script.When("Enter Object name: ").Type("zet cep\r").When("Enter Catalog: ").Type("c\r");
    script.When("Enter new interval (1-4): ").Type("1\r").When("Enter comments for observation: ").Enter();
    script.When("Running SKY read.").When("Enter comments for observation: ").Enter();
    script.When("Enter Object name: ").Type("Zet Cep\r").When("Enter Catalog: ").Type("c\r");
    script.When("Enter new interval (1-4): ").Type("1\r").When("Enter comments for observation: ").Enter();
    korvelin::Korvelin k{s.Io};
    double jd = 0;
    int status = s.Run([&](platform::Platform&) {
        korvelin::Initialise(k);
        korvelin::MoveFilter(k.Instrument, 3);
        korvelin::OpenDataFile(k);
        jd = *astro::JulianDateUtc(2026, 1, 15, s.Clock.TimeOfDay());
        korvelin::RunReadings(k);
        korvelin::SkyCommand(k, 1);
        korvelin::RunReadings(k);
    });
    ASSERT_EQ(status, 0) << s.Failure;
    ASSERT_TRUE(script.Finished()) << script.lastWaitedFor();

    std::vector<std::string> lines = Lines(s.ReadFile("DAY.RAW"));
    ASSERT_EQ(lines.size(), 4u + 3u);
    const astro::BandTerms& v = sky.Bands[static_cast<int>(astro::Band::V)];
    const astro::Star* zeta = astro::FindStar(sky, "ZET CEP");
    double x = *astro::AirmassAt(sky.Site, zeta->Position, jd);
    double star = std::pow(10.0, -0.4 * (zeta->V + v.Extinction * x + v.ColourTerm * zeta->Bv - v.ZeroPoint));
    Record first = ParseRecord(lines[4]), skyReading = ParseRecord(lines[5]), again = ParseRecord(lines[6]);
    EXPECT_EQ(first.Object, "ZET CEP");
    EXPECT_NEAR(first.Counts[0], star + v.Sky + 20, 2);
    EXPECT_EQ(skyReading.Object, "SKY");
    EXPECT_EQ(skyReading.Counts[0], v.Sky + 20);
    EXPECT_EQ(again.Object, "ZET CEP");
    EXPECT_NEAR(again.Counts[0], star + v.Sky + 20, 3);
}

}  // namespace
