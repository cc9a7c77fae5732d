#include "korvelin/control/unattended.h"

#include "korvelin/context/menu_ids.h"
#include "korvelin/control/settings.h"
#include "korvelin/screen/status_display.h"
#include "korvelin/screen/unattended_mark.h"
#include "formats/text.h"

namespace korvelin {

void ToggleUnattendedOList(Korvelin& k) {
    k.State.UnattendedOList = !k.State.UnattendedOList;
    ShowUnattendedOList(k);
}

void ShowUnattendedOList(Korvelin& k) {
    k.Menu.Menu[MenuIndex(MenuId::Setup)].Item[SetupItem::UnattendedOList].Check = k.State.UnattendedOList ? 1 : -1;
    DrawUnattendedMark(k);
}

void AcceptObjectAndCatalog(Korvelin& k, std::string& object, std::string& catalog) {
    ShowObject(k, object);
    PointAtObject(k, object);
    // The catalog question's own rule: its first letter in upper case, and
    // a blank for a letter the check refuses.
    std::string letter = formats::Upper(std::string_view(catalog).substr(0, 1));
    if (k.State.CatalogCheck && CatalogValid(letter) == 0) letter.assign(1, ' ');
    catalog = letter;
    ShowCatalog(k, catalog);
}

}  // namespace korvelin
