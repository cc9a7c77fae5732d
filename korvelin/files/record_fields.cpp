/*
 * Works with the fields of data file records: it makes two-character filter codes, recognises the
 * names used for sky readings and tells which form a file's records take. RecordFormReader is fed
 * the lines in file order, and Form then answers for the records since the last " FILENAME=" line.
 */
#include "korvelin/files/record_fields.h"

#include <algorithm>

#include "platform/text.h"

namespace korvelin {

// "V" becomes " V", "Clear" becomes "Cl" and an empty name two blanks.
std::string FilterCode(std::string_view filterName) {
    std::string name = platform::TrimRight(filterName);
    std::string code;
    if (name.size() == 1) {
        code = " " + name;
    } else if (name == "Dark") {
        code = " d";
    } else {
        code = name.substr(0, 2);
    }
    return platform::PadRight(code, 2);
}

bool IsSkyName(std::string_view object) {
    std::string name = platform::Upper(platform::Trim(object));
    return name == "SKY" || name == "SKYNEXT" || name == "SKYLAST";
}

void RecordFormReader::Line(std::string_view line) {
    // The "@" and backspace an append once left before a line.
    while (line.size() >= 2 && line[0] == '@' && line[1] == '\b') line.remove_prefix(2);
    if (line.substr(0, 10) == " FILENAME=") {
        anyRecord_ = packed_ = false;
        return;
    }
    // The length test comes first because it covers the fixed columns tested here and the
    // substr(38) below.
    const bool record = line.size() > 38 && line[0] == ' ' && line[3] == '-' && line[6] == '-' &&
                        line[12] != ' ' && line[14] == ':' && line[17] == ':';
    if (!record) return;
    anyRecord_ = true;
    // The counts follow column 38, blank-separated (a wide one after "%").
    std::string_view rest = line.substr(38);
    int column = 0;
    while (column < 4) {
        std::size_t from = rest.find_first_not_of(' ');
        if (from == std::string_view::npos) return;
        rest.remove_prefix(from);
        std::size_t to = std::min(rest.find(' '), rest.size());
        std::string_view field = rest.substr(0, to);
        rest.remove_prefix(to);
        // The first count may be anything; a later one of the four other than "0" marks the file
        // as packed, and that holds until the next header.
        if (column > 0 && field != "0") packed_ = true;
        ++column;
    }
}

RecordForm RecordFormReader::Form() const {
    if (!anyRecord_) return RecordForm::Unknown;
    return packed_ ? RecordForm::Packed : RecordForm::OneALine;
}

}  // namespace korvelin
