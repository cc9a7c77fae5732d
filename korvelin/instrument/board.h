// PORTOUT: the only code that touches the interface board.
#pragma once

#include <cstdint>

#include "korvelin/korvelin.h"

namespace korvelin {

void InitBoard(Korvelin& k);
void HomeFilters(Korvelin& k);
void MoveFilter(Korvelin& k, int target);
void StepFilter(Korvelin& k, int direction, int positions);
void CalibrateStepDelay(Korvelin& k);
void SetIntegration(Korvelin& k, float seconds);
void SetScale(Korvelin& k, float scale);
// One gate; true with the count when at least one pulse arrived.
bool CountGate(Korvelin& k, double& count);
void TakeIntegration(Korvelin& k);
void ReadOnce(Korvelin& k, double& result);
std::uint8_t ReadSwitches(Korvelin& k);

}  // namespace korvelin
