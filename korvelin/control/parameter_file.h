// DPARMS.CFG: reading at start-up, rewriting with the comments kept, and night mode.
#pragma once

#include "korvelin/korvelin.h"

namespace korvelin {

void ReadParameterFile(Korvelin& k);
void WriteParameterFile(Korvelin& k);
void ToggleNightMode(Korvelin& k);

}  // namespace korvelin
