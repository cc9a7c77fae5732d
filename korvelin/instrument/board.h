// PORTOUT: the only code that touches the interface board.
#pragma once

#include <cstdint>
#include <string_view>

#include "korvelin/instrument/instrument.h"

namespace korvelin {

// Whether the board's counter answers: a control word for the gate timer
// and one for the pulse counter, each counter's status read back. The
// observer is told when it does not. InitBoard programs the counters afresh
// afterwards.
bool ProbeBoard(Instrument& in);
void InitBoard(Instrument& in);
void HomeFilters(Instrument& in);
void MoveFilter(Instrument& in, int target);
void StepFilter(Instrument& in, int direction, int positions);
void CalibrateStepDelay(Instrument& in);
void SetIntegration(Instrument& in, float seconds);
void SetScale(Instrument& in, float scale);
// One gate; true with the count when at least one pulse arrived. A gate
// whose pulses ran the counter past its range sets BoardState::Overflow and
// gives the count OverflowFloor.
bool CountGate(Instrument& in, double& count);
// When the last gate ended, on the monotonic clock: its trigger plus the
// integration, whatever held the program after it (a help screen, a stop).
double GateEndEstimate(const BoardState& board);
constexpr double OverflowFloor = 65536;
// What TakeIntegration tells the observer after an overflowed gate.
inline constexpr std::string_view OverflowNotice =
    "Counter overflow: 65,536 pulses or more. Lower the scale or integration time.";
// The one-second pause and a gate; a counted gate goes to the observer.
void TakeIntegration(Instrument& in);
// A gate with no pause before it; result is left as it was when no pulse
// arrived. True when the gate counted.
bool ReadOnce(Instrument& in, double& result);
std::uint8_t ReadSwitches(Instrument& in);

}  // namespace korvelin
