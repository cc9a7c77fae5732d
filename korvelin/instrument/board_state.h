// The state of the board-access module: how the board is reached, what it
// is set to and what the program believes of the filter wheel.
#pragma once

#include <cstdint>

namespace korvelin {

struct BoardState {
    // Configuration (DPARMS.CFG).
    int BasePort = 0x300;
    bool AutoScale = false;       // the gain lines follow the scale setting

    // What the board is set to.
    int FilterPosition = 1;
    int IntegrationMs = 1000;     // the gate timer, as InitBoard loads it
    int ScaleSetting = 0;         // 1, 10 or 100; 0 until a scale is given

    std::int64_t StepDelay = 0;   // wait passes before each stepper pulse; wide enough for any machine
    double RawCount = 0;
    bool NoResponse = false;      // the last gate found no board answering
    // The last counted gate took the pulse counter through its terminal
    // count: 65,536 pulses or more arrived, the count read back has wrapped
    // and is given as that floor, 65536. Nobody may take it for the true count.
    bool Overflow = false;
    double GateTriggered = 0;     // monotonic time just after the last gate's trigger
    double GateTriggeredBefore = 0;   // and just before it: the trigger lies between the two
    bool ProblemTold = false;     // the port bus's problem (a failed trace) has been told
};

}  // namespace korvelin
