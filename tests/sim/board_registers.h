// The board's registers as the program drives them, for the tests of the
// simulated board: the counters programmed for a gate, and one gate counted.
#pragma once

#include <cstdint>

#include "sim/simulated_board.h"
#include "platform/clock.h"

namespace sim::testing {

constexpr std::uint16_t Base = 0x300;

inline void Out(SimulatedBoard& board, int offset, int value) {
    board.Out(static_cast<std::uint16_t>(Base + offset), static_cast<std::uint8_t>(value));
}
inline int In(SimulatedBoard& board, int offset) { return board.In(static_cast<std::uint16_t>(Base + offset)); }

// The counters as the program sets them up, with a gate of ms.
inline void ProgramCounters(SimulatedBoard& board, int ms, int gainCode) {
    Out(board, 7, 0x36);
    Out(board, 7, 0x72);
    Out(board, 7, 0xB0);
    Out(board, 4, 2);
    Out(board, 4, 0);
    Out(board, 5, ms & 0xFF);
    Out(board, 5, ms >> 8);
    Out(board, 1, gainCode);
}

// One gate, waiting `wait` seconds before looking: the count as the program
// works it out, -1 for no pulse, -2 while the gate still runs.
inline long CountGate(SimulatedBoard& board, platform::VirtualClock& clock, double wait) {
    Out(board, 6, 0xFF);
    Out(board, 6, 0xFF);
    Out(board, 0, 4);
    Out(board, 0, 0);
    clock.Advance(wait);
    Out(board, 7, 0xE4);
    if (!(In(board, 5) & 0x80)) return -2;
    Out(board, 7, 0xE8);
    if (In(board, 6) & 0x40) return -1;
    int low = In(board, 6);
    int high = In(board, 6);
    return 65536 - (low + high * 256);
}

}  // namespace sim::testing
