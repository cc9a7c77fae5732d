// FILEOUT: the FastMode header and point lines.
#pragma once

#include "korvelin/korvelin.h"

namespace korvelin {

void WriteFastRecord(Korvelin& k, const FastPoint& point);
void WriteFastHeader(Korvelin& k);
// After a FastMode run: the lines written are on the disk.
void SyncFastFile(Korvelin& k);

}  // namespace korvelin
