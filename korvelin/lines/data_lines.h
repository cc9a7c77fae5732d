// The data file's lines: its file names, its raw header and its record
// lines, laid out apart from the writing so each is checked byte for byte.
// Lines carry no line end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "korvelin/context/acquisition_files.h"

namespace korvelin {

// A typed data-file or OList name in the observers' 8.3 habits (file_name.cpp).
std::string MakeFileName(std::string_view typed, std::string_view defaultExtension);

std::string ModelWord(int hardwareType);   // "PMX3" .. "PMX5A", or empty
// A number right-aligned in width columns; one too wide for them is written
// in full after a "%" and the line grows by the extra characters.
std::string NumberField(long long value, std::size_t width);
std::vector<std::string> RawHeaderLines(std::string_view dataFileName, int hardwareType,
                                        std::string_view utDate, std::string_view telescope,
                                        std::string_view observer, std::string_view conditions);
// The INT column: the integration in seconds, whole (" 10") or with at most
// three decimals, trailing zeros dropped and no zero before the point
// (".5", "2.4", ".001"), right-aligned in four columns; "%" and the text in
// full when wider ("%12.25").
std::string IntegrationField(long long integrationMs);
std::string RawRecordLine(const ReadingRecord& record);   // 96 characters for counts below 10,000,000
// Stands in a count's column for a gate that overflowed the counter: no
// reader can take it for a number, and it fits a FastMode point's field.
inline constexpr std::string_view OverflowMark = ">65535";
// Lines joined by CR LF, with none after the last (the writer adds it).
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace korvelin
