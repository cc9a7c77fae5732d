// The time options of the Setup menu.
#pragma once

#include "korvelin/context/korvelin.h"

namespace korvelin {

void SetTimeOptions(Korvelin& k);

}  // namespace korvelin
