// PORTOUT inside: the registers, the timed waits and the board protocol
// without the observer's notifications, which the operations of board.h add
// on top.
#pragma once

#include <cstdint>

#include "korvelin/instrument/instrument.h"

namespace korvelin::board_protocol {

// Offsets from the base port.
constexpr int MotorGate = 0;
constexpr int GainLines = 1;
constexpr int Switches = 2;
constexpr int Counter0 = 4;
constexpr int Counter1 = 5;
constexpr int Counter2 = 6;
constexpr int CounterControl = 7;

// Control words, and what a counter's status echoes of its own.
constexpr std::uint8_t GateTimerMode = 0x72;        // counter 1, mode 1: the gate
constexpr std::uint8_t PulseCounterMode = 0xB0;     // counter 2, mode 0: the pulses
constexpr std::uint8_t LatchCounter1Status = 0xE4;
constexpr std::uint8_t LatchCounter2Status = 0xE8;
constexpr std::uint8_t Counter1Mode = 0x32;         // status bits 5-0 after GateTimerMode
constexpr std::uint8_t Counter2Mode = 0x30;         // status bits 5-0 after PulseCounterMode

constexpr const char* NoResponseNotice = "No response from the photometer interface board.";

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
void Write(Instrument& in, int offset, std::uint8_t value);
std::uint8_t Read(Instrument& in, int offset);

// Waits this many StepDelay passes, through the step.
void WaitPasses(Instrument& in, std::int64_t passes);

// InitBoard steps 1 to 4: the counters and the gain lines.
void ProgramCounters(Instrument& in);
// HomeFilters without the notification: gain lines 0 then 2, 300 pulses toward position 1.
void HomeWheel(Instrument& in);
// MoveFilter without the notification: the pulses and FilterPosition.
void MoveWheel(Instrument& in, int target);
// SetIntegration without the notification: loads the gate timer, gives the milliseconds.
int LoadGateTimer(Instrument& in, float seconds);

enum class GateResult { Counted, NoPulse, NoResponse };
// CountGate without the notice: one gate, count set when Counted.
GateResult RunGate(Instrument& in, double& count);

// Delay's wait on the monotonic clock; the watch is called at every step.
void WaitSeconds(Instrument& in, double seconds);

}  // namespace korvelin::board_protocol
