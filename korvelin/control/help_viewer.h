// The paged help viewer and the About box.
#pragma once

#include "korvelin/context/korvelin.h"

namespace korvelin {

void HELPVIEW(Korvelin& k);
void ABOUTBOX(Korvelin& k);

}  // namespace korvelin
