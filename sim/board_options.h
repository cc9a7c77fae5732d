// The board a run of KORVELIN talks to, as its command line chooses:
//   --board=sim       the simulated board (the default), set up by SIMBOARD.CFG,
//                     with the sky of SKY.CFG when there is one
//   --board=port      the real board through ioperm (x86)
//   --board=devport   the real board through /dev/port
//   --board-trace=FILE  every port access written to FILE
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ports.h"

namespace sim {

struct BoardChoice {
    std::string Kind = "sim";
    std::string TraceFile;
};

// True when arg is one of the options above, taken into choice; false for
// any other argument and for a board option with a bad value.
bool ParseBoardOption(std::string_view arg, BoardChoice& choice);

// The chosen board, wrapped in the trace when one is asked for. nullptr with
// a one-line error when port access is refused, the trace file cannot be
// written or SIMBOARD.CFG or SKY.CFG has a bad line. The real backends drop root here.
std::unique_ptr<platform::PortBus> MakeBoard(const BoardChoice& choice, int basePort, platform::Clock& clock, platform::Files& files,
                                   std::string& error);

}  // namespace sim
