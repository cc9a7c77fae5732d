// One run of KORVELIN: the platform it reaches, the instrument and every
// module's records. Passed by reference to every operation; there are no
// globals. The records are data only: the operations on them live in the
// rooms above (tui, screen, files, control).
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "korvelin/context/acquisition_files.h"
#include "korvelin/context/fastmode_state.h"
#include "korvelin/context/menu_table.h"
#include "korvelin/context/mount_link.h"
#include "korvelin/context/observing_state.h"
#include "korvelin/context/reading_log.h"
#include "korvelin/context/time_state.h"
#include "korvelin/context/window_table.h"
#include "korvelin/instrument/instrument.h"
#include "platform/platform.h"

namespace korvelin {

struct Korvelin {
    explicit Korvelin(platform::Platform& machine) : Io(machine), Instrument(machine) {}
    Korvelin(const Korvelin&) = delete;
    Korvelin& operator=(const Korvelin&) = delete;

    platform::Platform& Io;
    ObservingState State;
    TimeState Time;
    ReadingLog Log;
    ReadingRecord Record;
    korvelin::FastPoint FastPoint;
    FastModeState Fast;
    AcquisitionFiles Files;
    MenuTable Menu;
    WindowTable Windows;
    korvelin::Instrument Instrument;
    // KORVELIN's side of the instrument (ConnectInstrument sets it up):
    // what the board sets shows on the status screen, counted gates go to
    // the reading engine and the waits look for ESC.
    std::unique_ptr<InstrumentObserver> InstrumentLink;
    // The GoTo mount, when Setup names one: made at the first slew (tests
    // put a scripted one here).
    korvelin::MountState MountState;
    std::unique_ptr<MountLink> Mount;
    // Where the installation's shared files are (the help file), looked in
    // after the observing directory; main sets it, tests leave it empty.
    std::vector<std::filesystem::path> SharedDirectories;
};

}  // namespace korvelin
