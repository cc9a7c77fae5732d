// PORTOUT inside: the registers, the timed waits and the board protocol
// without the display and reading notifications, which the operations of
// board.h add on top.
#pragma once

#include <cstdint>

#include "korvelin/korvelin.h"

namespace korvelin::board_protocol {

// Offsets from the base port.
constexpr int MotorGate = 0;
constexpr int GainLines = 1;
constexpr int Switches = 2;
constexpr int Counter0 = 4;
constexpr int Counter1 = 5;
constexpr int Counter2 = 6;
constexpr int CounterControl = 7;

constexpr int PulsesPerPosition = 33;
constexpr int HomingPulses = 300;

// One StepDelay pass in real time. With 66 pulses calibrated to a second a
// pulse waits 1/66 s, StepDelay settles at 15151 and the settle wait after
// a gate trigger (a tenth of that) lasts 1.5 ms, longer than the up to 1 ms
// the gate timer takes to start.
constexpr double PassSeconds = 1.0e-6;

// The longest a gate may take before the board counts as not answering
// (the longest integration is 32 s).
constexpr double GateLimitSeconds = 40.0;

// Writes and reads at BasePort + offset; with no port bus at all the bus
// reads as empty.
void Write(Korvelin& k, int offset, std::uint8_t value);
std::uint8_t Read(Korvelin& k, int offset);

// Waits this many StepDelay passes, through the step.
void WaitPasses(Korvelin& k, std::int64_t passes);

// InitBoard steps 1 to 4: the counters and the gain lines.
void ProgramCounters(Korvelin& k);
// HomeFilters without the display: gain lines 0 then 2, 300 pulses toward position 1.
void HomeWheel(Korvelin& k);
// MoveFilter without the display: the pulses and FilterPosition.
void MoveWheel(Korvelin& k, int target);
// SetIntegration without the display: loads the gate timer, gives the milliseconds.
int LoadGateTimer(Korvelin& k, float seconds);

enum class GateResult { Counted, NoPulse, NoResponse };
// CountGate without the message: one gate, count set when Counted.
GateResult RunGate(Korvelin& k, double& count);

// Delay's wait on the monotonic clock; the reading engine's ESC is watched
// at every step.
void WaitSeconds(Korvelin& k, double seconds);

}  // namespace korvelin::board_protocol
