// Setting up the board, the scale and the switch line.
#include "korvelin/instrument/board.h"

#include "korvelin/instrument/board_protocol.h"

namespace korvelin {

using namespace board_protocol;

void board_protocol::ProgramCounters(Instrument& in) {
    Write(in, CounterControl, 0x36);   // counter 0: square wave, halves the 2 kHz clock
    Write(in, CounterControl, GateTimerMode);     // counter 1: one-shot, the gate in milliseconds
    Write(in, CounterControl, PulseCounterMode);  // counter 2: counts the photometer's pulses down
    Write(in, Counter0, 2);
    Write(in, Counter0, 0);
    Write(in, Counter1, 0xE8);         // a gate of 1000 ms
    Write(in, Counter1, 0x03);
    Write(in, GainLines, 2);
}

bool ProbeBoard(Instrument& in) {
    Write(in, CounterControl, GateTimerMode);
    Write(in, CounterControl, PulseCounterMode);
    Write(in, CounterControl, LatchCounter1Status);
    std::uint8_t gate = Read(in, Counter1);
    Write(in, CounterControl, LatchCounter2Status);
    std::uint8_t pulses = Read(in, Counter2);
    // An empty bus reads 0xFF and one that holds its last byte reads the
    // latch command back: neither echoes the two modes just written.
    bool answers = (gate & 0x3F) == Counter1Mode && (pulses & 0x3F) == Counter2Mode;
    in.Board.NoResponse = !answers;
    if (!answers && in.Observer) in.Observer->Notice(NoResponseNotice);
    return answers;
}

void InitBoard(Instrument& in) {
    ProgramCounters(in);
    in.Board.StepDelay = 50;
    for (int pass = 0; pass < 3; ++pass) CalibrateStepDelay(in);
    HomeFilters(in);
}

void SetScale(Instrument& in, float scale) {
    std::uint8_t gain;
    if (scale == 100) {
        gain = 2;
    } else if (scale == 10) {
        gain = 6;
    } else if (scale == 1) {
        gain = 3;
    } else {
        in.Board.ScaleSetting = 0;
        return;
    }
    in.Board.ScaleSetting = static_cast<int>(scale);
    if (in.Observer) in.Observer->ScaleSet(in.Board.ScaleSetting);
    if (in.Board.AutoScale) Write(in, GainLines, gain);
}

std::uint8_t ReadSwitches(Instrument& in) { return Read(in, Switches); }

}  // namespace korvelin
