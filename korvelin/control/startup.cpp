// Start-up, the main loop, the two key traps and the ways out of the program.
#include "korvelin/control/startup.h"

#include "korvelin/control/help_viewer.h"
#include "korvelin/control/instrument_link.h"
#include "korvelin/control/keep_readings.h"
#include "korvelin/control/parameter_file.h"
#include "korvelin/control/settings.h"
#include "korvelin/instrument/board.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/screen/time_date.h"
#include "korvelin/tui/display.h"
#include "korvelin/lines/filter_table.h"
#include "korvelin/tui/pulldown.h"
#include "platform/step.h"
#include "formats/text.h"

namespace korvelin {

void RequireFilterTable(Korvelin& k) {
    FilterTable table = ReadFilterTable(k.Io.Files, AcquisitionFiles::FiltersChannel);
    if (table.Opened && table.Error.empty()) return;
    if (!table.Unreadable.empty()) {
        // It is there but cannot be read: --init would keep it as it is.
        std::string why = "FILTERS.CFG " + table.Unreadable + ".";
        EndOnPlainScreen(k,
                         {"Fatal error: The file FILTERS.CFG cannot be used.", why, "",
                          "Make it a readable text file and start KORVELIN again."},
                         ExitStatus::BadConfiguration);
    }
    if (table.Opened) {
        EndOnPlainScreen(k,
                         {"Fatal error: The file FILTERS.CFG cannot be used.", table.Error, table.Expected, "",
                          "Correct the file with any standard text editor and start KORVELIN again."},
                         ExitStatus::BadConfiguration);
    }
    EndOnPlainScreen(k,
                     {"Fatal error: The file FILTERS.CFG is not in the current directory.",
                      "If you cannot find your FILTERS.CFG file, see section II.2 of the",
                      "control software manual for the format of the file.  From that you",
                      "can use any standard text editor to write a new file.", "",
                      "You can also find a default FILTERS.CFG file on the install disk",
                      "for your control software.  The file may be copied directly from", "the disk.",
                      MissingFileRemedy},
                     ExitStatus::MissingFile);
}

void StartUp(Korvelin& k) {
    RequireFilterTable(k);
    std::string date = k.Io.Clock.Date();
    int year = date.size() >= 4 ? static_cast<int>(formats::ReadNumber(date.substr(date.size() - 4))) : 0;
    BuildMonthLengths(k, year);
    try {
        Initialise(k);
        MainLoop(k);
    } catch (const platform::ProgramEnd& end) {
        // An end signal stops the program at whatever step it had come to:
        // what it has read from the photometer is written before it goes.
        if (end.Signal != 0) KeepReadings(k);
        throw;
    }
    k.Io.Screen.SetColour(7, 0);
    k.Io.Screen.Clear();
    k.Io.End(ExitStatus::Normal);
}

void Initialise(Korvelin& k) {
    ConnectInstrument(k);
    k.Io.Screen.SetColour(7, 0);
    k.Io.Screen.Clear();
    ReadParameterFile(k);
    k.Io.Clock.SetKeepsUT(k.State.ClockKind == "UT");
    WCLEAR(k);
    MENUBUILD(k);
    OpenStatusWindows(k);
    DrawStatusLabels(k);
    DrawTimeLabels(k);
    UpdateClock(k);   // also asks the kernel whether the clock is synchronised
    ShowFilterName(k, FILTERLETTERS(k, 1));
    ShowObject(k, "Default");
    ShowCatalog(k, "A");
    SetSkyType(k, 1);
    ToggleCatalogCheck(k);
    ToggleAutoSky(k);
    ToggleAutoObject(k);
    int integration = 1000;
    ShowIntegration(k, integration);
    ShowInterval(k, 1);
    ShowFileType(k);
    k.State.FInterval = 10;
    // Said while the wheel is calibrated and homed, before the scale question.
    ProbeBoard(k.Instrument);
    InitBoard(k.Instrument);
    k.State.Running = true;
    MOUSEX(k, 1, 0, 0, 0);
    MOUSEX(k, 10, 0, 0x7000, 0x0F04);
    EnterScale(k);
}

void MainLoop(Korvelin& k) {
    k.Io.Keyboard.SetTrap(platform::Trap::F1, [&k] { HelpKey(k); });
    k.Io.Keyboard.TrapOn(platform::Trap::F1, true);
    do {
        if (ALTHELD(k) == 1 || BARCLICK(k) == 1) {
            int menu = 0, item = 0;
            MENURUN(k, menu, item);
            DispatchCommand(k, menu, item);
        }
        UpdateClock(k);
        // Nothing changes on the screen but the clock, so the loop rests
        // until its next second; a key or a mouse event wakes it at once.
        if (k.State.Running) platform::Step(k.Io, platform::UntilNextSecond(k.Io));
    } while (k.State.Running);
    k.Io.Keyboard.TrapOn(platform::Trap::F1, false);
}

void HelpKey(Korvelin& k) {
    k.Io.Keyboard.TrapOn(platform::Trap::F1, false);
    HELPVIEW(k);
    k.Io.Keyboard.TrapOn(platform::Trap::F1, true);
}

void HaltKey(Korvelin& k) { k.State.HaltRequested = true; }

void ExitCommand(Korvelin& k) {
    k.State.Running = false;
    constexpr int channel = AcquisitionFiles::ParameterChannel;
    if (k.Io.Files.IsOpen(channel)) {
        platform::FileError code = k.Io.Files.Close(channel);
        if (code == platform::FileError::AccessDenied || code == platform::FileError::PathFileAccess) {
            EndOnPlainScreen(k,
                             {"For some reason, this terminal is not allowed to access certain",
                              "files in the current directory.  This is interfering with KORVELIN.EXE's",
                              "file access and should be remedied before running KORVELIN.EXE again.",
                              "You might try checking your network settings."},
                             ExitStatus::FileAccess);
        }
    }
    MOUSEX(k, 2, 0, 0, 0);
    k.Io.Screen.SetColour(7, 0);
}

}  // namespace korvelin
