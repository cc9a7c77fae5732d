// The command dispatcher: one menu choice, one command.
#include "korvelin/control/fastmode.h"
#include "korvelin/control/help_viewer.h"
#include "korvelin/control/olist_run.h"
#include "korvelin/control/parameter_file.h"
#include "korvelin/control/reading_engine.h"
#include "korvelin/control/settings.h"
#include "korvelin/control/startup.h"
#include "korvelin/control/time_options.h"
#include "korvelin/files/data_file.h"
#include "korvelin/files/olist_file.h"
#include "korvelin/instrument/board.h"
#include "korvelin/screen/time_date.h"

namespace korvelin {

void DispatchCommand(Korvelin& k, int menu, int item) {
    switch (menu) {
    case 1:   // File
        switch (item) {
        case 1: OpenDataFile(k); break;
        case 2: CloseDataFile(k); break;
        case 3: OpenOList(k); break;
        case 5: ExitCommand(k); break;
        }
        break;
    case 2:   // Object
        switch (item) {
        case 1: EnterObject(k); break;
        case 2: EnterCatalog(k); break;
        case 3: FilterCommand(k); break;
        case 5: SkyCommand(k, 2); break;
        case 6: SkyCommand(k, 1); break;
        case 7: SkyCommand(k, 3); break;
        }
        break;
    case 3:   // Run
        switch (item) {
        case 1: TestRead(k); break;
        case 3: RunOListCommand(k); break;
        case 4: RunReadings(k); break;
        case 5: RunFastMode(k, 0); break;
        case 6: RunFastMode(k, 1); break;
        case 7: RunFastMode(k, 2); break;
        case 8: ToggleAutoObject(k); break;
        case 9: ToggleAutoSky(k); break;
        }
        break;
    case 4:   // Parms
        switch (item) {
        case 1: HomeFilters(k.instrument); break;
        case 2: EnterInterval(k); break;
        case 3: EnterFInterval(k); break;
        case 4: EnterIntegration(k); break;
        case 5: EnterScale(k); break;
        }
        break;
    case 5:   // Filter: the wheel positions
        if (item >= 1 && item <= 10) MoveFilter(k.instrument, item);
        break;
    case 6:   // Setup
        switch (item) {
        case 1: ToggleNightMode(k); break;
        case 2: ToggleCatalogCheck(k); break;
        case 3: SetTimeOptions(k); break;
        }
        break;
    case 7:   // Help
        switch (item) {
        case 1: HelpKey(k); break;
        case 2: ABOUTBOX(k); break;
        }
        break;
    }
}

}  // namespace korvelin
