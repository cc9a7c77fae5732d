// Setting up the board, the scale and the switch line.
#include "korvelin/instrument/board.h"

#include "korvelin/instrument/board_protocol.h"
#include "korvelin/tui/display.h"

namespace korvelin {

using namespace board_protocol;

void board_protocol::ProgramCounters(Korvelin& k) {
    Write(k, CounterControl, 0x36);   // counter 0: square wave, halves the 2 kHz clock
    Write(k, CounterControl, 0x72);   // counter 1: one-shot, the gate in milliseconds
    Write(k, CounterControl, 0xB0);   // counter 2: counts the photometer's pulses down
    Write(k, Counter0, 2);
    Write(k, Counter0, 0);
    Write(k, Counter1, 0xE8);         // a gate of 1000 ms
    Write(k, Counter1, 0x03);
    Write(k, GainLines, 2);
}

void InitBoard(Korvelin& k) {
    ProgramCounters(k);
    k.board.StepDelay = 50;
    for (int pass = 0; pass < 3; ++pass) CalibrateStepDelay(k);
    HomeFilters(k);
}

void SetScale(Korvelin& k, float scale) {
    const char* field;
    std::uint8_t gain;
    if (scale == 100) {
        field = "100";
        gain = 2;
    } else if (scale == 10) {
        field = "10 ";
        gain = 6;
    } else if (scale == 1) {
        field = "1  ";
        gain = 3;
    } else {
        k.state.ScaleSetting = 0;
        return;
    }
    k.state.ScaleSetting = static_cast<int>(scale);
    WLOCATE(k, k.state.StatusWindow, 14, 3);
    WPRINTHI(k, k.state.StatusWindow, field);
    if (k.state.AutoScale == "Y") Write(k, GainLines, gain);
}

std::uint8_t ReadSwitches(Korvelin& k) { return Read(k, Switches); }

}  // namespace korvelin
