// FILEOUT: the data file, its raw header and record lines.
#pragma once

#include <string>
#include <string_view>

#include "korvelin/korvelin.h"

namespace korvelin {

std::string MakeFileName(std::string_view typed, std::string_view defaultExtension);
void OpenDataFile(Korvelin& k);
void CloseDataFile(Korvelin& k);
void WriteRawHeader(Korvelin& k, std::string_view telescope, std::string_view observer,
                    std::string_view conditions);
void WriteRawRecord(Korvelin& k, ReadingRecord& record);
int FileState(const Korvelin& k);
int FileType(const Korvelin& k);
int HeaderPending(const Korvelin& k);

}  // namespace korvelin
