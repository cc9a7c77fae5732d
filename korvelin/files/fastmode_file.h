// FILEOUT: the FastMode header and point lines written (their layouts:
// korvelin/lines/fastmode_lines.h).
#pragma once

#include <string>

#include "korvelin/context/korvelin.h"
#include "korvelin/lines/fastmode_lines.h"

namespace korvelin {

void WriteFastRecord(Korvelin& k, const FastPoint& point);
// The header of the run whose points follow (FastModeState's RunDate and
// RunTiming); the first header of a new file is also the file's.
void WriteFastHeader(Korvelin& k);
// After a FastMode run: the lines written are on the disk.
void SyncFastFile(Korvelin& k);
// The command that draws the light curve of the data file's last FastMode
// run, as it is typed in the observing directory:
//   korvelin-reduce --plot NIGHT1.png NIGHT1.RAW
std::string PictureCommand(Korvelin& k);

}  // namespace korvelin
