// The observatory of the whole program runs of the OList run and FastMode:
// the virtual clock and the simulated board with the noise off, so every
// count is known.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/startup.h"
#include "korvelin/files/data_file.h"
#include "korvelin/files/fastmode_file.h"
#include "korvelin/screen/time_date.h"
#include "sim/simboard_config.h"
#include "sim/simulated_board.h"
#include "platform/keyboard.h"
#include "formats/olist_entry.h"
#include "platform/ports.h"
#include "platform/testing/scenario.h"
#include "formats/text.h"

namespace observatory {

using platform::testing::Lines;
using platform::testing::Scenario;

inline const char* const Dparms = "Standard\r\n0\r\nUT\r\n&H300\r\n1\r\n10\r\nManual\r\n";
inline const char* const Filters = "U,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nDark,1\r\nND,1\r\nHalpha,1\r\nBlank,1\r\n";

// Counts per second through U, B, V, R at scale 1.
inline const char* const SimBoard = "NOISE = OFF\r\nDARK = 0\r\nRATE1 = 1000\r\nRATE2 = 2000\r\nRATE3 = 3000\r\nRATE4 = 40000\r\n";

inline std::string OList(const std::vector<std::string>& entries) {
    std::string text = "FILE=night" + std::string(formats::OListTitleTail) + "\r\n" +
                       std::string(formats::OListColumnTitles) + "\r\n";
    for (const std::string& e : entries) text += e + "\r\n";
    return text;
}

inline std::string Entry(char catalog, const std::string& object, char filter) {
    return formats::OListEntryLine(catalog, object, filter);
}

// A record line without its time (columns 13 to 20), as the data file lays it out.
inline std::string RecordWithoutTime(char catalog, const std::string& object, const std::string& filter,
                              std::vector<int> counts, int seconds, int scale, const std::string& comments) {
    char text[200];
    std::snprintf(text, sizeof text, " 01-15-2026 ######## %c    %-10s%2s%7d%7d%7d%7d%4d %-4d %-20s", catalog,
                  object.c_str(), filter.c_str(), counts[0], counts[1], counts[2], counts[3], seconds, scale,
                  comments.c_str());
    return text;
}

inline std::string WithoutTime(std::string line) {
    if (line.size() >= 20) line.replace(12, 8, "########");
    return line;
}

// An observing directory with its configuration and the simulated board
// the program reads, for one or more starts of it.
struct ObservingDirectory {
    ObservingDirectory() {
        S.WriteFile("DPARMS.CFG", Dparms);
        S.WriteFile("FILTERS.CFG", Filters);
        S.WriteFile("SIMBOARD.CFG", SimBoard);
        std::string error;
        EXPECT_TRUE(sim::ReadSimBoardConfig(S.Files, Config, error)) << error;
        Board = std::make_unique<sim::SimulatedBoard>(S.Clock, Config);
        S.Io.Ports = Board.get();
    }

    Scenario S;
    sim::SimBoardConfig Config;
    std::unique_ptr<sim::SimulatedBoard> Board;
};

// One whole program run: the observing directory, the board and the program.
struct Observatory : ObservingDirectory {
    Observatory() { S.script().When("What is the current Scale setting? ").Type("1\r"); }
    // File > Open a new data file, then File > OList.
    void OpenFiles() {
        auto& script = S.script();
        script.When("Count Status").AltLetter('f').Type("o").When("Enter output file name:  ").Type("data\r");
        script.When("File DATA.RAW opened.").AltLetter('f').Type("l").When("Enter OList name: ").Type("night\r");
        script.When("OList NIGHT.OLS opened.");
    }
    void RunOList() { S.script().AltLetter('r').Type("o"); }
    void Header(const std::string& compression) {
        S.script().When("Observer name: ").Type("me\r").When("Telescope: ").Type("t\r");
        S.script().When("Conditions: ").Type("c\r").When("Use data file compression [y/N]? ").Type(compression + "\r");
    }
    // A new object's questions: the list's name and catalog kept, then the interval.
    void ConfirmObject(const std::string& interval) {
        S.script().When("Enter Object name: ").Enter().When("Enter Catalog: ").Enter();
        S.script().When("Enter new interval (1-4): ").Type(interval + "\r");
    }
    void Exit() { S.script().AltLetter('f').Type("x"); }
    int Run() {
        return S.Run([&](platform::Platform&) { korvelin::StartUp(K); });
    }
    std::vector<std::string> Records() {
        std::vector<std::string> lines = Lines(S.ReadFile("DATA.RAW"));
        if (lines.size() >= 4) lines.erase(lines.begin(), lines.begin() + 4);
        for (std::string& line : lines) line = WithoutTime(line);
        return lines;
    }

    korvelin::Korvelin K{S.Io};
};

// FastMode on the simulated board.
struct FastObservatory : Observatory {
    void SetIntegrationAndPoints(const std::string& seconds, const std::string& points) {
        auto& script = S.script();
        script.When("Count Status").AltLetter('p').Type("i").When("New integration time: ").Type(seconds + "\r");
        script.When("Proceed [Y/n]? ").Enter();
        // "Set FInterval" has no hot letter of its own: it is the third item.
        script.AltLetter('p').Key(platform::ExtendedKey(platform::Scan::Down)).Key(platform::ExtendedKey(platform::Scan::Down));
        script.Enter().When("New FastMode Interval: ").Type(points + "\r").Idle(1);
    }
    // The time of day at a monotonic time of the run: the scenario's clock
    // reads 21:00:00 at monotonic 1000 s and is not set otherwise here.
    static double TimeOfDayAt(double monotonic) { return 21 * 3600.0 + monotonic - 1000.0; }
    // A FastMode point line as the data file holds it.
    static std::string PointLine(int number, const std::string& time, int count) {
        char text[64];
        std::snprintf(text, sizeof text, "   %5d  %s  %5d", number, time.c_str(), count);
        return text;
    }
    // The point lines the board's own gate ends call for: the last n gates, one count each.
    std::vector<std::string> PointsFromGates(int n, int count) {
        std::vector<double> ends = Board->GateEnds();
        std::vector<std::string> lines;
        for (int r = 1; r <= n; ++r) {
            double end = ends[ends.size() - static_cast<std::size_t>(n - r) - 1];
            lines.push_back(PointLine(r, korvelin::SecondsText(TimeOfDayAt(end)), count));
        }
        return lines;
    }
    // Point numbers in the Count Status log, top to bottom.
    std::vector<int> ShownPoints() {
        static const std::regex point(R"(\d\d:\d\d:\d\d\.\d\d\d +(\d+) +-?\d+)");
        std::vector<int> numbers;
        for (int row = 2; row <= 25; ++row) {
            std::smatch m;
            std::string text = S.screen().RowText(row);
            if (std::regex_search(text, m, point)) numbers.push_back(std::stoi(m[1]));
        }
        return numbers;
    }
    void OpenDataFile(const std::string& name) {
        S.script().AltLetter('f').Type("o").When("Enter output file name:  ").Type(name + "\r");
    }
};


}  // namespace observatory
