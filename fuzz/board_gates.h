// One gate of the simulated board through every filter position, programmed
// as the 8254 datasheet has it: counter 0 a square wave of 1 kHz, counter 1
// the gate one-shot, counter 2 counting down from 65535. Whatever a
// configuration reader accepts, the board must count with it.
#pragma once

#include <optional>
#include <string_view>

#include "fuzz/scratch_directory.h"
#include "sim/simboard_config.h"
#include "sim/simulated_board.h"
#include "platform/clock.h"

namespace fuzz {

inline void RunGates(const sim::SimBoardConfig& config,
                     std::optional<astro::SkyFile> sky = std::nullopt, std::string_view object = {},
                     bool onSky = false) {
    using sim::SimulatedBoard;
    platform::VirtualClock clock(2026, 1, 15, 21 * 3600.0);
    SimulatedBoard board(clock, config, std::move(sky));
    if (!object.empty() || onSky) board.PointAt(object, onSky);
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
    if (board.GatesEnded() != (config.Present ? 10u : 0u)) Broken("the gates did not end as they should");
}

}  // namespace fuzz
