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
    // A count whose gate overflowed the counter: written as the overflow
    // mark, never as a number.
    std::array<bool, 4> Overflow{false, false, false, false};
    int IntegrationMs = 0;
    int Scale = 1;
    std::string Comments = std::string(20, ' ');
    int OListEntry = 0;   // the OList entry whose interval this is (0: none)
    // Counts have been placed that are not in the data file yet.
    bool Unwritten = false;
};

// One FastMode point handed to the FastMode writer.
struct FastPoint {
    int Number = 0;
    std::string Time;      // 12: HH:MM:SS.mmm
    std::int32_t Count = 0;
    bool Overflow = false; // the gate overflowed the counter
};

// What the File menu has opened (FileState; 0, 1 and 2 in the file operations).
enum class FilesOpen { Nothing = 0, DataFile = 1, OList = 2 };
// The header the data file holds (FileType; 0, 1 and 2 likewise).
enum class HeaderKind { None = 0, FastMode = 1, SlowMode = 2 };

struct AcquisitionFiles {
    std::string DataFileName;
    FilesOpen FileState = FilesOpen::Nothing;
    HeaderKind FileType = HeaderKind::None;
    bool HeaderPending = false;
    bool FileExists = true;
    bool HeldOpen = false;     // the data file is open for writing on its channel
    bool HeldKept = false;     // ... or, the data file having gone, the file of kept lines
    bool OListOpen = false;
    // The open OList as its journal knows it (olist_journal.h): its name,
    // size, checksum and number of entries, and the entries read so far.
    std::string OListName;
    std::uint64_t OListBytes = 0;
    std::uint64_t OListHash = 0;
    // The last time a record line went to the file of kept lines, what was
    // said; a run that halts for it says it again. Empty otherwise.
    std::string KeptLinesMessage;
    int OListEntries = 0;
    int OListEntriesRead = 0;
    // Channels (the parameter file has its own).
    static constexpr int ParameterChannel = 1;
    static constexpr int DataChannel = 2;
    static constexpr int OListChannel = 3;
    static constexpr int FiltersChannel = 4;
    static constexpr int HelpChannel = 5;
};

}  // namespace korvelin
