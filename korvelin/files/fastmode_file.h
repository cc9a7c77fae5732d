// FILEOUT: the FastMode header and point lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korvelin/context/korvelin.h"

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

// The layouts (no line ends). Every run's points follow a header of their
// own; runDate is the UT date of the run's first point, MM-DD-YYYY, and
// timing what the run's point times are good to, after the model word.
std::vector<std::string> FastHeaderLines(std::string_view dataFileName, int hardwareType,
                                         std::string_view runDate, std::string_view timing = {});
std::string FastPointLine(const FastPoint& point);   // 29 characters for counts below 100,000

}  // namespace korvelin
