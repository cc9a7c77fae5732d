/*
 * Drives one run from the cleared screen to the sign-off. Run keeps the whole program state in a
 * single local Marquel and hands it by reference to each step, so a step finds what the earlier
 * ones left there. The order of the calls is therefore part of the program: the configuration
 * comes first, and the list file is opened before the blocks are entered.
 */
#include "marquel/block_entry.h"
#include "marquel/configuration.h"
#include "marquel/filter_sequence.h"
#include "marquel/list_file.h"
#include "marquel/marquel.h"
#include "marquel/toolkit.h"
#include "platform/step.h"

namespace marquel {

namespace {
// Who made this program and how to reach them.
constexpr const char* MakerLines[] = {
    "The KORVELIN and MARQUEL photometer software project",
    "Post:    c/o the observatory's instrument desk",
    "         (the project keeps no office of its own)",
    "Phone:   none; ask the instrument desk",
    "Fax:     none",
    "E-mail:  korvelin@example.org",
    "Web:     https://korvelin.example.org",
};
}  // namespace

void ShowBanner(Marquel& m) {
    const Window& w = BannerWindow;
    DrawWindow(m, w, "Marquel");
    PlaceInWindow(m, w, 2, 4);
    WriteText(m, "* The OList Generator for the PMX control software *");
    int row = 5;
    // Offset 5 in a window whose top is row 5 puts the first line on row 10, so the seven lines
    // end on row 16. From column 14 a line has room for 56 characters before it overwrites the
    // frame at column 70.
    for (const char* line : MakerLines) {
        PlaceInWindow(m, w, row++, 4);
        WriteText(m, line);
    }
    m.Io.Screen.Locate(24, 28);
    WriteText(m, "Press any key to continue");
}

void Run(platform::Platform& io) {
    Marquel m(io);
    platform::Screen& s = io.Screen;
    s.ResetScrollBand();
    s.SetColour(White, Black);
    s.Clear();
    ReadConfiguration(m);
    ShowBanner(m);
    WaitForKey(m);
    s.Clear();
    OpenListFile(m);
    AskFilterSequence(m);
    AskDifferentialBlock(m);
    ObjectEntryLoop(m);
    ReportSavedList(m);
    WriteText(m, "xkR - v1.2", true);
    // Lets the sign-off reach the screen before End closes the run, as CriticalError does.
    platform::Step(io);
    io.End(0);
}

}  // namespace marquel
