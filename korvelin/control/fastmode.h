// FastMode: back-to-back short integrations, timed and written after the run.
#pragma once

#include "korvelin/context/korvelin.h"

namespace korvelin {

void RunFastMode(Korvelin& k, int mode);   // 0 test, 1 A, 2 B

}  // namespace korvelin
