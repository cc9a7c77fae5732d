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
    k.Io.Screen.SetColour(7, 0);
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
    ShowObject(k, std::string(k.State.ObjectName));
    ShowCatalog(k, std::string(k.State.CatalogLetter));
    SetSkyType(k, k.State.SkyType);
    ShowSwitch(k, 5, k.State.AutoSky);
    ShowSwitch(k, 4, k.State.AutoObject);
    ShowScale(k, k.Instrument.Board.ScaleSetting);
    int taken = k.State.ReadingsTaken;
    ShowInterval(k, static_cast<float>(k.State.ReadingsWanted));
    k.State.ReadingsTaken = taken;
    int integration = k.Instrument.Board.IntegrationMs;
    ShowIntegration(k, integration);
    if (k.State.FilterNumber != 0) ShowFilter(k, k.State.FilterNumber);
    else ShowFilterName(k, std::string(k.State.FilterName));
    ShowFileType(k);
    ShowUnattendedOList(k);

    MOUSEX(k, 1, 0, 0, 0);
    MOUSEX(k, 10, 0, 0x7000, 0x0F04);
}

}  // namespace korvelin
