#include "korvelin/control/unattended.h"

#include "korvelin/control/settings.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/screen/unattended_mark.h"
#include "platform/text.h"

namespace korvelin {

namespace {
// Where the switch stands in the menu table: Setup, its fourth item.
constexpr int SetupMenu = 6, UnattendedItem = 4;
}  // namespace

void ToggleUnattendedOList(Korvelin& k) {
    k.state.UnattendedOList = k.state.UnattendedOList == 1 ? 0 : 1;
    ShowUnattendedOList(k);
}

void ShowUnattendedOList(Korvelin& k) {
    k.menu.menu[SetupMenu].item[UnattendedItem].check = k.state.UnattendedOList == 1 ? 1 : -1;
    DrawUnattendedMark(k);
}

void AcceptObjectAndCatalog(Korvelin& k, std::string& object, std::string& catalog) {
    ShowObject(k, object);
    // The catalog question's own rule: its first letter in upper case, and
    // a blank for a letter the check refuses.
    catalog = catalog.empty() ? std::string() : platform::Upper(catalog.substr(0, 1));
    if (k.state.CatalogCheck == 1 && CatalogValid(catalog) == 0) catalog = " ";
    ShowCatalog(k, catalog);
}

}  // namespace korvelin
