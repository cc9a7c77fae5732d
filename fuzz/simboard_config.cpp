// SIMBOARD.CFG: whatever the reader accepts, the simulated board must be
// able to run with: one gate through every filter position.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/scratch_directory.h"
#include "platform/board/simboard_config.h"
#include "platform/board/simulated_board.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

using platform::board::SimBoardConfig;
using platform::board::SimulatedBoard;

// One 100 ms gate per position, programmed as the 8254 datasheet has it:
// counter 0 a square wave of 1 kHz, counter 1 the gate one-shot, counter 2
// counting down from 65535.
void RunGates(const SimBoardConfig& config) {
    platform::VirtualClock clock(2026, 1, 15, 21 * 3600.0);
    SimulatedBoard board(clock, config);
    board.Out(7, 0x36);
    board.Out(4, 2);
    board.Out(4, 0);
    board.Out(1, 2);   // gain lines: scale 100, the most pulses
    for (int position = 1; position <= 10; ++position) {
        board.Out(7, 0x72);
        board.Out(5, 100);
        board.Out(5, 0);
        board.Out(7, 0xB0);
        board.Out(6, 0xFF);
        board.Out(6, 0xFF);
        board.Out(0, 0x04);
        board.Out(0, 0x00);
        clock.Advance(0.15);
        board.Out(7, 0xC8);   // read-back: the status and the count of counter 2
        board.In(6);
        board.In(6);
        board.In(6);
        for (int pulse = 0; pulse < SimulatedBoard::PulsesPerPosition; ++pulse) {
            board.Out(0, 0x01);
            board.Out(0, 0x00);
        }
    }
    // A missing board answers nothing, so no gate ever ends there.
    if (board.GatesEnded() != (config.present ? 10u : 0u)) fuzz::Broken("the gates did not end as they should");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchDirectory dir;
    dir.Write("SIMBOARD.CFG", data, size);
    platform::Files files(dir.Path());
    SimBoardConfig config;
    std::string error;
    bool ok = platform::board::ReadSimBoardConfig(files, config, error);
    if (ok != error.empty()) fuzz::Broken("the result and the error text disagree");
    if (!ok) {
        if (error.rfind("SIMBOARD.CFG", 0) != 0) fuzz::Broken("an error that does not name the file");
        return 0;
    }
    if (config.scaleSwitch != 1 && config.scaleSwitch != 10 && config.scaleSwitch != 100)
        fuzz::Broken("a scale switch position the photometer does not have");
    for (double rate : config.rate)
        if (!std::isfinite(rate) || rate < 0) fuzz::Broken("a rate that is no rate");
    RunGates(config);
    return 0;
}
