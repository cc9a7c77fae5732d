// The filter stepper: pulses, homing, moves and the calibration of the step
// wait.
#include <cmath>

#include "korvelin/control/status_display.h"
#include "korvelin/instrument/board.h"
#include "korvelin/instrument/board_protocol.h"

namespace korvelin {

using namespace board_protocol;

void StepFilter(Korvelin& k, int direction, int positions) {
    if (direction != 0 && direction != 1) return;
    const auto lines = static_cast<std::uint8_t>(direction * 2);
    Write(k, MotorGate, lines);
    for (int position = 0; position < positions; ++position) {
        for (int pulse = 0; pulse < PulsesPerPosition; ++pulse) {
            WaitPasses(k, k.board.StepDelay);
            Write(k, MotorGate, static_cast<std::uint8_t>(lines + 1));
            Write(k, MotorGate, lines);
        }
    }
}

// Each pass rescales the step wait so that a two-position move (66 pulses)
// takes a second. Timed on the monotonic clock: the time of day may pass
// midnight or be set while the wheel turns.
void CalibrateStepDelay(Korvelin& k) {
    double t0 = k.io.clock.Monotonic();
    StepFilter(k, 1, 2);
    double elapsed = k.io.clock.Monotonic() - t0;
    if (elapsed <= 0) elapsed = 1;
    k.board.StepDelay = static_cast<std::int64_t>(std::floor(static_cast<double>(k.board.StepDelay) / elapsed));
}

void board_protocol::HomeWheel(Korvelin& k) {
    Write(k, GainLines, 0);
    Write(k, GainLines, 2);
    // More pulses than the 297 between positions 10 and 1: the wheel ends
    // against its stop at position 1 wherever it was.
    for (int pulse = 0; pulse < HomingPulses; ++pulse) {
        WaitPasses(k, k.board.StepDelay);
        Write(k, MotorGate, 3);
        Write(k, MotorGate, 2);
    }
}

void HomeFilters(Korvelin& k) {
    HomeWheel(k);
    ShowFilter(k, 1);
    k.board.FilterPosition = 1;
}

void board_protocol::MoveWheel(Korvelin& k, int target) {
    int from = k.board.FilterPosition;
    if (target < from) StepFilter(k, 1, from - target);
    if (target > from) StepFilter(k, 0, target - from);
    k.board.FilterPosition = target;
}

void MoveFilter(Korvelin& k, int target) {
    MoveWheel(k, target);
    ShowFilter(k, target);
}

}  // namespace korvelin
