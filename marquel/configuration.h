// MARQUEL.CFG: "*" comment lines, then one deciding line whose first
// letter chooses the filter system (J JOHNSON, S STANDARD, either case).
#pragma once

#include "marquel/marquel.h"

namespace marquel {

inline constexpr const char* ConfigurationFile = "MARQUEL.CFG";

// Sets m.FilterSystem, or ends the program on the critical-error screen.
void ReadConfiguration(Marquel& m);

}  // namespace marquel
