// FILEOUT: the data file, its raw header and record lines written
// (their layouts: korvelin/lines/data_lines.h).
#pragma once

#include <string_view>

#include "korvelin/context/korvelin.h"
#include "korvelin/lines/data_lines.h"

namespace korvelin {

void OpenDataFile(Korvelin& k);
void CloseDataFile(Korvelin& k);
void WriteRawHeader(Korvelin& k, std::string_view telescope, std::string_view observer,
                    std::string_view conditions);
// A record the data file can no longer take (deleted, made read-only) goes
// to the file of kept lines beside it, with a message saying so, and an
// OList run halts.
void WriteRawRecord(Korvelin& k, ReadingRecord& record);
// The data file held open (by FastMode) is checked against its name: when
// it has been deleted or replaced meanwhile, all it holds is copied to the
// file of kept lines, which takes what follows, and the observer is told.
void CheckHeldDataFile(Korvelin& k);
// "NIGHT1.RAW.KPT": record lines, as the data file has them, that it could
// not take.
std::string KeptLinesName(std::string_view dataFileName);
// The file state as numbers: FileState 0-2, FileType 0-2, HeaderPending 0 or 1.
int FileState(const Korvelin& k);
int FileType(const Korvelin& k);
int HeaderPending(const Korvelin& k);

// Closes the data channel, if it is open, and forgets that it was held.
void CloseDataChannel(Korvelin& k);
// Opens DataFileName for appending, unless it is held open already, and
// holds it open.
void HoldDataFileOpen(Korvelin& k);

// Shown when a line is due but no data file was ever named: the reading is
// taken, not recorded.
inline constexpr std::string_view NotRecordedMessage = "No data file named: reading not recorded!";

}  // namespace korvelin
