// The acquisition-files state shared by the data file, the OList reader and
// the FastMode writer, and the records they write.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvelin {

// One data-file line, filled by the reading engine and the OList run.
struct ReadingRecord {
    std::string Date = std::string(10, ' ');      // MM-DD-YYYY
    std::string Time = std::string(8, ' ');       // HH:MM:SS
    std::string Catalog = " ";
    std::string Object = std::string(10, ' ');
    std::string Filter = "  ";
    int Slot = 0;
    std::array<std::int32_t, 4> Counts{0, 0, 0, 0};
    int IntegrationMs = 0;
    int Scale = 1;
    std::string Comments = std::string(20, ' ');
};

// One FastMode point handed to the FastMode writer.
struct FastPoint {
    int Number = 0;
    std::string Time;      // 12: HH:MM:SS.mmm
    std::int32_t Count = 0;
};

struct AcquisitionFiles {
    std::string DataFileName;
    int FileState = 0;         // 0 nothing open, 1 data file open, 2 OList selected
    int FileType = 0;          // 0 no header, 1 FastMode header, 2 raw header
    int HeaderPending = 0;
    int FileExists = 1;
    bool HeldOpen = false;     // the data file is open for writing on its channel
    std::string OListOpen = "N";
    // Channels (the parameter file has its own).
    static constexpr int ParameterChannel = 1;
    static constexpr int DataChannel = 2;
    static constexpr int OListChannel = 3;
    static constexpr int FiltersChannel = 4;
    static constexpr int HelpChannel = 5;
};

}  // namespace korvelin
