// The program-wide record of KORVELIN: the configuration read from
// DPARMS.CFG, the observation settings the Instrument Status window shows,
// the run flags and the status-window numbers. Every module above the
// instrument reads it directly; the values here are those before Initialise
// runs. What the board needs (its base port, auto scale, the integration
// time and the scale) is the instrument's, in BoardState.
#pragma once

#include <array>
#include <string>

namespace korvelin {

// Comment lines of DPARMS.CFG by section (1-8) and line (1-100), kept for
// rewriting the file. Section 8 is the whole tail after item 7.
struct ParameterComments {
    static constexpr int Sections = 8;
    static constexpr int LinesPerSection = 100;
    std::array<std::array<std::string, LinesPerSection + 1>, Sections + 1> Lines{};
    int TailLines = 0;   // lines stored in section 8 at start-up, empty ones included
};

struct ObservingState {
    // Configuration (DPARMS.CFG).
    bool NightMode = false;            // red on black
    int HourOffset = 0;
    std::string ClockKind = "UT";      // "UT" or anything else for local time
    int HardwareType = 1;              // 1 PMX3, 2 PMX3A, 3 PMX5, 4 PMX5A
    int FilterPositions = 10;
    // ESC left the SCALE switch warning: the scale is set by hand for the
    // rest of the run, while DPARMS.CFG keeps its Auto.
    bool AutoScaleSetAside = false;
    ParameterComments ParameterFileComments;
    // Why the last rewrite of DPARMS.CFG failed, empty when it succeeded.
    std::string ParameterFileProblem;

    // Observation settings.
    std::string ObjectName = "Default   ";   // fixed 10
    std::string CatalogLetter = "A";         // fixed 1
    std::string FilterName = "            "; // fixed 12
    int FilterNumber = 0;
    int SkyType = 1;
    bool AutoObject = false;   // Initialise toggles these three on
    bool AutoSky = false;
    bool CatalogCheck = false;
    bool UnattendedOList = false;   // an OList run asks nothing (Setup menu)
    int ReadingsWanted = 1;
    int ReadingsTaken = 0;
    // The interval prompt's default: the last interval set, so Enter alone
    // always answers it.
    std::string LastIntervalText = "1";
    int FInterval = 10;

    // Run flags.
    bool Running = false;
    bool OListRun = false;
    int SkyPending = 0;        // the sky type of a sky reading in progress, 0 none
    bool RecordPending = false;
    bool OListEnd = false;
    bool HaltRequested = false;
    bool CompressionAsked = false;
    bool Compression = true;   // up to four counts per record line
    bool TrialFlag = false;
    bool AbortRequest = false;
    std::string LastOListObject;

    // The last reading (reading engine).
    std::string ReadingTime;   // 12: UT time when the last count arrived
    std::string ReadingDate;   // 10: UT date when the last count arrived
    // The reading sequence in progress (reading engine).
    bool AbortWatch = false;     // while a SlowMode or sky sequence runs: ESC requests the abort
    bool SequenceEnded = false;  // the abort request has ended the sequence
    long long ReportCount = 0; // counts reported so far (an empty gate leaves it alone)
    bool IntervalOverflowed = false;  // a gate of the interval in progress overflowed the counter
    bool CommentsWaiting = false;     // the comments question waits for its answer

    // Window numbers.
    int StatusWindow = 0;
    int TimeWindow = 0;
    int MessageWindow = 0;
    int CountWindow = 0;
};

}  // namespace korvelin
