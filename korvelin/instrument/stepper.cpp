// The filter stepper: pulses, homing, moves and the calibration of the step
// wait.
#include <cmath>

#include "korvelin/instrument/board.h"
#include "korvelin/instrument/board_protocol.h"

namespace korvelin {

using namespace board_protocol;

void StepFilter(Instrument& in, int direction, int positions) {
    if (direction != 0 && direction != 1) return;
    const auto lines = static_cast<std::uint8_t>(direction * 2);
    Write(in, MotorGate, lines);
    for (int position = 0; position < positions; ++position) {
        for (int pulse = 0; pulse < PulsesPerPosition; ++pulse) {
            WaitPasses(in, in.Board.StepDelay);
            Write(in, MotorGate, static_cast<std::uint8_t>(lines + 1));
            Write(in, MotorGate, lines);
        }
    }
}

// Each pass rescales the step wait so that a two-position move (66 pulses)
// takes a second. Timed on the monotonic clock: the time of day may pass
// midnight or be set while the wheel turns.
void CalibrateStepDelay(Instrument& in) {
    double t0 = in.Io.Clock.Monotonic();
    StepFilter(in, 1, 2);
    double elapsed = in.Io.Clock.Monotonic() - t0;
    if (elapsed <= 0) elapsed = 1;
    in.Board.StepDelay = static_cast<std::int64_t>(std::floor(static_cast<double>(in.Board.StepDelay) / elapsed));
}

void board_protocol::HomeWheel(Instrument& in) {
    Write(in, GainLines, 0);
    Write(in, GainLines, 2);
    // More pulses than the 297 between positions 10 and 1: the wheel ends
    // against its stop at position 1 wherever it was.
    for (int pulse = 0; pulse < HomingPulses; ++pulse) {
        WaitPasses(in, in.Board.StepDelay);
        Write(in, MotorGate, 3);
        Write(in, MotorGate, 2);
    }
}

void HomeFilters(Instrument& in) {
    HomeWheel(in);
    if (in.Observer) in.Observer->FilterSet(1);
    in.Board.FilterPosition = 1;
}

void board_protocol::MoveWheel(Instrument& in, int target) {
    int from = in.Board.FilterPosition;
    if (target < from) StepFilter(in, 1, from - target);
    if (target > from) StepFilter(in, 0, target - from);
    in.Board.FilterPosition = target;
}

void MoveFilter(Instrument& in, int target) {
    MoveWheel(in, target);
    if (in.Observer) in.Observer->FilterSet(target);
}

}  // namespace korvelin
