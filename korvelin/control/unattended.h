// Unattended OList runs: with the Setup menu's "Unattended OList" ticked, an
// OList run asks nothing. The object and catalog come from the list, the
// interval stays the last one set and the comments stay empty; AutoObject
// and AutoSky still decide the pauses between entries.
#pragma once

#include <string>

#include "korvelin/context/korvelin.h"

namespace korvelin {

// Setup > "Unattended OList".
void ToggleUnattendedOList(Korvelin& k);
// The menu's tick and the Instrument Status mark as the switch stands (the
// toggle, and every full redraw, which reloads the menu's built-in ticks).
void ShowUnattendedOList(Korvelin& k);
// The unattended form of AskObjectAndCatalog: what Enter at both questions
// would give, without asking.
void AcceptObjectAndCatalog(Korvelin& k, std::string& object, std::string& catalog);

}  // namespace korvelin
