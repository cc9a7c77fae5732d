// PORTOUT: the only code that touches the interface board.
#pragma once

#include <cstdint>

#include "korvelin/instrument/instrument.h"

namespace korvelin {

void InitBoard(Instrument& in);
void HomeFilters(Instrument& in);
void MoveFilter(Instrument& in, int target);
void StepFilter(Instrument& in, int direction, int positions);
void CalibrateStepDelay(Instrument& in);
void SetIntegration(Instrument& in, float seconds);
void SetScale(Instrument& in, float scale);
// One gate; true with the count when at least one pulse arrived.
bool CountGate(Instrument& in, double& count);
// The one-second pause and a gate; a counted gate goes to the observer.
void TakeIntegration(Instrument& in);
void ReadOnce(Instrument& in, double& result);
std::uint8_t ReadSwitches(Instrument& in);

}  // namespace korvelin
