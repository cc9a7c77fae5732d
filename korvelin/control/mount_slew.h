// The GoTo mount in an OList run: each new object's place from the star
// list, the sky readings beside the star and back to the star after. The
// wait for a slew runs through the step: the screen stays drawn, ESC and
// F10 break it off. A slew that fails halts the run as F10 does, with the
// reason on the message line. Without a mount nothing of this happens.
#pragma once

#include <string_view>

#include "korvelin/context/korvelin.h"

namespace korvelin {

// Points the mount for an OList entry's object. False when the run must
// halt: HaltRequested is set and MountState.HaltReason says why.
bool SlewForEntry(Korvelin& k, std::string_view object);

// A new run starts from a mount that may have been moved by hand.
void ForgetPointing(Korvelin& k);

// Setup > "Mount on INDI": the device (NONE for none), the server and
// the sky offset, saved in DPARMS.CFG.
void MountCommand(Korvelin& k);

}  // namespace korvelin
