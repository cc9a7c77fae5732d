// A night at the simulated telescope for the settings and reading tests:
// a fresh observing directory, the simulated board without noise or dark
// counts (so every count is known), and KORVELIN started up to the point
// where the observer has answered the scale question.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "korvelin/context/korvelin.h"
#include "korvelin/control/startup.h"
#include "sim/simulated_board.h"
#include "platform/testing/scenario.h"

namespace night_fixture {

// Seven item lines: standard colours, UT clock, base 0x300, PMX3, ten
// positions, manual scale.
inline const char* ParameterFile(bool autoScale = false) {
    return autoScale ? "Standard\r\n0\r\nUT\r\n&H300\r\n1\r\n10\r\nAuto\r\n"
                     : "Standard\r\n0\r\nUT\r\n&H300\r\n1\r\n10\r\nManual\r\n";
}

// U, B, V, R, I and Clear in positions 1 to 6; no later name holds any of
// their letters (upper and lower case differ).
inline const char* FilterFile() {
    return "* filter wheel\r\nU,1\r\nB,1\r\nV,1\r\nR,1\r\nI,1\r\nClear,1\r\nDark,1\r\nHa,1\r\nHb,1\r\nNa,1\r\n";
}

struct Night {
    platform::testing::Scenario S;
    sim::SimBoardConfig Config;
    std::unique_ptr<sim::SimulatedBoard> Board;
    korvelin::Korvelin K{S.Io};

    // Counts per one-second gate at each position: 1000 x the position
    // (Dark included, so a reading through it has something to show).
    explicit Night(bool autoScale = false, const std::string& scaleAnswer = "1") {
        S.WriteFile("DPARMS.CFG", ParameterFile(autoScale));
        S.WriteFile("FILTERS.CFG", FilterFile());
        Config.Noise = false;
        Config.Dark = 0;
        for (int p = 1; p <= 10; ++p) Config.Rate[p] = 1000.0 * p;
        Config.ScaleSwitch = 1;
        Board = std::make_unique<sim::SimulatedBoard>(S.Clock, Config);
        S.Io.Ports = Board.get();
        if (!autoScale) script().When("What is the current Scale setting? ").Type(scaleAnswer + "\r");
    }

    platform::testing::ScriptedConsole& script() { return S.Console; }

    // Start-up, then the body; the script must have been played to its end.
    void Run(const std::function<void()>& body) {
        int status = S.Run([&](platform::Platform&) {
            korvelin::Initialise(K);
            body();
        });
        EXPECT_EQ(S.Failure, "");
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(S.Console.Finished()) << "the script stopped at: " << S.Console.lastWaitedFor() << "\n"
                                          << platform::testing::ScreenDump(S.screen());
    }

    // The rate of one position from now on (the next gate counts it).
    void SetRate(int position, double rate) {
        Config.Rate[position] = rate;
        Board->SetConfig(Config);
    }
};

}  // namespace night_fixture
