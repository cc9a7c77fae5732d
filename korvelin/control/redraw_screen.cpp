// The whole status screen drawn again from the observing state (after the
// help viewer, the About box and a change of night mode).
#include "korvelin/control/redraw_screen.h"

#include "korvelin/control/settings.h"
#include "korvelin/control/unattended.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/screen/time_date.h"
#include "korvelin/tui/display.h"
#include "korvelin/tui/pulldown.h"

namespace korvelin {

void RedrawScreen(Korvelin& k) {
    MOUSEX(k, 2, 0, 0, 0);
    k.io.screen.SetColour(7, 0);
    WCLEAR(k);
    MENUBUILD(k);
    OpenStatusWindows(k);
    ShowReadingLog(k);
    DrawStatusLabels(k);
    DrawTimeLabels(k);
    UpdateClock(k);
    DrawSyncMark(k);

    // Each field as the state holds it: nothing here may change a setting
    // or touch the board, and a redraw in the middle of an interval (F1
    // during a reading) must not restart its count.
    ShowObject(k, std::string(k.state.ObjectName));
    ShowCatalog(k, std::string(k.state.CatalogLetter));
    SetSkyType(k, k.state.SkyType);
    ShowSwitch(k, 5, k.state.AutoSky);
    ShowSwitch(k, 4, k.state.AutoObject);
    ShowScale(k, k.instrument.board.ScaleSetting);
    int taken = k.state.ReadingsTaken;
    ShowInterval(k, static_cast<float>(k.state.ReadingsWanted));
    k.state.ReadingsTaken = taken;
    int integration = k.instrument.board.IntegrationMs;
    ShowIntegration(k, integration);
    if (k.state.FilterNumber != 0) ShowFilter(k, k.state.FilterNumber);
    else ShowFilterName(k, std::string(k.state.FilterName));
    ShowFileType(k);
    ShowUnattendedOList(k);

    MOUSEX(k, 1, 0, 0, 0);
    MOUSEX(k, 10, 0, 0x7000, 0x0F04);
}

}  // namespace korvelin
