// The command line of korvelin-reduce.
#pragma once

#include <string>
#include <vector>

namespace reduce {

struct Options {
    std::vector<std::string> DataFiles;
    std::string Csv;             // output files; empty when not asked
    std::string Aavso;
    std::string Plot;
    std::string Stars;           // the star list; empty: REDUCE.CFG, else SKY.CFG
    bool Hjd = false;
    bool Strict = false;         // a refused line stops the reading, nothing written
    double GapMinutes = 15;      // a gap longer than this ends the sequences
    std::string Visits;          // the table of visits
    bool Bjd = false;            // BJD_TDB in the report's notes
    bool Extinction = false;     // fit and print the night's extinction
    bool UseNightExtinction = false;   // and reduce with it
    bool Transformation = false; // fit and print the transformation from standard stars
    bool AllSky = false;         // all-sky magnitudes of the stars read
    bool Hardie = false;         // airmass by Hardie's formula instead of Young's
    int Run = 0;                 // FastMode run to draw, from 1; 0: the last
    bool SlowMode = false;       // draw the SlowMode readings even when there are runs
    bool Magnitudes = false;
    bool Differential = false;   // draw v-c and k-c instead of the reduced magnitudes
    bool Night = false;
    int Width = 1000, Height = 600;
    bool Help = false, Version = false;
};

// Exit statuses.
namespace Exit {
constexpr int Done = 0;
constexpr int Refused = 1;       // an input refused, a sequence not reduced, an output not written
// A wrong option or argument: the status every program of the package
// gives for it (EX_USAGE of sysexits.h).
constexpr int WrongOption = 64;
}  // namespace Exit

// False with the reason in `error` for a wrong option or argument.
bool ParseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error);

extern const char* const UsageText;

}  // namespace reduce
