// The command dispatcher: one menu choice, one command.
#include "korvelin/context/menu_ids.h"
#include "korvelin/control/fastmode.h"
#include "korvelin/control/help_viewer.h"
#include "korvelin/control/mount_slew.h"
#include "korvelin/control/olist_run.h"
#include "korvelin/control/parameter_file.h"
#include "korvelin/control/reading_engine.h"
#include "korvelin/control/settings.h"
#include "korvelin/control/startup.h"
#include "korvelin/control/time_options.h"
#include "korvelin/control/unattended.h"
#include "korvelin/files/data_file.h"
#include "korvelin/files/olist_file.h"
#include "korvelin/instrument/board.h"
#include "korvelin/screen/time_date.h"

namespace korvelin {

// Picks the command in two steps, first by menu and then by item, because item numbers repeat
// between menus: item 1 opens a data file under File but takes a trial reading under Run.
// Separators count in the numbering, so File 4, Object 4 and Run 2 match no case and do nothing. A
// menu number outside 1 to 7 likewise falls through without effect.
void DispatchCommand(Korvelin& k, int menu, int item) {
    switch (static_cast<MenuId>(menu)) {
    case MenuId::File:
        switch (item) {
        case FileItem::Open: OpenDataFile(k); break;
        case FileItem::Close: CloseDataFile(k); break;
        case FileItem::OList: OpenOList(k); break;
        case FileItem::Exit: ExitCommand(k); break;
        }
        // The breaks above leave only the item switch. Without this one, File item 1 would run on
        // into the Object menu and call EnterObject as well.
        break;
    case MenuId::Object:
        switch (item) {
        case ObjectItem::ObjectName: EnterObject(k); break;
        case ObjectItem::Catalog: EnterCatalog(k); break;
        case ObjectItem::Filter: FilterCommand(k); break;
        // The number passed is the sky type, which does not follow the menu order: items 5, 6 and
        // 7 give types 2, 1 and 3.
        case ObjectItem::SkyNext: SkyCommand(k, 2); break;
        case ObjectItem::Sky: SkyCommand(k, 1); break;
        case ObjectItem::SkyLast: SkyCommand(k, 3); break;
        }
        break;
    case MenuId::Run:
        switch (item) {
        case RunItem::ReadTrial: TestRead(k); break;
        case RunItem::RunOList: RunOListCommand(k); break;
        case RunItem::RunSlowMode: RunReadings(k); break;
        // The three FastMode items share one routine and differ by mode: 0 never records, while 1
        // and 2 write their points when there is a file to write to.
        case RunItem::TestFastMode: RunFastMode(k, 0); break;
        case RunItem::RunFastModeA: RunFastMode(k, 1); break;
        case RunItem::RunFastModeB: RunFastMode(k, 2); break;
        case RunItem::ToggleAutoObject: ToggleAutoObject(k); break;
        case RunItem::ToggleAutoSky: ToggleAutoSky(k); break;
        }
        break;
    case MenuId::Parms:
        switch (item) {
        case ParmsItem::HomeFilters: HomeFilters(k.Instrument); break;
        case ParmsItem::SetInterval: EnterInterval(k); break;
        case ParmsItem::SetFInterval: EnterFInterval(k); break;
        case ParmsItem::SetInteg: EnterIntegration(k); break;
        case ParmsItem::SetScale: EnterScale(k); break;
        }
        break;
    case MenuId::Filter:   // the wheel positions
        // The item number is itself the wheel position, so a range test replaces the case labels:
        // item 7 moves to position 7, while 0 or 11 leaves the wheel alone.
        if (item >= 1 && item <= 10) MoveFilter(k.Instrument, item);
        break;
    case MenuId::Setup:
        switch (item) {
        case SetupItem::ToggleNightMode: ToggleNightMode(k); break;
        case SetupItem::CatalogErrorChecking: ToggleCatalogCheck(k); break;
        case SetupItem::SetTimeOptions: SetTimeOptions(k); break;
        case SetupItem::UnattendedOList: ToggleUnattendedOList(k); break;
        case SetupItem::MountOnIndi: MountCommand(k); break;
        }
        break;
    case MenuId::Help:
        switch (item) {
        case HelpItem::Help: HelpKey(k); break;
        case HelpItem::About: ABOUTBOX(k); break;
        }
        break;
    }
}

}  // namespace korvelin
