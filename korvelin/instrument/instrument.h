// The instrument: the interface board with the platform it is reached
// through, and what its driver hands it. Everything the board does goes
// through operations on this record (board.h); none of them draws on a
// screen. What they set and count they tell the observer; the program that
// drives the board (KORVELIN's screen, a remote-control driver, a test)
// supplies its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "korvelin/instrument/board_state.h"
#include "platform/platform.h"

namespace korvelin {

class InstrumentObserver {
public:
    virtual ~InstrumentObserver() = default;
    // The wheel stands at this position (after homing or a move, a move to
    // where it already was included).
    virtual void FilterSet(int /*position*/) {}
    // The gate timer holds this many milliseconds.
    virtual void IntegrationSet(int /*milliseconds*/) {}
    // The scale is 1, 10 or 100 (a scale not understood is not told).
    virtual void ScaleSet(int /*scale*/) {}
    // TakeIntegration counted a gate.
    virtual void Counted(std::int32_t /*count*/) {}
    // Something the person at the telescope must be told, in the program's
    // own words ("No response from the photometer interface board.").
    virtual void Notice(std::string_view /*text*/) {}
};

struct Instrument {
    explicit Instrument(platform::Platform& machine) : Io(machine) {}
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    platform::Platform& Io;                 // ports, clocks and the step
    InstrumentObserver* Observer = nullptr; // none: nothing is told
    // Called between any two steps of a long wait (Delay, the stepper
    // pulses, the gate): the driver's look at its keys, such as ESC during a
    // reading. Trapped keys (F1, F10) are served by the step itself.
    std::function<void()> Watch;
    BoardState Board;
};

}  // namespace korvelin
