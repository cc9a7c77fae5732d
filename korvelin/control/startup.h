// DISPATCH: start-up, the main loop, the command dispatcher and the ways out.
#pragma once

#include "korvelin/context/korvelin.h"
#include "korvelin/screen/fatal_screen.h"

namespace korvelin {

void StartUp(Korvelin& k);
void Initialise(Korvelin& k);
void MainLoop(Korvelin& k);
void DispatchCommand(Korvelin& k, int menu, int item);
void ExitCommand(Korvelin& k);
void HelpKey(Korvelin& k);
void HaltKey(Korvelin& k);

// The FILTERS.CFG check of the start: the missing-file screen when it cannot
// be opened, the refusing screen (line and expected form) when it is no
// table of ten filters.
void RequireFilterTable(Korvelin& k);

}  // namespace korvelin
