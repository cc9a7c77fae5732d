// The state of the board-access module.
#pragma once

#include <cstdint>

namespace korvelin {

struct BoardState {
    int FilterPosition = 1;
    std::int64_t StepDelay = 0;   // wait passes before each stepper pulse; wide enough for any machine
    double RawCount = 0;
    bool NoResponse = false;      // the last gate found no board answering
};

}  // namespace korvelin
