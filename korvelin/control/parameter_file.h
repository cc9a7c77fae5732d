// DPARMS.CFG: reading at start-up, rewriting with the comments kept, and night mode.
#pragma once

#include "korvelin/context/korvelin.h"

namespace korvelin {

void ReadParameterFile(Korvelin& k);
void WriteParameterFile(Korvelin& k);
void ToggleNightMode(Korvelin& k);

// Item 4 of DPARMS.CFG, the board's base port, read without touching the
// screen or the state (the board is opened before the screen exists);
// 0x300 when the file cannot be read that far.
int PeekBasePort(platform::Files& files);

}  // namespace korvelin
