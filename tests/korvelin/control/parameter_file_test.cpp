// DPARMS.CFG: reading the items, rewriting with the comments kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/parameter_file.h"
#include "platform/testing/scenario.h"

namespace korvelin {
namespace {

using platform::testing::Scenario;

std::string CrLf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

TEST(ReadParameterFile, ItemForms) {
    struct Case {
        std::string file;
        std::string night, clock, scale;
        int offset, port, type, positions;
    } cases[] = {
        {CrLf({"NightMode", " 0", "UT", "&H300", " 1", " 10", "Auto"}), "Y", "UT", "Y", 0, 768, 1, 10},
        {CrLf({"nightmode", "5.5", "lt", " 768", "2", "6", "auto"}), "Y", "LT", "Y", 6, 768, 2, 6},
        {CrLf({"No", "4.5", "UT  ", "&H2F0", "4", "10", "Manual"}), "Y", "UT", "N", 4, 752, 4, 10},
        {CrLf({"Standard", "", "UT", "768", "3", "10", ""}), "N", "UT", "N", 0, 768, 3, 10},
        {CrLf({"Y", "-7", "LT", "768", "1", "10", "x"}), "N", "LT", "N", -7, 768, 1, 10},
        {CrLf({"", "-5", "UT", "768", "1", "10", "Manual"}), "N", "UT", "N", -5, 768, 1, 10},
        // A 42 is the "unset" mark: the next line is taken for the same item.
        {CrLf({"Standard", "42", "-3", "ut", "768", "1", "10", "Manual"}), "N", "UT", "N", -3, 768, 1, 10},
    };
    for (const Case& c : cases) {
        Scenario s;
        s.WriteFile("DPARMS.CFG", c.file);
        Korvelin k(s.io);
        ReadParameterFile(k);
        SCOPED_TRACE(c.file);
        EXPECT_EQ(k.state.NightMode, c.night);
        EXPECT_EQ(k.state.ClockKind, c.clock);
        EXPECT_EQ(k.instrument.board.AutoScale ? "Y" : "N", c.scale);
        EXPECT_EQ(k.state.HourOffset, c.offset);
        EXPECT_EQ(k.instrument.board.BasePort, c.port);
        EXPECT_EQ(k.state.HardwareType, c.type);
        EXPECT_EQ(k.state.FilterPositions, c.positions);
    }
}

TEST(WriteParameterFile, KeepsCommentsInTheirPlacesAcrossTwoToggles) {
    const std::string original = CrLf({
        "* before item 1", "* second line", "Standard",
        "* the offset", "-5",
        "UT",
        "* the port", "* in decimal", " 768",
        " 1",
        "* positions", " 10",
        "Manual",
        "* after item 7", "", "* after the empty line", "not a comment either", "",
    });
    Scenario s;
    s.WriteFile("dparms.cfg", original);
    s.CopyFromSource("site/FILTERS.CFG");
    Korvelin k(s.io);
    ReadParameterFile(k);

    ToggleNightMode(k);
    EXPECT_EQ(k.state.NightMode, "Y");
    std::string night = original;
    night.replace(night.find("Standard"), 8, "NightMode");
    EXPECT_EQ(s.ReadFile("dparms.cfg"), night);
    // Rewritten under its own name, with nothing left beside it.
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(s.Dir())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FILTERS.CFG", "dparms.cfg"}));
    // The whole screen is red on black now.
    EXPECT_EQ(s.screen().Get(19, 1).attr, platform::Attribute(4, 0));

    ToggleNightMode(k);
    EXPECT_EQ(k.state.NightMode, "N");
    EXPECT_EQ(s.ReadFile("dparms.cfg"), original);
    EXPECT_EQ(s.screen().Get(19, 1).attr, platform::Attribute(7, 1));
}

TEST(WriteParameterFile, SevenBareItemsComeBackInNumberTextForm) {
    Scenario s;
    s.WriteFile("DPARMS.CFG", CrLf({"Standard", "0", "UT", "768", "1", "10", "Manual"}));
    Korvelin k(s.io);
    ReadParameterFile(k);
    WriteParameterFile(k);
    EXPECT_EQ(s.ReadFile("DPARMS.CFG"), CrLf({"Standard", " 0", "UT", " 768", " 1", " 10", "Manual"}));
}

TEST(WriteParameterFile, AProtectedFileStaysAsItWas) {
    Scenario s;
    s.CopyFromSource("site/DPARMS.CFG");
    s.CopyFromSource("site/FILTERS.CFG");
    std::string before = s.ReadFile("DPARMS.CFG");
    chmod((s.Dir() / "DPARMS.CFG").c_str(), 0444);
    Korvelin k(s.io);
    ReadParameterFile(k);
    ToggleNightMode(k);
    EXPECT_EQ(k.state.NightMode, "Y");   // the setting holds for this run
    EXPECT_EQ(s.ReadFile("DPARMS.CFG"), before);
    EXPECT_TRUE(s.screen().Contains("DPARMS.CFG not saved (access denied)"));
    std::size_t entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(s.Dir())) ++entries;
    EXPECT_EQ(entries, 2u);   // no temporary file left behind
}

TEST(PeekBasePort, ReadsItemFourOnly) {
    Scenario s;
    EXPECT_EQ(PeekBasePort(s.files), 0x300);
    s.CopyFromSource("site/DPARMS.CFG");
    EXPECT_EQ(PeekBasePort(s.files), 0x300);
    s.WriteFile("DPARMS.CFG", CrLf({"Standard", "0", "UT", "&H2F0", "9"}));
    EXPECT_EQ(PeekBasePort(s.files), 0x2F0);
    s.WriteFile("DPARMS.CFG", CrLf({"Standard", "0", "UT"}));
    EXPECT_EQ(PeekBasePort(s.files), 0x300);
    EXPECT_FALSE(s.files.IsOpen(1));
}

}  // namespace
}  // namespace korvelin
