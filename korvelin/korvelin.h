// One run of KORVELIN: the platform it reaches and every module's records.
// Passed by reference to every operation; there are no globals.
#pragma once

#include "korvelin/control/fastmode_state.h"
#include "korvelin/control/observing_state.h"
#include "korvelin/control/reading_log.h"
#include "korvelin/control/time_state.h"
#include "korvelin/files/acquisition_files.h"
#include "korvelin/instrument/board_state.h"
#include "korvelin/tui/menu_table.h"
#include "korvelin/tui/window_table.h"
#include "platform/platform.h"

namespace korvelin {

struct Korvelin {
    explicit Korvelin(platform::Platform& io) : io(io) {}
    platform::Platform& io;
    ObservingState state;
    TimeState time;
    ReadingLog log;
    ReadingRecord record;
    FastPoint fastPoint;
    FastModeState fast;
    AcquisitionFiles files;
    MenuTable menu;
    WindowTable windows;
    BoardState board;
};

}  // namespace korvelin
