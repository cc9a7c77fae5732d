// FILEOUT: the data file, its raw header and record lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "korvelin/context/korvelin.h"

namespace korvelin {

std::string MakeFileName(std::string_view typed, std::string_view defaultExtension);
void OpenDataFile(Korvelin& k);
void CloseDataFile(Korvelin& k);
void WriteRawHeader(Korvelin& k, std::string_view telescope, std::string_view observer,
                    std::string_view conditions);
void WriteRawRecord(Korvelin& k, ReadingRecord& record);
// The file state as numbers: FileState 0-2, FileType 0-2, HeaderPending 0 or 1.
int FileState(const Korvelin& k);
int FileType(const Korvelin& k);
int HeaderPending(const Korvelin& k);

// Closes the data channel, if it is open, and forgets that it was held.
void CloseDataChannel(Korvelin& k);
// Opens DataFileName for appending, unless it is held open already, and
// holds it open.
void HoldDataFileOpen(Korvelin& k);

// The line layouts, kept apart from the writing so each is checked byte for
// byte. Lines carry no line end.
std::string ModelWord(int hardwareType);   // "PMX3" .. "PMX5A", or empty
// A number right-aligned in width columns; one too wide for them is written
// in full after a "%" and the line grows by the extra characters.
std::string NumberField(long long value, std::size_t width);
std::vector<std::string> RawHeaderLines(std::string_view dataFileName, int hardwareType,
                                        std::string_view utDate, std::string_view telescope,
                                        std::string_view observer, std::string_view conditions);
// The INT column (4 wide): whole seconds as " 10", otherwise the seconds to
// the millisecond without trailing zeros or a zero before the point (".5",
// "2.4", ".001"), and in full after a "%" when wider.
std::string IntegrationField(long long integrationMs);
std::string RawRecordLine(const ReadingRecord& record);   // 96 characters for counts below 10,000,000
// Stands in a count's column for a gate that overflowed the counter: no
// reader can take it for a number, and it fits a FastMode point's field.
inline constexpr std::string_view OverflowMark = ">65535";
// Lines joined by CR LF, with none after the last (the writer adds it).
std::string JoinLines(const std::vector<std::string>& lines);

// Shown when a line is due but no data file was ever named: the reading is
// taken, not recorded.
inline constexpr std::string_view NotRecordedMessage = "No data file named: reading not recorded!";

}  // namespace korvelin
