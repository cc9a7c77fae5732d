// An end signal (a hang-up, a kill, Ctrl-C from outside) in the middle of a
// night: whole program runs on the simulated board, ended by the signal at
// the worst moments, and every reading already taken is in the data file.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "korvelin/control/startup.h"
#include "korvelin/screen/time_date.h"
#include "platform/files.h"
#include "formats/olist_entry.h"
#include "formats/text.h"
#include "tests/korvelin/control/night_fixture.h"

namespace {

using night_fixture::Night;
using formats::PadRight;
using platform::testing::Lines;

void EndSignal(Night& n, int sig) {
    n.script().Do([sig](platform::Platform& io) { io.EndOnSignal(sig); });
}

int RunProgram(Night& n) {
    int status = n.S.Run([&](platform::Platform&) { korvelin::StartUp(n.K); });
    EXPECT_EQ(n.S.Failure, "");
    return status;
}

void OpenFile(Night& n) {
    auto& script = n.script();
    script.When("Count Status").AltLetter('f').Type("o").When("Enter output file name:  ").Type("night\r");
    script.When("File NIGHT.RAW opened.");
}

void SlowMode(Night& n, const std::string& compression, const std::string& interval) {
    auto& script = n.script();
    script.AltLetter('r').Type("r");
    script.When("Observer name: ").Type("ann\r").When("Telescope: ").Type("t\r").When("Conditions: ").Type("c\r");
    script.When("Use data file compression [y/N]? ").Type(compression + "\r");
    script.When("Enter Object name: ").Type("VEGA\r").When("Enter Catalog: ").Type("a\r");
    script.When("Enter new interval (1-4): ").Type(interval + "\r");
}

std::vector<std::string> Records(Night& n) {
    std::vector<std::string> lines = Lines(n.S.ReadFile("NIGHT.RAW"));
    if (lines.size() >= 4) lines.erase(lines.begin(), lines.begin() + 4);
    for (std::string& line : lines) line.replace(12, 8, "########");   // the time
    return lines;
}

std::string Record(const std::vector<int>& counts, const std::string& comment) {
    std::string line = " 01-15-2026 ######## A    VEGA       U";
    for (int c : counts) line += formats::PadLeft(std::to_string(c), 7);
    return line + "   1 1    " + PadRight(comment, 20);
}

// Where the signal comes in a SlowMode interval of four through U (1000 a
// gate), and what the file holds afterwards.
TEST(KeepReadings, ASignalInASlowModeIntervalWritesTheReadingsTaken) {
    struct Case {
        const char* What;
        const char* Compression;
        int Signal;
        int GatesBefore;              // the signal comes in the reading after these, or
        bool AtComments;              // at the comments question, with "half se" typed
        std::vector<std::string> Records;
    } cases[] = {
        {"comments, packed", "y", SIGHUP, 0, true, {Record({1000, 1000, 1000, 1000}, "half se")}},
        {"comments, a line a reading", "n", SIGTERM, 0, true,
         {Record({1000, 0, 0, 0}, ""), Record({1000, 0, 0, 0}, ""), Record({1000, 0, 0, 0}, ""),
          Record({1000, 0, 0, 0}, "half se")}},
        {"third gate, packed", "y", SIGINT, 2, false, {Record({1000, 1000, 0, 0}, "")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Night n;
        OpenFile(n);
        SlowMode(n, c.Compression, "4");
        if (c.AtComments) {
            n.script().When("Enter comments for observation: ").Type("half se").When("half se");
        } else {
            // Each reading is a second's pause and a second's gate.
            n.script().When("Running SlowMode.").Idle(2.0 * c.GatesBefore + 0.5);
        }
        EndSignal(n, c.Signal);
        EXPECT_EQ(RunProgram(n), 128 + c.Signal);
        EXPECT_EQ(Records(n), c.Records);
    }
}

// An OList run: the first object's last interval waits for its comments
// when the second object's entry comes; a signal there writes it with what
// was typed.
TEST(KeepReadings, ASignalAtAnOListsCommentsWritesThePendingRecord) {
    Night n;
    n.S.WriteFile("NIGHT.OLS", "FILE=night" + std::string(formats::OListTitleTail) + "\r\n" +
                                   std::string(formats::OListColumnTitles) + "\r\n" +
                                   formats::OListEntryLine('A', "VEGA", 'U') + "\r\n" +
                                   formats::OListEntryLine('A', "ALTAIR", 'B') + "\r\n");
    OpenFile(n);
    auto& script = n.script();
    script.AltLetter('f').Type("l").When("Enter OList name: ").Type("night\r").When("OList NIGHT.OLS opened.");
    script.AltLetter('r').Type("o");
    script.When("Observer name: ").Type("ann\r").When("Telescope: ").Type("t\r").When("Conditions: ").Type("c\r");
    script.When("Use data file compression [y/N]? ").Type("\r");
    script.When("Enter Object name: ").Enter().When("Enter Catalog: ").Enter();
    script.When("Enter new interval (1-4): ").Type("1\r");
    script.When("Enter comments for observation: ").Type("thin cl").When("thin cl");
    EndSignal(n, SIGHUP);
    EXPECT_EQ(RunProgram(n), 128 + SIGHUP);
    EXPECT_EQ(Records(n), std::vector<std::string>{Record({1000, 0, 0, 0}, "thin cl")});
}

// FastMode-A of 1000 points of 10 ms, hung up half a second into the run:
// the points counted so far are in the file, each with its gate's end, and
// synced.
TEST(KeepReadings, ASignalDuringFastModeWritesThePointsCounted) {
    std::string steps;   // the data channel's steps, O W S C; outlives the files
    Night n;
    n.S.Files.SetProbe([&](platform::FileStep step, int channel, std::string_view) {
        if (channel == korvelin::AcquisitionFiles::DataChannel) steps += "OWSC"[static_cast<int>(step)];
        return platform::FileError::None;
    });
    auto& script = n.script();
    script.When("Count Status").AltLetter('p').Type("i").When("New integration time: ").Type("0.01\r");
    script.When("Proceed [Y/n]? ").Enter();
    script.AltLetter('p').Key(platform::ExtendedKey(platform::Scan::Down)).Key(platform::ExtendedKey(platform::Scan::Down));
    script.Enter().When("New FastMode Interval: ").Type("1000\r");
    OpenFile(n);
    script.AltLetter('r').Type("a").When("Running FastMode.  Please wait...").Idle(0.5);
    EndSignal(n, SIGHUP);
    EXPECT_EQ(RunProgram(n), 128 + SIGHUP);

    std::vector<std::string> lines = Lines(n.S.ReadFile("NIGHT.RAW"));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[4], "               UT      COUNTS");
    lines.erase(lines.begin(), lines.begin() + 5);
    std::vector<double> ends = n.Board->GateEnds();
    ASSERT_GT(lines.size(), 40u);
    ASSERT_LT(lines.size(), 50u);   // about 0.5 s of 11 ms points
    ASSERT_GE(ends.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        char expected[64];
        // The clock reads 21:00:00 at monotonic 1000 s.
        std::snprintf(expected, sizeof expected, "   %5zu  %s  %5d", i + 1,
                      korvelin::SecondsText(21 * 3600.0 + ends[i] - 1000.0).c_str(), 10);
        EXPECT_EQ(lines[i], expected);
    }
    EXPECT_TRUE(steps.ends_with("S")) << steps;   // the points written are synced
}

}  // namespace
