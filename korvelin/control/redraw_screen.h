// The whole status screen drawn again from the observing state.
#pragma once

#include "korvelin/context/korvelin.h"

namespace korvelin {

void RedrawScreen(Korvelin& k);

}  // namespace korvelin
